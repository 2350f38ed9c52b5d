/*
 * Checks StringBuffer, a byte string that is either absent or present, possibly empty. The tests
 * cover growth past the reserved size, where the text stays zero-terminated, appending or
 * assigning the buffer's own bytes, and how absence survives empty appends and assignment. They
 * also show that copies are deep, that embedded zero bytes survive both ordinary copies and
 * RapidJSON strings, and that the shared constants hold their values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Constants.h"
#include "core/StringBuffer.h"

namespace {

TEST(StringBuffer, AppendBeyondTheReservedSizeKeepsTheTextTerminated) {
    StringBuffer text = StringBuffer::reserved(5);
    text.append("abcd", 4);
    text.append("xyz", 3);
    EXPECT_EQ(text.length(), 7U);
    EXPECT_EQ(text.view(), "abcdxyz");
    EXPECT_EQ(text.data()[7], '\0') << "the byte after the text is the zero terminator";
}

// Appending a text's own bytes, or assigning them, reads them before the
// block that holds them is given up for a larger one.
TEST(StringBuffer, TakesItsOwnBytes) {
    const std::string long24 = "abcdefghijklmnopqrstuvwx";
    StringBuffer doubled = StringBuffer::fromBytes(long24);
    doubled.append(doubled.view());
    EXPECT_EQ(doubled.view(), long24 + long24);

    StringBuffer tail = StringBuffer::fromBytes(long24);
    tail.append(tail.view().substr(20));
    EXPECT_EQ(tail.view(), long24 + "uvwx");

    StringBuffer assigned = StringBuffer::fromBytes(long24);
    // assignText receives a zero-terminated pointer four bytes into the buffer's own data, so the
    // result is the last 20 of the 24 bytes.
    assigned.assignText(assigned.data() + 4);
    EXPECT_EQ(assigned.view(), long24.substr(4));
}

TEST(StringBuffer, AppendCharOnEmptyStateMakesItPresent) {
    StringBuffer text;
    ASSERT_TRUE(text.isAbsent());
    text.appendChar('q');
    EXPECT_FALSE(text.isAbsent());
    EXPECT_EQ(text.length(), 1U);
    text.appendChar('r');
    EXPECT_STREQ(text.data(), "qr");
}

TEST(StringBuffer, AppendingNothingToEmptyStateKeepsItAbsent) {
    StringBuffer text;
    // An append of zero bytes leaves the buffer absent. appendChar in the test above does not: a
    // single character makes the buffer present.
    text.append("", 0);
    EXPECT_TRUE(text.isAbsent());
}

TEST(StringBuffer, AssignCopiesDeeply) {
    StringBuffer source = StringBuffer::reserved(100);
    // The explicit length of 3 carries the zero byte; a plain character pointer would stop at it.
    source.append(std::string_view("a\0b", 3));
    StringBuffer copy;
    copy.assign(source);
    EXPECT_EQ(copy.view(), std::string_view("a\0b", 3)) << "embedded zero bytes are kept";
    source.data()[0] = 'z';
    EXPECT_EQ(copy.view()[0], 'a') << "the copy owns its own block";
}

TEST(StringBuffer, AssignFromAbsentGivesAbsent) {
    StringBuffer text = StringBuffer::fromBytes("old");
    // A default StringBuffer is absent, so assigning one turns the present text "old" into absent
    // rather than into empty text.
    text.assign(StringBuffer());
    EXPECT_TRUE(text.isAbsent());
}

TEST(StringBuffer, AssignJsonStringKeepsEmbeddedZeroBytes) {
    JsonDocument document;
    JsonValue value;
    // RapidJSON's SetString with an explicit length keeps the zero byte, which assignJsonString
    // must copy too.
    value.SetString("x\0y", 3, document.GetAllocator());
    StringBuffer text;
    text.assignJsonString(value);
    EXPECT_EQ(text.view(), std::string_view("x\0y", 3));
}

TEST(StringBuffer, ConstantsHaveTheirValues) {
    // emptyText is present with length 0, which is not the same as an absent buffer.
    EXPECT_FALSE(emptyText().isAbsent());
    EXPECT_EQ(emptyText().length(), 0U);
    EXPECT_EQ(outputFolderPrefix().view(), "~");
    const PathList& description = descriptionFilePath();
    ASSERT_EQ(description.count(), 1U);
    EXPECT_EQ(description.join().view(), "Information.json");
    EXPECT_EQ(description.textLength(), 16U);
    EXPECT_EQ(formatNames()[static_cast<std::size_t>(FormatName::RGBA_PVRTC4)].view(), "RGBA_PVRTC4");
    EXPECT_EQ(formatNames()[static_cast<std::size_t>(FormatName::RGB_ETC1_ALPHA_UNKNOWN)].view(),
              "RGB_ETC1_ALPHA_UNKNOWN");
}

} // namespace
