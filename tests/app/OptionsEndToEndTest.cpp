/*
 * Runs the unpacking binary end to end for each command-line option other than --gallery: the
 * selection options --all, --only and --keep-extracted, --jobs, the prompt for an unlisted texture
 * format, damaged packages, --list, write failures on standard output and on files, and several
 * packages in one run. Most tests write samplePlan and its index file through the Options fixture
 * and run the binary. They then compare the whole console with text built from atlasPacketLine,
 * decodedLines and unlistedLines, wrapped by transcript, and check the files written. Row-driven
 * suites pair options with expected output, and runChild forks the binary directly where pipes,
 * signals and the file-size limit must be set.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/PngFile.h"
#include "EndToEndFixture.h"
#include "packagewriter/writePackage.h"
#include "support/Banner.h"
#include "support/RunBinary.h"
#include "support/FolderTree.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
namespace pw = packagewriter;

namespace {

using e2e::atlasFile;
using e2e::rgbaPixels;
using e2e::rgbPixels;
using e2e::textBytes;

// "Pack_A": a resource file and three atlases (RGBA32, an unlisted code,
// RGB24); "Sounds": resource files only; "Pack_B": one RGBA32 atlas.
pw::Package samplePlan() {
    // Pack_A mixes a resource file with atlases and is unpacked without --all; Sounds holds only
    // resource files and is unpacked only with --all, as the selection rows show.
    pw::Package plan;
    pw::SubGroup packA {.name = "Pack_A", .compressionFlags = 3};
    packA.files = {{.path = "data/x.txt", .data = textBytes("resource bytes")},
                   atlasFile("img/a", 0, rgbaPixels), atlasFile("img/b", 1, rgbaPixels),
                   atlasFile("img\\deep/c", 2, rgbPixels)};
    pw::SubGroup sounds {.name = "Sounds", .compressionFlags = 1};
    sounds.files = {{.path = "snd/s.txt", .data = textBytes("sound")},
                    {.path = "snd/deep/t.txt", .data = textBytes("deeper sound")}};
    // Pack_B's atlas 0 maps to the fourth texture entry, after the three that Pack_A uses.
    pw::SubGroup packB {.name = "Pack_B", .firstTextureIndex = 3};
    packB.files = {atlasFile("ui/u", 0, rgbaPixels)};
    plan.subGroups = {packA, sounds, packB};
    // Entry 1 has format code 77, absent from the index file, so img/b is the atlas that prompts.
    plan.textures = {{.width = 2, .height = 2, .format = 0},
                     {.width = 2, .height = 2, .format = 77},
                     {.width = 3, .height = 1, .format = 2},
                     {.width = 2, .height = 2, .format = 0}};
    // By the subgroup index in each slot's first field, G1 visits Pack_A then Sounds, and G2
    // visits Pack_B.
    plan.groups = {{.name = "G1", .slots = {{0, 1, 0}, {1, 2, 0}}}, {.name = "G2", .slots = {{2, 3, 0}}}};
    return plan;
}

// The console line printed when a packet is unpacked because it holds atlases; plainPacketLine
// gives the line for a packet unpacked through --all.
std::string atlasPacketLine(const std::string& name) {
    return "\n\tNow UnPack This PGSR Because it's Included Atlas Resource : " + name + "\n";
}
std::string plainPacketLine(const std::string& name) { return "\n\tNow UnPack This PGSR : " + name + "\n"; }

// The path is printed as stored in the package, so img\deep/c keeps its backslash here although
// its files go under img/deep.
std::string decodedLines(const std::string& path, int width, int height, const std::string& format) {
    return "\n\t\t" + path + "\n\t\t\tWidth : " + std::to_string(width) + " , Height : " + std::to_string(height) +
           " , \tTextureFormat : " + format + "\n\t\tDeCode Finish\n";
}

// The bell character and the prompt line are printed even under --skip-unknown, as the rows below
// expect.
std::string unlistedLines(const std::string& path, int code) {
    return "\n\t\t" + path + "\n\t\t\t\a UnKnown TextureFormat Index : " + std::to_string(code) +
           "\n\t\t\t  pass this atlas ? input 1 to continue, or input 0 to exit\n";
}

// Pack_A's stage under --skip-unknown: img/a and img\deep/c are decoded, and img/b is prompted for
// and passed.
const std::string packALines = atlasPacketLine("Pack_A") + decodedLines("img/a", 2, 2, "RGBA32") +
                               unlistedLines("img/b", 77) + decodedLines("img\\deep/c", 3, 1, "RGB24");
const std::string packBLines = atlasPacketLine("Pack_B") + decodedLines("ui/u", 2, 2, "RGBA32");

// Reduces a filesBelow map to its names, for comparing which files exist.
std::set<std::string> namesOf(const std::map<std::string, std::string>& tree) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : tree) {
        names.insert(name);
    }
    return names;
}

// folder is declared first so that in and indexPath can be built from its path.
class Options : public testing::Test {
protected:
    TempFolder folder;
    fs::path in = folder.path() / "in";
    fs::path indexPath = in / "index.json";

    fs::path write(const std::string& name, const pw::Package& plan) {
        const fs::path path = in / name;
        e2e::writeInputs(path, plan, indexPath);
        return path;
    }

    // Input defaults to empty, so a prompt then reads end of file.
    BinaryRun run(std::vector<std::string> arguments, const std::string& input = "") {
        return runBinary(folder.path(), arguments, input);
    }

    // The transcript of a run of one package whose atlas stage prints `body`.
    std::string transcript(const fs::path& package, const std::string& body) const {
        // A whole successful run of one package: the head built from the package and index paths,
        // the atlas stage, then the two end lines.
        return e2e::transcriptHead(package, indexPath) + body + "Finish : OutPut Atlas Resource\nFinish!\n";
    }
};

// --- --all, --only, --keep-extracted -------------------------------------

struct SelectionCase {
    // Row name, used as the test name by the suite's name generator.
    const char* name;
    std::vector<std::string> options;
    std::string atlasStage;                   // the lines between the index file and the stage's end
    std::set<std::string> files;              // every file of the output folder
};

// The files of a run that writes the three decodable atlases as PNGs; img/b's unlisted code gives
// no PNG.
const std::set<std::string> decodedOutput = {"Information.json", "OutPut/img/a.png", "OutPut/img/deep/c.png",
                                             "OutPut/ui/u.png"};

// Takes names by value, so the shared set is copied before the extra names go in.
std::set<std::string> with(std::set<std::string> names, std::initializer_list<const char*> more) {
    names.insert(more.begin(), more.end());
    return names;
}

class SelectionOptions : public Options, public testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionOptions, PrintAndWriteExactlyWhatTheyChoose) {
    const fs::path package = write("pack.rsb", samplePlan());
    // Every row runs with --skip-unknown, so img/b never waits for an answer.
    std::vector<std::string> arguments = {package.string(), "-f", indexPath.string(), "--skip-unknown"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const BinaryRun result = run(arguments);
    EXPECT_EQ(result.out, transcript(package, GetParam().atlasStage));
    EXPECT_EQ(result.status, 0) << result.err;
    // Without -o, the output goes beside the package, into ~ followed by the package's file name.
    const auto tree = filesBelow(in / "~pack.rsb");
    EXPECT_EQ(namesOf(tree), GetParam().files);
    // Whatever is written has the bytes of the packet or the decoded image.
    const std::map<std::string, std::string> expectedBytes = {
        {"Temp/data/x.txt", "resource bytes"}, {"Temp/snd/s.txt", "sound"},
        {"Temp/snd/deep/t.txt", "deeper sound"}, {"Temp/img/a", std::string(rgbaPixels.begin(), rgbaPixels.end())},
        {"Temp/img/b", std::string(rgbaPixels.begin(), rgbaPixels.end())},
        {"Temp/img/deep/c", std::string(rgbPixels.begin(), rgbPixels.end())}};
    // Only the names listed above are compared by content.
    for (const auto& [name, bytes] : tree) {
        if (expectedBytes.contains(name)) {
            EXPECT_EQ(bytes, expectedBytes.at(name)) << name;
        }
    }
    // The decoded PNG must give back the original 2 x 2 RGBA pixels.
    if (tree.contains("OutPut/img/a.png")) {
        EXPECT_EQ(PngFile::read((in / "~pack.rsb/OutPut/img/a.png").string()).rgba, rgbaPixels);
    }
}

// Without options, only atlas packets are read, and their resource files and undecoded atlases
// stay in Temp. --all adds Sounds, and --keep-extracted also keeps decoded atlases in Temp. --only
// can select a resource of an atlas packet, which still prints the packet line; it prints nothing
// when no file matches and needs --all to reach Sounds. ** matches across folders, and backslashes
// in a pattern match slashes in a path.
INSTANTIATE_TEST_SUITE_P(
    Rows, SelectionOptions,
    testing::Values(
        SelectionCase {"NoOption", {}, packALines + packBLines,
                       with(decodedOutput, {"Temp/data/x.txt", "Temp/img/b"})},
        SelectionCase {"All", {"--all"}, packALines + plainPacketLine("Sounds") + packBLines,
                       with(decodedOutput, {"Temp/data/x.txt", "Temp/img/b", "Temp/snd/s.txt", "Temp/snd/deep/t.txt"})},
        SelectionCase {"KeepExtracted", {"--keep-extracted"}, packALines + packBLines,
                       with(decodedOutput, {"Temp/data/x.txt", "Temp/img/a", "Temp/img/b", "Temp/img/deep/c",
                                            "Temp/ui/u"})},
        SelectionCase {"OnlyOneAtlas", {"--only", "img/a"},
                       atlasPacketLine("Pack_A") + decodedLines("img/a", 2, 2, "RGBA32"),
                       {"Information.json", "OutPut/img/a.png"}},
        SelectionCase {"OnlyAResourceOfAnAtlasPacket", {"--only", "data/*"}, atlasPacketLine("Pack_A"),
                       {"Information.json", "Temp/data/x.txt"}},
        SelectionCase {"OnlyTwoPatternsAcrossPackets", {"--only", "**/u", "--only", "img/deep/*"},
                       atlasPacketLine("Pack_A") + decodedLines("img\\deep/c", 3, 1, "RGB24") + packBLines,
                       {"Information.json", "OutPut/img/deep/c.png", "OutPut/ui/u.png"}},
        SelectionCase {"OnlyBackslashPatternMatchesSlashPath", {"--only", "img\\deep\\c"},
                       atlasPacketLine("Pack_A") + decodedLines("img\\deep/c", 3, 1, "RGB24"),
                       {"Information.json", "OutPut/img/deep/c.png"}},
        SelectionCase {"OnlyNothingMatches", {"--only", "nothing/*"}, "", {"Information.json"}},
        SelectionCase {"OnlyNeedsAllForPlainPackets", {"--only", "snd/**"}, "", {"Information.json"}},
        SelectionCase {"AllOnly", {"--all", "--only", "snd/deep/**"}, plainPacketLine("Sounds"),
                       {"Information.json", "Temp/snd/deep/t.txt"}},
        SelectionCase {"AllOnlyKeepExtracted", {"--all", "--only", "*/a", "--only", "snd/*", "--keep-extracted"},
                       atlasPacketLine("Pack_A") + decodedLines("img/a", 2, 2, "RGBA32") + plainPacketLine("Sounds"),
                       {"Information.json", "OutPut/img/a.png", "Temp/img/a", "Temp/snd/s.txt"}}),
    [](const testing::TestParamInfo<SelectionCase>& row) { return row.param.name; });

TEST_F(Options, SeveralJobsGiveTheSameConsoleAndFilesAsOne) {
    pw::Package plan = samplePlan();
    // Six more RGB24 atlases in Pack_A and six more text files in Sounds give three jobs enough
    // work to interleave.
    for (int copy = 0; copy < 6; ++copy) {
        // atlasIndex 2 reuses the 3 x 1 RGB24 texture entry.
        plan.subGroups[0].files.push_back(atlasFile("img/more" + std::to_string(copy), 2, rgbPixels));
        plan.subGroups[1].files.push_back({.path = "snd/more" + std::to_string(copy), .data = textBytes("x")});
    }
    const fs::path package = write("pack.rsb", plan);
    // Two option sets: a selection across both kinds of packet, and everything kept.
    for (const std::vector<std::string>& options :
         {std::vector<std::string> {"--all", "--only", "img/more*", "--only", "snd/**", "--only", "ui/*"},
          std::vector<std::string> {"--all", "--keep-extracted"}}) {
        std::vector<std::string> one = {package.string(), "-f", indexPath.string(), "--skip-unknown", "-j", "1",
                                        "-o", (in / "one").string()};
        std::vector<std::string> three = {package.string(), "-f", indexPath.string(), "--skip-unknown", "--jobs", "3",
                                          "-o", (in / "three").string()};
        one.insert(one.end(), options.begin(), options.end());
        three.insert(three.end(), options.begin(), options.end());
        const BinaryRun first = run(one);
        const BinaryRun second = run(three);
        EXPECT_EQ(first.status, 0) << first.out;
        // Confirms that Sounds was unpacked, so the comparison also covers a packet without
        // atlases.
        EXPECT_NE(first.out.find(plainPacketLine("Sounds")), std::string::npos) << first.out;
        // Console text, status and every file's bytes must match between one job and three.
        EXPECT_EQ(second.out, first.out);
        EXPECT_EQ(second.status, first.status);
        EXPECT_EQ(filesBelow(in / "three"), filesBelow(in / "one"));
        // Both folders are removed so that the next option set starts from nothing.
        fs::remove_all(in / "one");
        fs::remove_all(in / "three");
    }
}

struct PromptCase {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    std::string atlasStage; // empty: the run ends at the prompt
};

class PromptWithOptions : public Options, public testing::WithParamInterface<PromptCase> {};

// No --skip-unknown here, so a selected unlisted atlas waits for an answer on standard input.
TEST_P(PromptWithOptions, AsksOnlyForSelectedAtlases) {
    const fs::path package = write("pack.rsb", samplePlan());
    std::vector<std::string> arguments = {package.string(), "-f", indexPath.string()};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const BinaryRun result = run(arguments, GetParam().input);
    if (!GetParam().atlasStage.empty()) {
        EXPECT_EQ(result.out, transcript(package, GetParam().atlasStage));
        EXPECT_EQ(result.status, 0);
    } else {
        // A run ended by answer 0 prints the transcript up to img/b's prompt, drops everything
        // from "Finish : OutPut" on, adds "Now Exit" and exits with 1.
        const std::string full = transcript(package, atlasPacketLine("Pack_A") + unlistedLines("img/b", 77));
        EXPECT_EQ(result.out, full.substr(0, full.find("Finish : OutPut")) + "Now Exit\n");
        EXPECT_EQ(result.status, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PromptWithOptions,
    testing::Values(
        PromptCase {"SkippedAtlasIsNotAsked", {"--only", "img/a", "--all"}, "",
                    atlasPacketLine("Pack_A") + decodedLines("img/a", 2, 2, "RGBA32")},
        PromptCase {"AnswerOneGoesOn", {"--only", "img/*", "--all", "--keep-extracted", "-j", "3"}, "1\n",
                    atlasPacketLine("Pack_A") + decodedLines("img/a", 2, 2, "RGBA32") + unlistedLines("img/b", 77)},
        PromptCase {"AnswerZeroEnds", {"--only", "img/b", "--all", "-j", "3"}, "0\n", ""}),
    [](const testing::TestParamInfo<PromptCase>& row) { return row.param.name; });

struct DamageCase {
    const char* name;
    // Changes the plan before it is written, damaging one part of the package.
    std::function<void(pw::Package&)> damage;
    std::vector<std::string> options;
    // Text that must appear after the format-error heading.
    const char* reasonPart;
};

class DamagedWithOptions : public Options, public testing::WithParamInterface<DamageCase> {};

// Each row's damage must be found whatever the options, reported as a format error naming
// reasonPart. It must also leave nothing in the input folder besides the package, the index file
// and ~pack.rsb.
TEST_P(DamagedWithOptions, EndAsFormatErrorsWithinTheOutputFolder) {
    pw::Package plan = samplePlan();
    GetParam().damage(plan);
    const fs::path package = write("pack.rsb", plan);
    std::vector<std::string> arguments = {package.string(), "-f", indexPath.string(), "--skip-unknown"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const BinaryRun result = run(arguments);
    // reasonPart is searched from the heading on, so it must be part of the error text.
    const std::size_t at = result.out.find("ResourcePackage : Format Error\n\t");
    ASSERT_NE(at, std::string::npos) << result.out;
    EXPECT_NE(result.out.find(GetParam().reasonPart, at), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("\nNow Exit\n")) << result.out;
    EXPECT_EQ(result.status, 1);
    for (const auto& entry : fs::directory_iterator(in)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "pack.rsb" || name == "index.json" || name == "~pack.rsb") << name;
    }
}

// Offset 1000 lies beyond the Sounds block, in the packet that only --all reads.
void sendSoundOutsideItsBlock(pw::Package& plan) { plan.subGroups[1].files[0].offset = 1000; }
// Forty 0x55 bytes replace Pack_A's atlas block.
void breakPackAZlibStream(pw::Package& plan) { plan.subGroups[0].overrides.atlasBlock = std::vector<std::uint8_t>(40, 0x55); }

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedWithOptions,
    testing::Values(
        DamageCase {"PlainPacketWithAll", sendSoundOutsideItsBlock, {"--all"}, "subgroup 1 (Sounds)"},
        DamageCase {"PlainPacketWithAllAndJobs", sendSoundOutsideItsBlock, {"--all", "-j", "3"}, "subgroup 1 (Sounds)"},
        DamageCase {"AtlasPacketWithOnly", breakPackAZlibStream, {"--only", "img/a"}, "Pack_A"},
        DamageCase {"AtlasPacketWithEverything", breakPackAZlibStream,
                    {"--all", "--only", "**", "--keep-extracted", "-j", "3"}, "Pack_A"},
        DamageCase {"TextureBeyondTheListWithOnly",
                    [](pw::Package& plan) { plan.subGroups[0].files[2].atlasIndex = 40; }, {"--only", "ui/*"},
                    "texture"},
        DamageCase {"PathOutOfTheFolderWithAllOnly",
                    [](pw::Package& plan) { plan.subGroups[1].files[1].path = "../../escaped.txt"; },
                    {"--all", "--only", "snd/s.txt"}, ".."}),
    [](const testing::TestParamInfo<DamageCase>& row) { return row.param.name; });

// Without --all, the damaged Sounds packet is never read, so the console equals an undamaged
// run's.
TEST_F(Options, APacketWithoutAtlasesIsReadOnlyWithAll) {
    pw::Package plan = samplePlan();
    sendSoundOutsideItsBlock(plan);
    const fs::path package = write("pack.rsb", plan);
    const BinaryRun result = run({package.string(), "-f", indexPath.string(), "--skip-unknown"});
    EXPECT_EQ(result.out, transcript(package, packALines + packBLines));
    EXPECT_EQ(result.status, 0);
}

// --- --list ---------------------------------------------------------------

const std::vector<std::string> listLines = {
    "Pack_A\tdata/x.txt\t14\tyes\t\t\t\t",       "Pack_A\timg/a\t16\tyes\t2\t2\t0\t",
    "Pack_A\timg/b\t16\tyes\t2\t2\t77\t",         "Pack_A\timg\\\\deep/c\t9\tyes\t3\t1\t2\t",
    "Sounds\tsnd/s.txt\t5\tno\t\t\t\t",            "Sounds\tsnd/deep/t.txt\t12\tno\t\t\t\t",
    "Pack_B\tui/u\t16\tno\t2\t2\t0\t"};

// Ends each line, the last included, with a newline, as the listing prints it.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// --list ignores -o and the unpacking options: the console is just the listing, and no file
// appears or changes.
TEST_F(Options, ListPrintsOnlyTheLinesAndWritesNothing) {
    const fs::path package = write("pack.rsb", samplePlan());
    const auto before = filesBelow(folder.path());
    const BinaryRun result = run({"--list", package.string(), "-o", (in / "out").string(), "--all",
                                  "--keep-extracted", "--skip-unknown", "--jobs", "3"});
    // Each listing line gives the subgroup, path and byte count, then a yes/no column that is yes
    // only in Pack_A (compressionFlags 3). Atlases add width, height and format code, then a
    // format name, empty without -f. For example, img\deep/c is 9 bytes (3 x 1 x 3), and its
    // backslash is doubled.
    EXPECT_EQ(result.out, joined(listLines));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(filesBelow(folder.path()), before) << "no output folder, no Information.json";
}

TEST_F(Options, ListWithIndexNamesFormatsAndWithOnlyFiltersLines) {
    const fs::path package = write("pack.rsb", samplePlan());
    const BinaryRun named = run({package.string(), "--list", "-f", indexPath.string()});
    std::vector<std::string> withNames = listLines;
    // With -f, the name column is filled for codes the index file lists; img/b's 77 stays empty.
    withNames[1] += "RGBA32";
    withNames[3] += "RGB24";
    withNames[6] += "RGBA32";
    EXPECT_EQ(named.out, joined(withNames));
    EXPECT_EQ(named.status, 0) << named.err;

    const BinaryRun only = run({package.string(), "--list", "--only", "**/*.txt", "--only", "ui/?"});
    EXPECT_EQ(only.out, joined({listLines[0], listLines[4], listLines[5], listLines[6]}));
    EXPECT_EQ(only.status, 0) << only.err;
}

