/*
 * Keeps text in one heap block sized to its capacity plus a spare byte, with a 32-bit length and
 * capacity. Every length stays at most 2^32 - 2, and each limit check throws std::length_error
 * before any sum can wrap. Appends grow the block to exactly the new length, copying the old bytes
 * into the new block. A moved-from or absent text holds no block and has zero length and capacity.
 */
#include "core/StringBuffer.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// Allows at most 2^32 - 2 bytes, the same ceiling that reserveExactly and append keep, so the
// result can always be reserved.
std::uint32_t checkedLength(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max() - 1U) {
        throw std::length_error("text longer than 4 GiB");
    }
    return static_cast<std::uint32_t>(n);
}

} // namespace

// The source is left with no block and zero length and capacity, the same state that makeAbsent
// gives.
StringBuffer::StringBuffer(StringBuffer&& other) noexcept
    : block_(std::move(other.block_)),
      length_(std::exchange(other.length_, 0U)),
      capacity_(std::exchange(other.capacity_, 0U)) {}

StringBuffer& StringBuffer::operator=(const StringBuffer& other) {
    if (this != &other) {
        assign(other);
    }
    return *this;
}

StringBuffer& StringBuffer::operator=(StringBuffer&& other) noexcept {
    if (this != &other) {
        block_ = std::move(other.block_);
        length_ = std::exchange(other.length_, 0U);
        capacity_ = std::exchange(other.capacity_, 0U);
    }
    return *this;
}

StringBuffer StringBuffer::reserved(std::uint32_t n) {
    StringBuffer text;
    text.reserveExactly(n);
    return text;
}

StringBuffer StringBuffer::fromBytes(std::string_view bytes) {
    StringBuffer text = reserved(checkedLength(bytes.size()));
    // append returns a reference, so std::move makes the return value move-construct rather than
    // copy the block.
    return std::move(text.append(bytes));
}

// Discards the current text. Rejecting 2^32 - 1 keeps capacity_ below the value that append and
// appendChar treat as overflow.
void StringBuffer::reserveExactly(std::uint32_t n) {
    if (n == std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("text longer than 4 GiB");
    }
    block_ = std::make_unique<char[]>(std::size_t{n} + 1U);
    length_ = 0;
    capacity_ = n;
}

StringBuffer& StringBuffer::append(const void* bytes, std::uint32_t count) {
    if (count == 0) {
        return *this;
    }
    // Summed in 64 bits so that a length near the limit plus count cannot wrap. For example,
    // length 5 and capacity 5 with 3 more bytes gives needed 8, a new 9-byte block and capacity 8.
    const std::uint64_t needed = std::uint64_t{length_} + count;
    if (needed >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("text longer than 4 GiB");
    }
    if (capacity_ < needed) {
        // The bytes may be this text's own: they are copied before the old
        // block goes.
        auto grown = std::make_unique<char[]>(static_cast<std::size_t>(needed) + 1U);
        if (length_ != 0) {
            std::memcpy(grown.get(), block_.get(), length_);
        }
        std::memcpy(grown.get() + length_, bytes, count);
        block_ = std::move(grown);
        capacity_ = static_cast<std::uint32_t>(needed);
    } else {
        std::memcpy(block_.get() + length_, bytes, count);
    }
    length_ = static_cast<std::uint32_t>(needed);
    return *this;
}

StringBuffer& StringBuffer::append(std::string_view bytes) {
    return append(bytes.data(), checkedLength(bytes.size()));
}

StringBuffer& StringBuffer::appendChar(char c) {
    // Grows by exactly one byte when full. The check keeps the new capacity at most 2^32 - 2, so
    // capacity_ + 2 cannot wrap.
    if (capacity_ < length_ + 1U) {
        if (capacity_ >= std::numeric_limits<std::uint32_t>::max() - 1U) {
            throw std::length_error("text longer than 4 GiB");
        }
        auto grown = std::make_unique<char[]>(std::size_t{capacity_} + 2U);
        if (length_ != 0) {
            std::memcpy(grown.get(), block_.get(), length_);
        }
        block_ = std::move(grown);
        ++capacity_;
    }
    block_[length_] = c;
    ++length_;
    return *this;
}

StringBuffer& StringBuffer::assign(const StringBuffer& other) {
    if (this == &other) {
        return *this;
    }
    // An absent source leaves this text absent too, not empty.
    if (other.isAbsent()) {
        return makeAbsent();
    }
    // this and other differ here, so freeing the old block cannot lose the source bytes.
    reserveExactly(other.length_);
    return append(other.block_.get(), other.length_);
}

StringBuffer& StringBuffer::assignText(const char* text) {
    // Built apart, as `text` may lie in this text's block.
    StringBuffer fresh = reserved(checkedLength(std::strlen(text)));
    // capacity_ equals the strlen just measured, so the whole C string is copied.
    fresh.append(text, fresh.capacity_);
    return *this = std::move(fresh);
}

StringBuffer& StringBuffer::assignJsonString(const JsonValue& value) {
    const rapidjson::SizeType n = value.GetStringLength();
    // Copies by the stored length, so a JSON string with embedded zero bytes is kept whole. The
    // value must hold a string.
    reserveExactly(n);
    return append(value.GetString(), n);
}

StringBuffer& StringBuffer::makeAbsent() {
    block_.reset();
    length_ = 0;
    capacity_ = 0;
    return *this;
}

// A reserved empty text, which holds a one-byte block, unlike the result of makeAbsent.
const StringBuffer& emptyText() {
    static const StringBuffer text = StringBuffer::reserved(0);
    return text;
}

const StringBuffer& outputFolderPrefix() {
    static const StringBuffer text = StringBuffer::fromBytes("~");
    return text;
}
