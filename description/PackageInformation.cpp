/*
 * Gives each description record a fillJson that hands the record's describeEvents writer to a
 * RapidJSON document as its event source. The in-memory JSON and the written file therefore come
 * from the same event sequence and keep one member order.
 */
#include "description/PackageInformation.h"

#include "description/describeEvents.h"

namespace {

// Builds `object` from the events `emit` hands to a document whose values
// live in `allocator`.
template <typename Emit>
JsonValue& fillFrom(JsonValue& object, JsonAllocator& allocator, const Emit& emit) {
    // The document allocates from the caller's allocator, so the values swapped into object live
    // as long as that allocator.
    JsonDocument document(&allocator);
    auto generate = [&emit](JsonDocument& handler) {
        emit(handler);
        return true;
    };
    // Populate runs the generator with the document as its SAX handler, so the value tree is built
    // from the emitted events.
    document.Populate(generate);
    // Swap moves the built tree into object without copying it. object's previous value ends up in
    // the local document.
    object.Swap(document);
    return object;
}

} // namespace

JsonValue& AtlasInformation::fillJson(JsonValue& object, JsonAllocator& allocator) const {
    return fillFrom(object, allocator, [this](JsonDocument& out) { describeEvents::atlasInformation(out, *this); });
}

JsonValue& AtlasResourceInformation::fillJson(JsonValue& object, JsonAllocator& allocator) const {
    return fillFrom(object, allocator, [this](JsonDocument& out) { describeEvents::atlasResource(out, *this); });
}

JsonValue& SubGroupInformation::fillJson(JsonValue& object, JsonAllocator& allocator) const {
    return fillFrom(object, allocator, [this](JsonDocument& out) { describeEvents::subGroup(out, *this); });
}

JsonValue& GroupInformation::fillJson(JsonValue& object, JsonAllocator& allocator) const {
    return fillFrom(object, allocator, [this](JsonDocument& out) { describeEvents::group(out, *this); });
}

JsonValue& PackageInformation::fillJson(JsonValue& object, JsonAllocator& allocator) const {
    return fillFrom(object, allocator, [this](JsonDocument& out) { describeEvents::package(out, *this); });
}
