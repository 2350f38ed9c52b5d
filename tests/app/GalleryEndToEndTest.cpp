/*
 * Runs the unpacking binary with and without --gallery and checks what the option adds:
 * Gallery.html, one thumbnail PNG under Gallery/ for each written atlas, and nothing else changed.
 * Each test builds a packagewriter plan, most of them reusing galleryPlan, and writes it with its
 * index file through the fixture's write. It then runs the binary in the fixture's temporary
 * folder and compares exit status, console text, the set of files below the output folder and
 * parts of the page. Beyond the basic case, the tests cover the output budget, failed thumbnail
 * writes, replaced PNGs, packets visited twice and a second run over an old output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "EndToEndFixture.h"
#include "packagewriter/writePackage.h"
#include "support/FolderTree.h"
#include "support/Noise.h"
#include "support/PngFile.h"
#include "support/RunBinary.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
namespace pw = packagewriter;

namespace {

using e2e::atlasFile;
using e2e::rgbPixels;

// "Pack_A": a 600 x 300 RGBA32 atlas, one of an unlisted code, a 3 x 1 RGB24
// one and one with a zero side, which fails; "Pack_B": one RGBA32 atlas.
pw::Package galleryPlan() {
    // Sizes are chosen so the first atlas is large enough to be scaled down for its thumbnail
    // while every other atlas stays small.
    pw::Package plan;
    pw::SubGroup packA {.name = "Pack_A", .compressionFlags = 3};
    // 600 * 300 * 4 = 720000 bytes of noise, the full pixel data of the 600 x 300 RGBA32 texture;
    // img/b gets 16 bytes for its 2 x 2 entry, and the backslash path img\deep/c ends up under
    // img/deep/ on disk.
    packA.files = {atlasFile("img/a", 0, noise(600 * 300 * 4, 1)), atlasFile("img/b", 1, noise(16, 2)),
                   atlasFile("img\\deep/c", 2, rgbPixels), atlasFile("img/d", 3, noise(64, 3))};
    // firstTextureIndex = 4 pairs Pack_B's atlas 0 with the fifth texture entry, the 2 x 2 format
    // 0 one, after the four that Pack_A's atlases 0 to 3 use.
    pw::SubGroup packB {.name = "Pack_B", .firstTextureIndex = 4};
    packB.files = {atlasFile("ui/u", 0, e2e::rgbaPixels)};
    plan.subGroups = {packA, packB};
    // Format 77 is not in the index file, so img/b is skipped under --skip-unknown; the 0 x 4
    // entry is the one whose atlas, img/d, fails to decode.
    plan.textures = {{.width = 600, .height = 300, .format = 0},
                     {.width = 2, .height = 2, .format = 77},
                     {.width = 3, .height = 1, .format = 2},
                     {.width = 0, .height = 4, .format = 0},
                     {.width = 2, .height = 2, .format = 0}};
    // Each group holds one slot, and the first slot field picks the subgroup, as the tests below
    // that change it show: G1 visits Pack_A and G2 visits Pack_B, so a run covers two packets.
    plan.groups = {{.name = "G1", .slots = {{0, 1, 0}}}, {.name = "G2", .slots = {{1, 2, 0}}}};
    return plan;
}

// Only the relative names from filesBelow are kept, so comparing two of these sets checks which
// files exist and ignores their bytes.
std::set<std::string> namesBelow(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : filesBelow(root)) {
        names.insert(name);
    }
    return names;
}

// folder is declared before in and indexPath, so it is constructed before they are initialised
// from its path; reordering the members would read an unconstructed TempFolder.
class Gallery : public testing::Test {
protected:
    TempFolder folder;
    fs::path in = folder.path() / "in";
    fs::path indexPath = in / "index.json";

    // Every package a test writes shares the single index file at indexPath; the returned path is
    // the package to pass to the binary.
    fs::path write(const std::string& name, const pw::Package& plan) {
        const fs::path path = in / name;
        e2e::writeInputs(path, plan, indexPath);
        return path;
    }
    // Runs with the temporary folder as working folder and empty standard input, so any prompt
    // gets no answer.
    BinaryRun run(std::vector<std::string> arguments) { return runBinary(folder.path(), arguments, ""); }
};

TEST_F(Gallery, WritesThePageAndAThumbnailPerWrittenAtlasBesideTheSameOutput) {
    const fs::path package = write("pack.rsb", galleryPlan());
    const fs::path plainOut = folder.path() / "plain";
    const fs::path galleryOut = folder.path() / "gallery";
    // The plain run uses the same package and options into its own folder, so a difference in the
    // gallery run comes from --gallery or --jobs 2.
    const BinaryRun plain = run({package.string(), "-f", indexPath.string(), "--skip-unknown", "-o", plainOut.string()});
    const BinaryRun withGallery = run({package.string(), "-f", indexPath.string(), "--skip-unknown", "--jobs", "2",
                                       "--gallery", "-o", galleryOut.string()});
    EXPECT_EQ(withGallery.status, plain.status) << withGallery.err;
    // Status 1 comes from img/d, whose texture has a zero side, failing to decode.
    EXPECT_EQ(withGallery.status, 1) << "img/d fails";
    // Only the console from the first "Now OutPut" on is compared; the text before it is not
    // checked here.
    EXPECT_EQ(withGallery.out.substr(withGallery.out.find("Now OutPut")),
              plain.out.substr(plain.out.find("Now OutPut")));

    // Expected is the plain tree plus the page and three thumbnails: img/a, img/deep/c and ui/u
    // were written, while img/b (skipped) and img/d (failed) get none.
    std::set<std::string> expected = namesBelow(plainOut);
    expected.insert({"Gallery.html", "Gallery/img/a.png", "Gallery/img/deep/c.png", "Gallery/ui/u.png"});
    EXPECT_EQ(namesBelow(galleryOut), expected);
    // The gallery must change neither Information.json nor an atlas PNG.
    EXPECT_EQ(readFileText(galleryOut / "Information.json"), readFileText(plainOut / "Information.json"));
    EXPECT_EQ(readFileText(galleryOut / "OutPut/img/a.png"), readFileText(plainOut / "OutPut/img/a.png"));

    // 600 x 300 is scaled to a width of 256 with its ratio kept: 300 * 256 / 600 = 128.
    const PngFile large = PngFile::read((galleryOut / "Gallery/img/a.png").string());
    EXPECT_EQ(large.width, 256U);
    EXPECT_EQ(large.height, 128U);
    // The 3 x 1 atlas is below the thumbnail size, so its thumbnail has exactly the pixels of its
    // PNG.
    EXPECT_EQ(PngFile::read((galleryOut / "Gallery/img/deep/c.png").string()).rgba,
              PngFile::read((galleryOut / "OutPut/img/deep/c.png").string()).rgba)
        << "a small atlas is its own thumbnail";

    const std::string page = readFileText(galleryOut / "Gallery.html");
    // The summary counts a, deep/c and u as written, d as failed and b as skipped, over the two
    // packets that G1 and G2 visit.
    for (const char* part : {"<span class=\"group-name\">G1</span>", "<span class=\"subgroup-name\">Pack_A</span>",
                             "<span class=\"subgroup-name\">Pack_B</span>", ">DeCode Failed<", ">Skipped<",
                             "format code 77 is not in the index file", "href=\"OutPut/img/deep/c.png\"",
                             "src=\"Gallery/img/a.png\" width=\"256\" height=\"128\"", "600 × 300 · RGBA32",
                             "5 atlases: 3 written, 1 failed, 1 skipped in 2 packets"}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
    // The run reached every selected atlas, so no card may be marked as not reached.
    EXPECT_EQ(page.find(">Not reached<"), std::string::npos);
}

TEST_F(Gallery, ShowsOnlyTheSelectedAtlasesAndEachPackageHasItsOwn) {
    const fs::path a = write("a.rsb", galleryPlan());
    const fs::path b = write("b.rsb", galleryPlan());
    const fs::path out = folder.path() / "out";
    const BinaryRun result = run({a.string(), b.string(), "-f", indexPath.string(), "--gallery", "--only", "ui/*",
                                  "-o", out.string()});
    EXPECT_EQ(result.status, 0) << result.out;
    for (const char* name : {"~a.rsb", "~b.rsb"}) {
        EXPECT_EQ(namesBelow(out / name),
                  (std::set<std::string> {"Information.json", "OutPut/ui/u.png", "Gallery.html", "Gallery/ui/u.png"}))
            << name;
        const std::string page = readFileText(out / name / "Gallery.html");
        // The summary uses singular "atlas" and "packet" when a count is 1.
        EXPECT_NE(page.find("1 atlas: 1 written in 1 packet"), std::string::npos) << name;
        EXPECT_NE(page.find("Gallery of " + std::string(name)), std::string::npos) << name;
        // Unselected atlases leave no trace on the page.
        EXPECT_EQ(page.find("img/a"), std::string::npos) << name;
    }
}

// Written into the current folder ("-o .") or its parent ("-o .." and the
// like), the page is titled by that folder's name.
TEST_F(Gallery, ThePageOfTheCurrentFolderBearsItsName) {
    const fs::path a = write("a.rsb", galleryPlan());
    const fs::path here = folder.path() / "here";
    fs::create_directories(here / "sub" / "deeper");
    // Each form is prefixed with ../ and resolved from here/sub; for example ../sub/deeper/../..
    // walks here, sub, deeper, sub, here, so every run writes into here itself.
    for (const char* given : {".", "sub/..", "sub/deeper/../..", "sub/./deeper/.././../"}) {
        SCOPED_TRACE(given);
        // Removing the page first keeps the previous form's page from passing this form's check;
        // removing a missing file is not an error.
        fs::remove(here / "Gallery.html");
        const BinaryRun result =
            runBinary(here / "sub", {a.string(), "-f", indexPath.string(), "--gallery", "--only", "ui/*", "-o",
                                     std::string("../") + given},
                      "");
        EXPECT_EQ(result.status, 0) << result.out;
        const std::string page = readFileText(here / "Gallery.html");
        // Only the first 400 characters are printed on failure, enough to show the title.
        EXPECT_NE(page.find("<title>Gallery of here<"), std::string::npos) << page.substr(0, 400);
    }
}

// img/a alone costs 720000 bytes extracted and 720000 of pixels; its
// thumbnail 256 x 128 x 4 more; Information.json is charged first. A budget
// of those alone passes without the gallery and ends the run with it, which
// still writes the page.
TEST_F(Gallery, ThumbnailsCountAgainstTheBudgetAndAnEarlyEndStillWritesThePage) {
    const fs::path package = write("pack.rsb", galleryPlan());
    const fs::path probe = folder.path() / "probe";
    // A probe run with the same --only measures Information.json, whose size enters the budget
    // below.
    ASSERT_EQ(run({package.string(), "-f", indexPath.string(), "--only", "img/a", "-o", probe.string()}).status, 0);
    const std::uintmax_t description = fs::file_size(probe / "Information.json");
    const std::vector<std::string> common = {package.string(), "-f", indexPath.string(), "--only", "img/a",
                                             "--max-output", std::to_string(1440000 + description)};
    std::vector<std::string> plain = common;
    plain.insert(plain.end(), {"-o", (folder.path() / "plain").string()});
    EXPECT_EQ(run(plain).status, 0);
    std::vector<std::string> withGallery = common;
    withGallery.insert(withGallery.end(), {"--gallery", "-o", (folder.path() / "gallery").string()});
    const BinaryRun result = run(withGallery);
    // Going over the budget ends the run with status 1 before img/a's PNG is written, yet the page
    // is still written, with its card not reached and the reason.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("Output Budget : Exceeded"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(folder.path() / "gallery/OutPut/img/a.png"));
    const std::string page = readFileText(folder.path() / "gallery/Gallery.html");
    EXPECT_NE(page.find(">Not reached<"), std::string::npos);
    EXPECT_NE(page.find("The run ended early: Output Budget : Exceeded Decoding the atlas img/a"), std::string::npos);
}

// A thumbnail that cannot be written is a file not written: the run goes on,
// its card shows the atlas's PNG, and the status says it.
TEST_F(Gallery, AThumbnailThatCannotBeWrittenEndsWithStatusOne) {
    const fs::path package = write("pack.rsb", galleryPlan());
    const fs::path out = folder.path() / "out";
    // A folder standing at the thumbnail's path makes writing that file fail.
    fs::create_directories(out / "Gallery/ui/u.png");
    const BinaryRun result =
        run({package.string(), "-f", indexPath.string(), "--gallery", "--only", "ui/*", "-o", out.string()});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("Thumbnail : Cannot Write File : Gallery/ui/u.png : "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Finish!"), std::string::npos) << result.out;
    // The atlas's own PNG is still written, 2 pixels wide like ui/u's texture.
    EXPECT_EQ(PngFile::read((out / "OutPut/ui/u.png").string()).width, 2U);
    // With no thumbnail, the card's image points at the atlas's PNG under OutPut.
    EXPECT_NE(readFileText(out / "Gallery.html").find("src=\"OutPut/ui/u.png\""), std::string::npos);
}

// Two packets with an atlas of the same path: the later PNG replaces the
// earlier one, so the earlier atlas's cards (one per visit of its packet)
// must not show the later picture as theirs.
TEST_F(Gallery, AnAtlasWhosePngALaterAtlasReplacedSaysSo) {
    pw::Package plan;
    pw::SubGroup first {.name = "First"};
    first.files = {atlasFile("img/same", 0, e2e::rgbaPixels)};
    pw::SubGroup later {.name = "Later", .firstTextureIndex = 1};
    // Later's atlas 0 maps to the second texture entry through firstTextureIndex 1, and its 16
    // noise bytes differ from First's pixels.
    later.files = {atlasFile("img/same", 0, noise(16, 9))};
    plan.subGroups = {first, later};
    plan.textures = {{.width = 2, .height = 2, .format = 0}, {.width = 2, .height = 2, .format = 0}};
    // G1 and G2 both visit packet First and G3 visits Later, giving three atlas cards for one
    // output path.
    plan.groups = {{.name = "G1", .slots = {{0, 1, 0}}}, {.name = "G2", .slots = {{0, 2, 0}}},
                   {.name = "G3", .slots = {{1, 3, 0}}}};
    const fs::path package = write("same.rsb", plan);
    const fs::path out = folder.path() / "out";
    const BinaryRun result = run({package.string(), "-f", indexPath.string(), "--gallery", "-o", out.string()});
    ASSERT_EQ(result.status, 0) << result.out;
    // The PNG left on disk holds Later's pixels, so Later's atlas was written last.
    ASSERT_EQ(PngFile::read((out / "OutPut/img/same.png").string()).rgba, noise(16, 9));

    const std::string page = readFileText(out / "Gallery.html");
    // Three cards: Later's counts as written, and First's two as replaced.
    EXPECT_NE(page.find("3 atlases: 1 written, 2 replaced in 2 packets"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"card replaced\"><span class=\"thumb\"><span class=\"state\">Replaced<"),
              std::string::npos);
    // Counts every match, overlapping ones included, since each search restarts one character
    // after the previous hit.
    const auto occurrences = [&page](std::string_view part) {
        std::size_t count = 0;
        for (std::size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1U)) {
            ++count;
        }
        return count;
    };
    // Each of First's two cards names the packet that replaced its PNG, as group / subgroup.
    EXPECT_EQ(occurrences("its PNG was replaced by the atlas of the same path in G3 / Later"), 2U)
        << "both visits of the first packet";
    const std::size_t links = occurrences("href=\"OutPut/img/same.png\"");
    EXPECT_EQ(links, 1U) << "only the later atlas's card shows the PNG";
}

// A packet visited twice whose unlisted atlas is skipped at the first visit
// and ends the run at the second: the second visit's cards from there on
// were not reached, as on a first visit.
TEST_F(Gallery, AnAnswerZeroAtAPacketVisitedAgainLeavesItsCardsNotReached) {
    // galleryPlan's Pack_A is visited by both G1 and G2 here, and Pack_B by none.
    pw::Package plan = galleryPlan();
    plan.groups = {{.name = "G1", .slots = {{0, 1, 0}}}, {.name = "G2", .slots = {{0, 2, 0}}}};
    const fs::path package = write("twice.rsb", plan);
    const fs::path out = folder.path() / "out";
    // Without --skip-unknown, the answer 1 passes img/b at the first visit and 0 ends the run at
    // the second.
    const BinaryRun result =
        runBinary(folder.path(), {package.string(), "-f", indexPath.string(), "--gallery", "-o", out.string()},
                  "1\n0\n");
    ASSERT_NE(result.out.find("Now Exit"), std::string::npos) << result.out;
    const std::string page = readFileText(out / "Gallery.html");
    // 8 = 4 atlases times 2 visits. The first visit writes a and c, d fails and b is skipped. The
    // second writes a, and then b, c and d are not reached, b included, since answering 0 ends the
    // run there.
    EXPECT_NE(page.find("8 atlases: 3 written, 1 failed, 1 skipped, 3 not reached"), std::string::npos)
        << page.substr(0, 2000);
}

TEST_F(Gallery, ASecondRunReplacesThePageAndThumbnails) {
    const fs::path package = write("pack.rsb", galleryPlan());
    const fs::path out = folder.path() / "out";
    // Status 1 because img/d fails, as in every run of galleryPlan.
    ASSERT_EQ(run({package.string(), "-f", indexPath.string(), "--skip-unknown", "--gallery", "-o", out.string()}).status, 1);
    const std::string first = readFileText(out / "Gallery.html");
    const std::string thumbnail = readFileText(out / "Gallery/img/a.png");
    { std::ofstream(out / "Gallery/img/a.png") << "stale"; }
    { std::ofstream(out / "Gallery.html") << "stale"; }
    ASSERT_EQ(run({package.string(), "-f", indexPath.string(), "--skip-unknown", "--gallery", "-o", out.string()}).status, 1);
    // The second page and thumbnail must equal the first run's byte for byte.
    EXPECT_EQ(readFileText(out / "Gallery.html"), first);
    EXPECT_EQ(readFileText(out / "Gallery/img/a.png"), thumbnail);
}

} // namespace
