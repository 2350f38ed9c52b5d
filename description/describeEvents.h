#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "core/PathList.h"
#include "core/StringBuffer.h"
#include "description/PackageInformation.h"

// The description of a subgroup and what it holds as a stream of JSON events
// (StartObject, Key, String, ..., EndObject with its member count) handed to
// `out`: a JSON writer writes them as text, a JSON document builds values from
// them. Both the written file and the values come from these functions, so
// they cannot differ; the document sizes each object and array once, at its
// end, where values built member by member would be grown step by step.
namespace describeEvents {

inline rapidjson::SizeType jsonLength(std::string_view text) {
    if (text.size() > std::numeric_limits<rapidjson::SizeType>::max()) {
        throw std::length_error("JSON text longer than 4 GiB");
    }
    return static_cast<rapidjson::SizeType>(text.size());
}

inline bool isMissing(std::uint32_t value) { return value == missingValue; }

// A resource id of 0 means "none" as well as the general missing marker.
inline bool isMissingResId(std::uint32_t value) { return value == 0 || value == missingValue; }

template <typename Out>
void key(Out& out, std::string_view name) {
    out.Key(name.data(), jsonLength(name), true);
}

// Null when `isNull`, else all of `text`'s bytes (zero bytes included).
template <typename Out>
void string(Out& out, std::string_view text, bool isNull) {
    if (isNull) {
        out.Null();
    } else {
        out.String(text.data(), jsonLength(text), true);
    }
}

template <typename Out>
void text(Out& out, const StringBuffer& value) {
    string(out, value.view(), value.isAbsent());
}

template <typename Out>
void number(Out& out, std::uint32_t value, bool isNull) {
    if (isNull) {
        out.Null();
    } else {
        out.Uint(value);
    }
}

// An array of the components of a path text (an empty component is "").
template <typename Out>
void path(Out& out, std::string_view text) {
    out.StartArray();
    rapidjson::SizeType components = 0;
    PathList::forEachComponent(text, [&](std::string_view component) {
        string(out, component, false);
        ++components;
    });
    out.EndArray(components);
}

// The members' values of each record, in the order of the written file.
template <typename Out>
void atlasInformation(Out& out, const AtlasInformation& atlas) {
    out.StartObject();
    key(out, "Index");
    number(out, atlas.index, isMissing(atlas.index));
    key(out, "Size");
    out.StartObject();
    key(out, "Width");
    number(out, atlas.width, isMissing(atlas.width));
    key(out, "Height");
    number(out, atlas.height, isMissing(atlas.height));
    out.EndObject(2);
    key(out, "TextureFormat");
    number(out, atlas.textureFormat, isMissing(atlas.textureFormat));
    out.EndObject(3);
}

template <typename Out>
void atlasResource(Out& out, const AtlasResourceInformation& atlas) {
    out.StartObject();
    key(out, "Path");
    path(out, atlas.path.view());
    key(out, "AtlasInformation");
    atlasInformation(out, atlas.atlasInformation);
    out.EndObject(2);
}

template <typename Out>
void subGroup(Out& out, const SubGroupInformation& slot) {
    out.StartObject();
    key(out, "ID");
    text(out, slot.id);
    key(out, "ResID");
    number(out, slot.resId, isMissingResId(slot.resId));
    key(out, "LocID");
    text(out, slot.locId);
    key(out, "CompressResource");
    out.Bool(slot.compressResource);
    key(out, "CompressAtlasResource");
    out.Bool(slot.compressAtlasResource);
    key(out, "Resource");
    out.StartArray();
    for (const StringBuffer& resource : slot.resources) {
        out.StartObject();
        key(out, "Path");
        path(out, resource.view());
        out.EndObject(1);
    }
    out.EndArray(slot.resources.count());
    key(out, "AtlasResource");
    out.StartArray();
    for (const AtlasResourceInformation& atlas : slot.atlasResources) {
        atlasResource(out, atlas);
    }
    out.EndArray(slot.atlasResources.count());
    out.EndObject(7);
}

// A group's members up to its subgroups, and its end after them: the
// description file is written one subgroup at a time between the two.
template <typename Out>
void groupStart(Out& out, const StringBuffer& id) {
    out.StartObject();
    key(out, "ID");
    text(out, id);
    key(out, "SubGroup");
    out.StartArray();
}

template <typename Out>
void groupEnd(Out& out, rapidjson::SizeType subGroups) {
    out.EndArray(subGroups);
    out.EndObject(2);
}

template <typename Out>
void group(Out& out, const GroupInformation& described) {
    groupStart(out, described.id);
    for (const SubGroupInformation& slot : described.subGroups) {
        subGroup(out, slot);
    }
    groupEnd(out, described.subGroups.count());
}

// The package's members up to its groups, and its end after them.
template <typename Out>
void packageStart(Out& out, const StringBuffer& id, bool useMoreAtlasInformation) {
    out.StartObject();
    key(out, "ID");
    text(out, id);
    key(out, "UseMoreAtlasInformation");
    out.Bool(useMoreAtlasInformation);
    key(out, "Group");
    out.StartArray();
}

template <typename Out>
void packageEnd(Out& out, rapidjson::SizeType groups) {
    out.EndArray(groups);
    out.EndObject(3);
}

template <typename Out>
void package(Out& out, const PackageInformation& described) {
    packageStart(out, described.id, described.useMoreAtlasInformation);
    for (const GroupInformation& entry : described.groups) {
        group(out, entry);
    }
    packageEnd(out, described.groups.count());
}

} // namespace describeEvents