TEST_F(Options, ListEscapesNamesThatWouldBreakTheColumns) {
    pw::Package plan = samplePlan();
    // A tab in a subgroup name, and a tab and a backslash in a path, would break the tab-separated
    // columns.
    plan.subGroups[1].name = "Sou\tnds";
    plan.subGroups[1].files[0].path = "snd/a\tb\\c";
    const fs::path package = write("pack.rsb", plan);
    const BinaryRun result = run({package.string(), "--list", "--only", "snd/*/c"});
    EXPECT_EQ(result.out, "Sou\\tnds\tsnd/a\\tb\\\\c\t5\tno\t\t\t\t\n") << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(Options, ListOfADamagedOrMissingPackageGoesToTheErrorStreamAndTheNextIsListed) {
    pw::Package damaged = samplePlan();
    damaged.subGroups[1].files[0].offset = 1000; // outside its block, in a packet without atlases
    const fs::path bad = write("bad.rsb", damaged);
    const fs::path good = write("good.rsb", samplePlan());
    const fs::path missing = in / "missing.rsb";
    const auto before = filesBelow(folder.path());
    // Damaged, missing and good packages in turn: each failure goes to standard error, and the
    // next package is still listed.
    const BinaryRun result = run({"--list", bad.string(), missing.string(), good.string()});
    EXPECT_EQ(result.out, joined(listLines)) << "a damaged package lists nothing, the next everything";
    const std::string badEnd = "InPut : " + bad.string() + "\nResourcePackage : Format Error\n\tsubgroup 1 (Sounds)";
    // The listing reads the Sounds packet although it holds no atlases, so its damage is reported
    // and nothing of that package is listed.
    EXPECT_TRUE(result.err.starts_with(badEnd)) << result.err;
    EXPECT_TRUE(result.err.ends_with("\nNow Exit\nInPut : " + missing.string() + "\nFile Is Not Exist \nNow Exit\n"))
        << result.err;
    // Any failed package makes the status 1.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(filesBelow(folder.path()), before);
}

TEST_F(Options, ListWithAnUnreadableIndexListsNothing) {
    const fs::path package = write("pack.rsb", samplePlan());
    // An index file that cannot be read ends the run before anything is listed.
    const BinaryRun result = run({"--list", package.string(), "-f", (in / "none.json").string()});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "TextureFormat Index Information File : Not Exist\nNow Exit\n");
    EXPECT_EQ(result.status, 1);
}

