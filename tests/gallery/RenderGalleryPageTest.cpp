/*
 * Renders gallery pages from GalleryPage values built in the test and searches the HTML for what
 * must and must not appear. hostilePage puts one hostile string into the title, group names, atlas
 * names and a failure reason, and it holds one atlas in each state. written fills in a complete
 * written atlas, with its PNG under OutPut and its thumbnail under Gallery. The checks cover
 * escaping per context, state labels and the summary line, packet counting, the content security
 * policy, the thumbnail fallback, and the JSON data element the page script reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "gallery/renderGalleryPage.h"

namespace {

using namespace std::string_literals;

// Mixes tag and script-end markup, both quotes, '&', URL syntax characters, a backslash, a control
// byte and a byte that is not valid UTF-8.
const std::string hostile = "<img src=x onerror=alert(1)></script><script>alert(2)</script>\"'&%#? \\\x01\xFF"s;

GalleryAtlas written(std::string name) {
    GalleryAtlas atlas;
    atlas.name = name;
    atlas.state = AtlasState::written;
    atlas.width = 512;
    atlas.height = 256;
    atlas.formatName = "RGBA32";
    atlas.pngBytes = 3000;
    atlas.pngPath = {"OutPut", name + ".png"};
    atlas.thumbnailPath = {"Gallery", name + ".png"};
    // Half the atlas size in each direction, which the thumbnail's width and height attributes
    // must carry.
    atlas.thumbnailWidth = 256;
    atlas.thumbnailHeight = 128;
    return atlas;
}

GalleryPage hostilePage() {
    GalleryPage page;
    page.title = "~" + hostile;
    GallerySection section;
    section.groupName = hostile;
    section.subGroupName = "sub" + hostile;
    section.atlases.push_back(written(hostile));
    GalleryAtlas failed;
    failed.name = "bad" + hostile;
    failed.state = AtlasState::failed;
    failed.reason = "cannot write " + hostile;
    section.atlases.push_back(failed);
    GalleryAtlas skipped;
    skipped.name = "skip";
    skipped.state = AtlasState::skipped;
    skipped.reason = "format code 7 is not in the index file";
    section.atlases.push_back(skipped);
    // Its state is left at the default, which the page shows as Not reached.
    GalleryAtlas unreached;
    unreached.name = "later";
    unreached.reason = "the run ended before this atlas";
    section.atlases.push_back(unreached);
    page.sections.push_back(section);
    page.endReason = "Output Budget : Exceeded";
    return page;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Resumes one byte after each match, so overlapping matches are counted too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(RenderGalleryPage, HostileNamesNeverBecomeMarkupOrScript) {
    const std::string html = renderGalleryPage(hostilePage());
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    // The first occurrence of "onerror=alert" in the page must be the escaped one, followed by
    // "(1)&gt;".
    EXPECT_EQ(html.find("onerror=alert"), html.find("onerror=alert(1)&gt;")) << "only as escaped text";
    EXPECT_EQ(occurrences(html, "<script"), 2U) << "the data element and the page's own script";
    EXPECT_EQ(occurrences(html, "</script>"), 2U);
    EXPECT_EQ(html.find('\x01'), std::string::npos);
    EXPECT_EQ(html.find('\xFF'), std::string::npos);
    EXPECT_EQ(html.find("{{"), std::string::npos) << "every marker filled";
    // The names are there as text, the links percent-encoded component by component.
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("href=\"OutPut/%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E%3C%2Fscript%3E"),
              std::string::npos);
    // The tail of the name: quote, apostrophe, '&', '%', '#', '?', space, backslash, the control
    // byte and the high byte each become %XX before ".png".
    EXPECT_NE(html.find("%22%27%26%25%23%3F%20%5C%01%FF.png\""), std::string::npos);
    EXPECT_NE(html.find("src=\"Gallery/%3Cimg"), std::string::npos);
}

TEST(RenderGalleryPage, ShowsEveryStateWithItsReasonAndTheRunsEnd) {
    const std::string html = renderGalleryPage(hostilePage());
    EXPECT_NE(html.find(">DeCode Failed<"), std::string::npos);
    EXPECT_NE(html.find("cannot write &lt;img"), std::string::npos);
    EXPECT_NE(html.find(">Skipped<"), std::string::npos);
    EXPECT_NE(html.find("format code 7 is not in the index file"), std::string::npos);
    EXPECT_NE(html.find(">Not reached<"), std::string::npos);
    EXPECT_NE(html.find("4 atlases: 1 written, 1 failed, 1 skipped, 1 not reached"), std::string::npos);
    EXPECT_NE(html.find("The run ended early: Output Budget : Exceeded"), std::string::npos);
    // 3000 bytes divided by 1024 is about 2.93, shown with one decimal as 2.9 KiB.
    EXPECT_NE(html.find("512 × 256 · RGBA32 · 2.9 KiB"), std::string::npos);
    EXPECT_NE(html.find("width=\"256\" height=\"128\" loading=\"lazy\""), std::string::npos);
    // Written atlases are links and the other three states are plain divs, giving one card per
    // atlas.
    EXPECT_EQ(occurrences(html, "<a class=\"card\"") + occurrences(html, "<div class=\"card "), 4U);
    EXPECT_EQ(occurrences(html, "data-index="), 1U) << "only written atlases open in the viewer";
}

// A packet that two groups name is shown twice, and counted once.
TEST(RenderGalleryPage, APacketVisitedTwiceCountsOnce) {
    GalleryAtlas atlas;
    atlas.name = "a";
    GalleryPage page;
    // The same atlas appears in three sections whose fourth fields are 4, 4 and 5. Atlases are
    // counted per section, giving three; packets are counted per distinct value, giving two.
    page.sections = {GallerySection {"G1", "S", {atlas}, 4}, GallerySection {"G2", "S", {atlas}, 4},
                     GallerySection {"G2", "T", {atlas}, 5}};
    const std::string html = renderGalleryPage(page);
    EXPECT_NE(html.find("3 atlases: 0 written, 3 not reached in 2 packets"), std::string::npos);
}

TEST(RenderGalleryPage, ThePolicyAdmitsNothingFromTheNetworkAndOnlyTheOwnScriptByHash) {
    // Even an empty page carries the policy. It allows nothing by default, images only from the
    // page's own origin and file:, and style and script only by SHA-256 hash.
    const std::string html = renderGalleryPage(GalleryPage {});
    const std::size_t policy = html.find("http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                                         "img-src 'self' file:; style-src 'sha256-");
    ASSERT_NE(policy, std::string::npos);
    EXPECT_NE(html.find("script-src 'sha256-", policy), std::string::npos);
    EXPECT_EQ(html.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(html.find("http:"), std::string::npos);
    EXPECT_EQ(html.find("https:"), std::string::npos);
    // Inline click handlers are absent as well.
    EXPECT_EQ(html.find(" on"s + "click="), std::string::npos);
}

TEST(RenderGalleryPage, AWrittenAtlasWithoutThumbnailShowsItsPng) {
    GalleryPage page;
    GalleryAtlas atlas = written("a");
    // With no thumbnail path, the card falls back to the full PNG at the atlas's own 512 by 256
    // size.
    atlas.thumbnailPath.clear();
    page.sections.push_back(GallerySection {"G", "S", {atlas}});
    const std::string html = renderGalleryPage(page);
    EXPECT_NE(html.find("<img src=\"OutPut/a.png\" width=\"512\" height=\"256\""), std::string::npos);
}

TEST(RenderGalleryPage, TheDataForTheScriptIsJsonThatCannotLeaveItsElement) {
    GalleryPage page;
    page.sections.push_back(GallerySection {"G", "S", {written("x</script><!--\xE2\x80\xA8")}});
    const std::string html = renderGalleryPage(page);
    const std::size_t start = html.find("<script type=\"application/json\" id=\"atlas-data\">");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = html.find("</script>", start);
    // The slice ends at the first "</script>" after the element opens. A name that leaked a raw
    // closing tag would cut it short, and the field checks below would fail.
    const std::string data = html.substr(start, end - start);
    EXPECT_NE(data.find("\"n\":\"x\\u003c/script\\u003e\\u003c!--\\u2028\""), std::string::npos) << data;
    EXPECT_NE(data.find("\"u\":\"OutPut/x%3C%2Fscript%3E%3C%21--%E2%80%A8.png\""), std::string::npos) << data;
}

} // namespace