// As cat and ls do: output that cannot be written is an error, said on
// standard error, with status 1: the listing, and an unpacking run's
// messages (whose files are written all the same).
TEST_F(Options, OutputToAFullDiskFailsWithAMessage) {
    // Skipped where /dev/full, whose writes fail for lack of space, does not exist.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    const fs::path package = write("pack.rsb", samplePlan());
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Each case names what could not be written: the usage, the version, the listing or an
    // unpacking run's messages.
    const Case cases[] = {
        {"--help", "resunpack: cannot write the usage: No space left on device\n"},
        {"--version", "resunpack: cannot write the version: No space left on device\n"},
        {"--list " + shellQuoted(package.string()), "resunpack: cannot write the listing: No space left on device\n"},
        {shellQuoted(package.string()) + " -f " + shellQuoted(indexPath.string()) + " --skip-unknown",
         "resunpack: cannot write the messages: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const fs::path err = in / "err.txt";
        // The shell sends standard output to /dev/full and standard error to err.txt, with
        // standard input from /dev/null.
        const std::string command =
            shellQuoted(RESUNPACK_BINARY) + " " + c.arguments + " </dev/null >/dev/full 2>" + shellQuoted(err.string());
        // std::system returns a wait status, so WIFEXITED and WEXITSTATUS decode it.
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(raw), 1) << c.arguments;
        EXPECT_EQ(readFileText(err), c.message) << c.arguments;
    }
    // The last case, an unpacking run, still wrote its files.
    EXPECT_EQ(PngFile::read((in / "~pack.rsb/OutPut/img/a.png").string()).rgba, rgbaPixels);
}

// Runs the tool in `folder` with standard output into `out` (when empty, the
// write end of a pipe whose read end is closed) and standard error into
// `err`, the signals SIGPIPE and SIGXFSZ at their default action, whatever
// the test runner set, and the file-size limit at `fileSizeLimit` bytes; the
// exit status, or 128 + the signal that ended it.
int runChild(const fs::path& folder, const std::vector<std::string>& arguments, const fs::path& out,
             const fs::path& err, rlim_t fileSizeLimit = RLIM_INFINITY) {
    // The read end is closed at once, so writes into the write end meet a pipe with no reader.
    int ends[2];
    if (::pipe(ends) != 0) {
        return -1;
    }
    ::close(ends[0]);
    // When out is given, the write end is replaced by that file, opened for writing and truncated.
    if (!out.empty()) {
        ::close(ends[1]);
        ends[1] = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (ends[1] < 0) {
            return -1;
        }
    }
    std::vector<std::string> line = {RESUNPACK_BINARY};
    line.insert(line.end(), arguments.begin(), arguments.end());
    // argv points into the strings of line, which outlive the fork and the execv.
    std::vector<char*> argv;
    for (std::string& argument : line) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // In the child, any setup failure exits 126 and a failed execv exits 127. SIGPIPE and SIGXFSZ
    // are reset to default because an ignored signal stays ignored across execv.
    if (child == 0) {
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nothing = ::open("/dev/null", O_RDONLY);
        // Soft and hard limits are equal, so writing past fileSizeLimit bytes cannot be undone by
        // raising the soft limit.
        const rlimit limit {fileSizeLimit, fileSizeLimit};
        if (errFile < 0 || nothing < 0 || ::dup2(ends[1], 1) < 0 || ::dup2(errFile, 2) < 0 ||
            ::dup2(nothing, 0) < 0 || ::chdir(folder.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(126);
        }
        (void)::signal(SIGPIPE, SIG_DFL);
        (void)::signal(SIGXFSZ, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    int raw = 0;
    // A failed fork or wait gives -1, which no test expects.
    if (child < 0 || ::waitpid(child, &raw, 0) != child) {
        return -1;
    }
    // A death by signal maps above 128; for example, SIGPIPE, 13 on Linux, gives 141.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A run whose messages go to a pipe no one reads any more writes all its
// files and ends with status 1, saying why on standard error, rather than
// being ended by the signal part-way.
TEST_F(Options, MessagesIntoAClosedPipeFailTheRunButNotItsFiles) {
    const fs::path package = write("pack.rsb", samplePlan());
    const fs::path err = folder.path() / "err.txt";
    // runChild changes into in, so the relative names reach the package and the index; the empty
    // out path sends messages into the closed pipe.
    EXPECT_EQ(runChild(in, {"pack.rsb", "-f", "index.json", "--skip-unknown"}, {}, err), 1);
    EXPECT_EQ(readFileText(err), "resunpack: cannot write the messages: Broken pipe\n");
    // The last atlas's PNG is still complete.
    EXPECT_EQ(PngFile::read((in / "~pack.rsb/OutPut/ui/u.png").string()).rgba, rgbaPixels);
}

// --list, --help and --version into a pipe no one reads any more end quietly
// by SIGPIPE, as other filters do (README: "while `--list`, `--help` and
// `--version` end quietly by SIGPIPE").
TEST_F(Options, ListingHelpAndVersionIntoAClosedPipeEndQuietlyBySigpipe) {
    write("pack.rsb", samplePlan());
    const fs::path err = folder.path() / "err.txt";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string> {"--list", "pack.rsb"}, std::vector<std::string> {"--help"},
          std::vector<std::string> {"--version"}}) {
        // Ended by SIGPIPE, with nothing written to standard error.
        EXPECT_EQ(runChild(in, arguments, {}, err), 128 + SIGPIPE) << arguments[0];
        EXPECT_EQ(readFileText(err), "") << arguments[0];
    }
}

// A file that would pass the file-size limit is a file that cannot be
// written: said on the console, status 1, nothing half written left.
TEST_F(Options, AFileSizeLimitFailsTheWriteNotTheProcess) {
    pw::Package plan;
    pw::SubGroup pack {.name = "Big", .compressionFlags = 1};
    // 256 * 256 * 4 = 262144 bytes of pixels, far above the limit below once written as PNG.
    pack.files = {atlasFile("img/noise", 0, std::vector<std::uint8_t>(256U * 256U * 4U))};
    std::mt19937 random(7); // noise: its PNG is about as large as its pixels
    for (std::uint8_t& byte : pack.files[0].data) {
        byte = static_cast<std::uint8_t>(random());
    }
    plan.subGroups = {pack};
    plan.textures = {{.width = 256, .height = 256, .format = 0}};
    plan.groups = {{.name = "G", .slots = {{0, 1, 0}}}};
    write("big.rsb", plan);
    const fs::path out = folder.path() / "out.txt";
    const fs::path err = folder.path() / "err.txt";
    // 64U << 10U = 65536 bytes is the file-size limit; status 1 shows the write failed without
    // SIGXFSZ ending the process.
    EXPECT_EQ(runChild(in, {"big.rsb", "-f", "index.json"}, out, err, 64U << 10U), 1) << readFileText(out);
    EXPECT_NE(readFileText(out).find(" : File too large\n"), std::string::npos) << readFileText(out);
    // No file named with .resunpack-partial may remain anywhere in the output.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(in / "~big.rsb")) {
        EXPECT_EQ(entry.path().filename().string().find(".resunpack-partial"), std::string::npos) << entry.path();
    }
    EXPECT_FALSE(fs::exists(in / "~big.rsb/OutPut/img/noise.png"));
}

// --- several packages ------------------------------------------------------

pw::Package otherPlan() {
    // One packet with a single 2 x 2 RGBA32 atlas, used as a second package in several tests.
    pw::Package plan;
    pw::SubGroup pack {.name = "Other", .compressionFlags = 1};
    pack.files = {atlasFile("o/x", 0, rgbaPixels)};
    plan.subGroups = {pack};
    plan.textures = {{.width = 2, .height = 2, .format = 0}};
    plan.groups = {{.name = "G", .slots = {{0, 1, 0}}}};
    return plan;
}

const std::string otherLines = atlasPacketLine("Other") + decodedLines("o/x", 2, 2, "RGBA32");

TEST_F(Options, SeveralPackagesRunInTurnAsEachAlone) {
    const fs::path a = write("a.rsb", samplePlan());
    const fs::path b = write("b.obb", otherPlan());
    fs::create_directories(in / "sub");
    // A copy of b.obb under sub with a doubled extension; its output must go beside it, named
    // ~c.rsb.smf.
    const fs::path c = in / "sub" / "c.rsb.smf";
    fs::copy_file(b, c);
    const BinaryRun result = run({a.string(), b.string(), c.string(), "-f", indexPath.string(), "--skip-unknown"});
    // The console is the three single-package transcripts back to back.
    EXPECT_EQ(result.out, transcript(a, packALines + packBLines) + transcript(b, otherLines) +
                              transcript(c, otherLines));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(in / "~a.rsb/OutPut/ui/u.png"));
    EXPECT_TRUE(fs::is_regular_file(in / "~b.obb/OutPut/o/x.png"));
    EXPECT_EQ(readFileText(in / "sub/~c.rsb.smf/OutPut/o/x.png"), readFileText(in / "~b.obb/OutPut/o/x.png"))
        << "each beside its own package";
    EXPECT_FALSE(fs::exists(in / "~c.rsb.smf"));
}

TEST_F(Options, SeveralPackagesWithAnOutputFolderGoIntoItsTildeFolders) {
    const fs::path a = write("a.rsb", samplePlan());
    const fs::path b = write("b.obb", otherPlan());
    const fs::path out = folder.path() / "out";
    const BinaryRun result =
        run({a.string(), b.string(), "-f", indexPath.string(), "--skip-unknown", "-o", out.string() + "/"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(fs::is_regular_file(out / "~a.rsb/Information.json"));
    EXPECT_TRUE(fs::is_regular_file(out / "~b.obb/OutPut/o/x.png"));
    EXPECT_FALSE(fs::exists(in / "~a.rsb"));
    // With several packages, no Information.json lies directly under out.
    EXPECT_FALSE(fs::exists(out / "Information.json"));
}

TEST_F(Options, APackageThatEndsEarlyDoesNotStopTheOthers) {
    pw::Package damaged = otherPlan();
    // Offset 1000 puts the atlas outside its block, a format error at packet Other.
    damaged.subGroups[0].files[0].offset = 1000;
    const fs::path bad = write("bad.rsb", damaged);
    const fs::path missing = in / "missing.rsb";
    const fs::path b = write("b.obb", otherPlan());
    const BinaryRun result = run({bad.string(), missing.string(), b.string(), "-f", indexPath.string()});
    // The bad run prints as a normal transcript up to the packet line, then the format error takes
    // the place of the rest.
    const std::string badRun = transcript(bad, atlasPacketLine("Other"));
    const std::size_t badEnd = badRun.find("Finish : OutPut");
    const std::size_t formatError = result.out.find("ResourcePackage : Format Error\n\tsubgroup 0 (Other)");
    ASSERT_NE(formatError, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(0, formatError), badRun.substr(0, badEnd));
    // After bad's "Now Exit" come the banner with the missing path, its not-exist lines and "Now
    // Exit", then b's whole transcript.
    const std::string rest = banner + missing.string() + "\nInPut : " + missing.string() +
                             "\nFile Is Not Exist \nNow Exit\n" + transcript(b, otherLines);
    EXPECT_TRUE(result.out.ends_with("\nNow Exit\n" + rest)) << result.out;
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(fs::is_regular_file(in / "~b.obb/OutPut/o/x.png"));
}

TEST_F(Options, AnswerZeroAtThePromptEndsTheWholeCommand) {
    const fs::path a = write("a.rsb", samplePlan());
    const fs::path b = write("b.obb", otherPlan());
    // Answer 0 at img/b, even with three jobs, ends the whole command before b.obb.
    const BinaryRun result = run({a.string(), b.string(), "-f", indexPath.string(), "--jobs", "3"}, "0\n");
    const std::string aRun = transcript(a, atlasPacketLine("Pack_A") + decodedLines("img/a", 2, 2, "RGBA32") +
                                               unlistedLines("img/b", 77));
    EXPECT_EQ(result.out, aRun.substr(0, aRun.find("Finish : OutPut")) + "Now Exit\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(in / "~b.obb")) << "the next package is not started";
}

// Packages dropped on the program at once come without -f: the index file
// the user names for the first serves every one after it.
TEST_F(Options, SeveralPackagesWithoutAnIndexFileAskForItOnce) {
    const fs::path a = write("a.obb", otherPlan());
    const fs::path b = write("b.obb", otherPlan());
    const fs::path missing = in / "missing.rsb";
    // Standard input gives the index path once: the missing package fails before asking, a.obb
    // asks, and b.obb reuses the answer.
    const BinaryRun result = run({missing.string(), a.string(), b.string()}, indexPath.string() + "\n");
    const std::string choice = "Please Choose TextureFormat Index Information File\n";
    std::string asked = transcript(a, otherLines);
    // Only a's transcript gets the "Path : " prompt text after the choice line; b's has none.
    asked.insert(asked.find(choice) + choice.size(), "Path : ");
    EXPECT_EQ(result.out, banner + missing.string() + "\nInPut : " + missing.string() +
                              "\nFile Is Not Exist \nNow Exit\n" + asked + transcript(b, otherLines));
    EXPECT_EQ(result.status, 1) << "the missing package";
    EXPECT_TRUE(fs::is_regular_file(in / "~b.obb/OutPut/o/x.png"));
}

TEST_F(Options, AnswerOneAtThePromptGoesOnToTheNextPackage) {
    const fs::path a = write("a.rsb", samplePlan());
    const fs::path b = write("b.obb", otherPlan());
    // Answer 1 at img/b lets both packages run to their end, with status 0.
    const BinaryRun result = run({a.string(), b.string(), "-f", indexPath.string()}, "1\n");
    EXPECT_EQ(result.out, transcript(a, packALines + packBLines) + transcript(b, otherLines));
    EXPECT_EQ(result.status, 0);
}

} // namespace
