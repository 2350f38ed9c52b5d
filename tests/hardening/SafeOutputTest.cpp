// The output folder's promises, through the real binary: whatever the folder
// holds before the run (links pointing outside, dangling links, FIFOs, a link
// to a device), nothing outside it changes and the run ends with a message;
// an interrupted run leaves only complete files; a run short of memory ends
// with a message, not a signal; a terminal never receives a name's control
// bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "IsolatedRun.h"
#include "BulkyPackage.h"
#include "SpawnedRun.h"
#include "support/PngFile.h"
#include "packagewriter/writePackage.h"
#include "support/FolderTree.h"
#include "support/Noise.h"
#include "support/RunBinary.h"

namespace fs = std::filesystem;
namespace pw = packagewriter;

namespace {

// A fresh work folder: the package, the index file, the output folder "out"
// and a folder "outside" that links may point at.
class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "resunpack-safe-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        root_ = pattern;
        fs::create_directories(root_ / "outside");
        std::ofstream(root_ / "index.json", std::ios::binary) << sampleIndexText;
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }
    fs::path out() const { return root_ / "out"; }
    fs::path outside() const { return root_ / "outside"; }

    SpawnSettings settings(const std::string& package) const {
        SpawnSettings settings;
        settings.folder = root_;
        settings.arguments = {package, "-f", "index.json", "-o", "out", "--skip-unknown", "--jobs", "2"};
        return settings;
    }

private:
    fs::path root_;
};

// --- Things in the way ---------------------------------------------------------

// One packet: a resource file, an atlas, and an atlas sharing its name with
// a resource file (so its copy in "Temp" is always written).
pw::Package smallPlan() {
    pw::Package plan;
    plan.groups = {pw::Group{"G", {pw::Slot{0, 1, 0}}, {}}};
    pw::SubGroup sub;
    sub.name = "S";
    sub.files = {pw::PacketFile{"res/R.txt", pw::resourceFile, {'r', 'e', 's'}, 0, 0, 0, {}, {}},
                 pw::PacketFile{"Img/A.ptx", pw::atlasFile, noise(64, 1), 0, 4, 4, {}, {}},
                 pw::PacketFile{"Img/S.ptx", pw::atlasFile, noise(64, 2), 1, 4, 4, {}, {}},
                 pw::PacketFile{"Img/S.ptx", pw::resourceFile, noise(64, 3), 0, 0, 0, {}, {}}};
    plan.subGroups = {sub};
    plan.textures = {pw::Texture{4, 4, 0, 0, 0, 0}, pw::Texture{4, 4, 0, 0, 0, 0}};
    return plan;
}

struct InTheWayCase {
    const char* name;
    std::function<void(const fs::path& out, const fs::path& outside)> prepare;
    std::string message;
};

class ThingInTheWay : public testing::TestWithParam<InTheWayCase> {};

TEST_P(ThingInTheWay, EndsTheRunNamingItAndChangesNothingOutside) {
    WorkFolder work;
    writeBytes(work.root() / "p.rsb", pw::writePackage(smallPlan()).bytes);
    std::ofstream(work.outside() / "victim") << "precious";
    fs::create_directories(work.outside() / "Img");
    std::ofstream(work.outside() / "Img" / "A.ptx") << "keep me";
    fs::create_directories(work.out());
    GetParam().prepare(work.out(), work.outside());
    const auto before = folderSnapshot(work.root(), work.out());

    const SpawnedRun run = spawnBinary(work.settings("p.rsb"));
    ASSERT_FALSE(run.timedOut) << "the run hung:\n" << run.out;
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.out;
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(GetParam().message + "\nNow Exit\n"), std::string::npos) << run.out;
    EXPECT_EQ(folderSnapshot(work.root(), work.out()), before);
    EXPECT_FALSE(hasTemporaryLeftover(work.root()));
}

void linkTo(const fs::path& target, const fs::path& link) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ThingInTheWay,
    testing::Values(
        InTheWayCase {"TempIsALink", [](const fs::path& out, const fs::path& outside) { linkTo(outside, out / "Temp"); },
                      "Cannot Write File : Temp : a symbolic link stands where a folder is needed"},
        InTheWayCase {"OutPutIsALink",
                      [](const fs::path& out, const fs::path& outside) { linkTo(outside, out / "OutPut"); },
                      "Cannot Write File : OutPut : a symbolic link stands where a folder is needed"},
        InTheWayCase {"FolderInsideTempIsALink",
                      [](const fs::path& out, const fs::path& outside) { linkTo(outside / "Img", out / "Temp/Img"); },
                      "Cannot Write File : Temp/Img : a symbolic link stands where a folder is needed"},
        InTheWayCase {"TempFileIsALink",
                      [](const fs::path& out, const fs::path& outside) {
                          linkTo(outside / "victim", out / "Temp/res/R.txt");
                      },
                      "Cannot Write File : Temp/res/R.txt : a symbolic link stands where a file is needed"},
        InTheWayCase {"PngIsALink",
                      [](const fs::path& out, const fs::path& outside) {
                          linkTo(outside / "victim", out / "OutPut/Img/A.ptx.png");
                      },
                      "Cannot Write File : OutPut/Img/A.ptx.png : a symbolic link stands where a file is needed"},
        InTheWayCase {"PngIsADanglingLink",
                      [](const fs::path& out, const fs::path& outside) {
                          linkTo(outside / "not-yet", out / "OutPut/Img/A.ptx.png");
                      },
                      "Cannot Write File : OutPut/Img/A.ptx.png : a symbolic link stands where a file is needed"},
        InTheWayCase {"DescriptionIsALink",
                      [](const fs::path& out, const fs::path& outside) {
                          linkTo(outside / "victim", out / "Information.json");
                      },
                      "Cannot Write File : Information.json : a symbolic link stands where a file is needed"},
        InTheWayCase {"FifoAtATempFile",
                      [](const fs::path& out, const fs::path&) {
                          fs::create_directories(out / "Temp/res");
                          ASSERT_EQ(::mkfifo((out / "Temp/res/R.txt").c_str(), 0600), 0);
                      },
                      "Cannot Write File : Temp/res/R.txt : a FIFO stands where a file is needed"},
        InTheWayCase {"DeviceLinkAtASharedAtlasName",
                      [](const fs::path& out, const fs::path&) { linkTo("/dev/zero", out / "Temp/Img/S.ptx"); },
                      "Cannot Write File : Temp/Img/S.ptx : a symbolic link stands where a file is needed"}),
    [](const testing::TestParamInfo<InTheWayCase>& row) { return row.param.name; });

// --- The run's own input ------------------------------------------------------

// The package or the index file lies in the output folder where the run
// writes (under that name or another name of the same file): the run ends
// before replacing it, and the file keeps its bytes.
struct OwnInputCase {
    const char* name;
    std::string package;    // where the package lies, from the work folder
    std::string hardLink;   // another name of the package in the work folder, when not empty
    std::string index;      // where the index file lies
    bool indexTyped;        // the index file's path is answered at the prompt, not given with -f
    std::string message;
};

class OwnInput : public testing::TestWithParam<OwnInputCase> {};

TEST_P(OwnInput, IsNeverReplaced) {
    const OwnInputCase& c = GetParam();
    WorkFolder work;
    const std::vector<std::uint8_t> package = pw::writePackage(smallPlan()).bytes;
    fs::create_directories((work.root() / c.package).parent_path());
    writeBytes(work.root() / c.package, package);
    if (!c.hardLink.empty()) {
        fs::create_directories((work.root() / c.hardLink).parent_path());
        fs::create_hard_link(work.root() / c.package, work.root() / c.hardLink);
    }
    fs::create_directories((work.root() / c.index).parent_path());
    std::ofstream(work.root() / c.index, std::ios::binary) << sampleIndexText;

    std::vector<std::string> arguments = {c.package, "-o", "out", "--skip-unknown"};
    if (!c.indexTyped) {
        arguments.insert(arguments.end(), {"-f", c.index});
    }
    const BinaryRun run = runBinary(work.root(), arguments, c.indexTyped ? c.index + "\n" : "");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(c.message + "\nNow Exit\n"), std::string::npos) << run.out;
    std::ifstream in(work.root() / c.package, std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), package)
        << "the package was overwritten";
    EXPECT_EQ(readFileText(work.root() / c.index), sampleIndexText) << "the index file was overwritten";
    EXPECT_FALSE(hasTemporaryLeftover(work.root()));
}

INSTANTIATE_TEST_SUITE_P(
    Places, OwnInput,
    testing::Values(
        OwnInputCase {"PackageAtAnExtractedFile", "out/Temp/res/R.txt", "", "index.json", false,
                      "Cannot Write File : Temp/res/R.txt : it is the package being unpacked"},
        // The atlas's copy is left out when its decoding succeeds; its name is prepared all the same.
        OwnInputCase {"PackageAtAnAtlasCopy", "out/Temp/Img/A.ptx", "", "index.json", false,
                      "Cannot Write File : Temp/Img/A.ptx : it is the package being unpacked"},
        OwnInputCase {"PackageHardLinkedAtAPng", "p.rsb", "out/OutPut/Img/A.ptx.png", "index.json", false,
                      "Cannot Write File : OutPut/Img/A.ptx.png : it is the package being unpacked"},
        // Given with -f, the index file is known before the description is written.
        OwnInputCase {"IndexAtTheDescription", "p.rsb", "", "out/Information.json", false,
                      "Cannot Write File : Information.json : it is the index file being read"},
        OwnInputCase {"IndexGivenAtAnExtractedFile", "p.rsb", "", "out/Temp/res/R.txt", false,
                      "Cannot Write File : Temp/res/R.txt : it is the index file being read"},
        OwnInputCase {"IndexTypedAtAnExtractedFile", "p.rsb", "", "out/Temp/res/R.txt", true,
                      "Cannot Write File : Temp/res/R.txt : it is the index file being read"}),
    [](const testing::TestParamInfo<OwnInputCase>& row) { return row.param.name; });

// With several packages, each run's input includes the packages named
// before and after it: the package waiting its turn (or already unpacked)
// at a file of another package's output stays as it was.
struct OtherPackageCase {
    std::string name;
    std::vector<std::string> packages; // in command-line order; the copy lies at `copy`
    std::string copy;
};

class OtherPackage : public testing::TestWithParam<OtherPackageCase> {};

TEST_P(OtherPackage, OfTheCommandLineIsNeverReplaced) {
    const OtherPackageCase& c = GetParam();
    WorkFolder work;
    const std::vector<std::uint8_t> package = pw::writePackage(smallPlan()).bytes;
    for (const std::string& path : c.packages) {
        fs::create_directories((work.root() / path).parent_path());
        writeBytes(work.root() / path, package);
    }
    std::ofstream(work.root() / "index.json", std::ios::binary) << sampleIndexText;

    std::vector<std::string> arguments = c.packages;
    arguments.insert(arguments.end(), {"-o", "out", "-f", "index.json", "--skip-unknown"});
    const BinaryRun run = runBinary(work.root(), arguments, "");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Cannot Write File : Temp/res/R.txt : it is a package named on the command line\nNow Exit\n"),
              std::string::npos)
        << run.out;
    std::ifstream in(work.root() / c.copy, std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), package)
        << "the other package was overwritten";
    EXPECT_FALSE(hasTemporaryLeftover(work.root()));
}

INSTANTIATE_TEST_SUITE_P(
    Places, OtherPackage,
    testing::Values(OtherPackageCase {"LaterOneInTheFirstsOutput", {"p.rsb", "out/~p.rsb/Temp/res/R.txt"},
                                      "out/~p.rsb/Temp/res/R.txt"},
                    OtherPackageCase {"EarlierOneInTheSecondsOutput", {"out/~q.rsb/Temp/res/R.txt", "q.rsb"},
                                      "out/~q.rsb/Temp/res/R.txt"}),
    [](const testing::TestParamInfo<OtherPackageCase>& row) { return row.param.name; });

TEST(OutputFolderItself, MayBeALinkTheUserMade) {
    WorkFolder work;
    writeBytes(work.root() / "p.rsb", pw::writePackage(smallPlan()).bytes);
    fs::create_directory_symlink(work.outside(), work.out());
    const SpawnedRun run = spawnBinary(work.settings("p.rsb"));
    ASSERT_TRUE(run.exited) << run.out;
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::is_regular_file(work.outside() / "OutPut/Img/A.ptx.png"));
}

// --- Interrupted runs -------------------------------------------------------------

TEST(InterruptedRun, LeavesOnlyCompleteFilesAndEndsWithTheSignalsStatus) {
    WorkFolder work;
    const pw::Package plan = bulkyPlan();
    writeBytes(work.root() / "p.rsb", pw::writePackage(plan).bytes);
    std::map<std::string, std::string> packetFiles;
    for (const pw::SubGroup& sub : plan.subGroups) {
        for (const pw::PacketFile& file : sub.files) {
            packetFiles["Temp/" + file.path] = std::string(file.data.begin(), file.data.end());
        }
    }

    const SpawnedRun whole = spawnBinary(work.settings("p.rsb"));
    ASSERT_TRUE(whole.exited && whole.status == 0) << whole.out;
    const std::map<std::string, std::string> finished = filesBelow(work.out());
    const auto lines = static_cast<std::size_t>(std::count(whole.out.begin(), whole.out.end(), '\n'));

    // A run killed outright (SIGKILL, which the tool cannot catch) leaves
    // only complete files too. Where files are written nameless until whole,
    // it leaves no temporary file in a fresh output folder either (a kill
    // rarely falls inside a write here; the output folder's own tests show
    // that no name stands while a file is written).
    const int probe = ::open(work.root().c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    const bool namelessFiles = probe >= 0;
    if (probe >= 0) {
        ::close(probe);
    }

    std::mt19937 random(20261210);
    // SIGHUP too: the README promises the same end for it (status 129).
    constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
    for (int round = 0; round < 32; ++round) {
        fs::remove_all(work.out());
        SpawnSettings settings = work.settings("p.rsb");
        settings.signalNumber = signals[round % 4];
        settings.afterLines = std::uniform_int_distribution<std::size_t>(0, lines)(random);
        settings.afterMicroseconds = std::uniform_int_distribution<unsigned>(0, 30000)(random);
        const SpawnedRun run = spawnBinary(settings);
        const std::string context = "round " + std::to_string(round) + ", signal " +
                                    std::to_string(settings.signalNumber) + " after line " +
                                    std::to_string(settings.afterLines) + "\n" + run.out;
        ASSERT_FALSE(run.timedOut) << context;
        // A signal that comes after "Finish!" may still meet the process.
        const bool ranToTheEnd = run.out.find("\nFinish!\n") != std::string::npos;
        if (settings.signalNumber == SIGKILL) {
            EXPECT_TRUE(ranToTheEnd || (!run.exited && run.signal == SIGKILL)) << context;
        } else {
            ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << ", " << context;
            EXPECT_TRUE(ranToTheEnd || run.status == 128 + settings.signalNumber) << context;
        }
        if (settings.signalNumber == SIGKILL && namelessFiles) {
            // The one file a run that writes nameless files gives a name of
            // its own: the empty file by which it checks, before its first
            // file, that nameless files can be named in the output folder,
            // removed again at once. A kill in between leaves it, as the
            // README allows for a run killed outright; nothing else may be.
            std::error_code missing;
            for (const auto& entry : fs::directory_iterator(work.out(), missing)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with(".resunpack-partial-") && name.ends_with("-0") && entry.is_regular_file() &&
                    entry.file_size() == 0) {
                    fs::remove(entry.path());
                }
            }
        }
        if (settings.signalNumber != SIGKILL || namelessFiles) {
            EXPECT_FALSE(hasTemporaryLeftover(work.root())) << context;
        }
        for (const auto& [path, bytes] : filesBelow(work.out())) {
            EXPECT_EQ(leftoverFault(path, bytes, finished, packetFiles), "") << context;
            if (path.ends_with(".png")) {
                const PngFile png = PngFile::read((work.out() / path).string());
                EXPECT_TRUE(png.valid && !png.chunks.empty() && png.chunks.back() == "IEND") << path << ", " << context;
            }
        }
    }
}

// An output file system without nameless files, or one that makes them but
// cannot name them (both played by a preloaded library): every file is
// written under a temporary name instead, a run that replaces the files of an
// earlier one too, and the output is that of a run on a file system that has
// them. (A sanitizer's runtime must come first among preloaded libraries, and
// a static binary takes none, so those builds skip this.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(RESUNPACK_TEST_STATIC_BINARY)
TEST(NamelessFilesRefused, EveryFileIsWrittenUnderATemporaryNameInstead) {
    WorkFolder work;
    writeBytes(work.root() / "p.rsb", pw::writePackage(smallPlan()).bytes);
    SpawnSettings plain = work.settings("p.rsb");
    plain.arguments[4] = "expected";
    const SpawnedRun reference = spawnBinary(plain);
    ASSERT_TRUE(reference.exited && reference.status == 0) << reference.out;
    const std::map<std::string, std::string> expected = filesBelow(work.root() / "expected");
    ASSERT_TRUE(expected.contains("OutPut/Img/A.ptx.png"));

    for (const char* refusal : {"create", "name"}) {
        SCOPED_TRACE(refusal);
        fs::remove_all(work.out());
        const fs::path mark = work.root() / (std::string("refused-") + refusal);
        SpawnSettings settings = work.settings("p.rsb");
        settings.environment = {std::string("LD_PRELOAD=") + REFUSE_NAMELESS_FILES_LIBRARY,
                                std::string("RESUNPACK_TEST_REFUSE=") + refusal,
                                "RESUNPACK_TEST_REFUSED=" + mark.string()};
        // The second run finds every name taken by the first.
        for (int run = 0; run < 2; ++run) {
            const SpawnedRun refused = spawnBinary(settings);
            ASSERT_TRUE(refused.exited) << "ended by signal " << refused.signal << "\n" << refused.out;
            EXPECT_EQ(refused.status, 0) << refused.out;
            EXPECT_EQ(filesBelow(work.out()), expected);
            EXPECT_FALSE(hasTemporaryLeftover(work.root()));
        }
        EXPECT_TRUE(fs::exists(mark)) << "the run never met the refusal";
        fs::remove(mark);
    }
}

// An interruption that comes while the run finds its temporary name taken by
// an earlier run's leftover removes nothing of that leftover: later runs leave
// such files alone.
TEST(NamelessFilesRefused, AnInterruptionLeavesAnotherRunsLeftoverAlone) {
    WorkFolder work;
    writeBytes(work.root() / "p.rsb", pw::writePackage(smallPlan()).bytes);
    SpawnSettings settings = work.settings("p.rsb");
    settings.environment = {std::string("LD_PRELOAD=") + REFUSE_NAMELESS_FILES_LIBRARY, "RESUNPACK_TEST_REFUSE=taken"};
    const SpawnedRun run = spawnBinary(settings);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.out;
    EXPECT_EQ(run.status, 130) << run.out;
    std::vector<std::string> leftovers;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work.out())) {
        if (entry.path().filename().string().starts_with(".resunpack-partial-")) {
            leftovers.push_back(readFileText(entry.path()));
        }
    }
    EXPECT_EQ(leftovers, std::vector<std::string> {"leftover"});
}

// An interruption while a file is written under its temporary name removes
// that file: the run ends with 130 and leaves no ".resunpack-partial-" file.
// (Where files are written nameless, as on ext4 and tmpfs, a file in
// progress has no name to remove, so InterruptedRun cannot see this.)
TEST(NamelessFilesRefused, AnInterruptionRemovesTheFileBeingWritten) {
    WorkFolder work;
    writeBytes(work.root() / "p.rsb", pw::writePackage(smallPlan()).bytes);
    SpawnSettings settings = work.settings("p.rsb");
    settings.environment = {std::string("LD_PRELOAD=") + REFUSE_NAMELESS_FILES_LIBRARY,
                            "RESUNPACK_TEST_REFUSE=interrupted"};
    const SpawnedRun run = spawnBinary(settings);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.out;
    EXPECT_EQ(run.status, 130) << run.out;
    EXPECT_FALSE(hasTemporaryLeftover(work.root())) << "the file being written was left";
}
#endif

// --- A package cut short ---------------------------------------------------------

// A package that another program cuts short once the run has mapped it
// (played by a preloaded library): the run ends with one clean line and
// status 1, never by a signal. A listing run says it among its messages,
// after the package's "InPut" line, and its listing keeps what was listed
// before. (Sanitizer and static builds skip this, as the test above.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(RESUNPACK_TEST_STATIC_BINARY)
TEST(PackageCutShort, EndsTheRunWithOneLineAmongTheMessages) {
    WorkFolder work;
    const std::vector<std::uint8_t> bytes = pw::writePackage(smallPlan()).bytes;
    writeBytes(work.root() / "whole.rsb", bytes);
    // The run names the package by its full path.
    const std::string shown = (work.root() / "p.rsb").string();
    const std::string failure =
        "ResourcePackage : CanNot Read : " + shown + " : the file changed while it was read\nNow Exit\n";
    const BinaryRun wholeListing = runBinary(work.root(), {"--list", "whole.rsb"}, "");
    ASSERT_EQ(wholeListing.status, 0) << wholeListing.err;
    ASSERT_FALSE(wholeListing.out.empty());

    struct Case {
        std::vector<std::string> arguments;
        bool listing;
    };
    for (const Case& c : {Case {{"--list", "whole.rsb", "p.rsb"}, true},
                          Case {{"p.rsb", "-f", "index.json", "-o", "out", "--skip-unknown"}, false}}) {
        SCOPED_TRACE(c.arguments[0]);
        writeBytes(work.root() / "p.rsb", bytes);
        const std::string package = fs::canonical(work.root() / "p.rsb").string();
        ::setenv("RESUNPACK_TEST_SHRINK", package.c_str(), 1);
        ::setenv("LD_PRELOAD", SHRINK_MAPPED_FILE_LIBRARY, 1);
        const BinaryRun run = runBinary(work.root(), c.arguments, "");
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("RESUNPACK_TEST_SHRINK");
        ASSERT_EQ(fs::file_size(work.root() / "p.rsb"), 0U) << "the package was not cut short";
        EXPECT_FALSE(run.signaled);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        if (c.listing) {
            EXPECT_EQ(run.out, wholeListing.out);
            EXPECT_EQ(run.err, "InPut : " + shown + "\n" + failure);
        } else {
            EXPECT_TRUE(run.out.ends_with("\n" + failure)) << run.out;
            EXPECT_EQ(run.err, "");
        }
    }
}
#endif

// --- Threads --------------------------------------------------------------------

// A system that will not start all the threads --jobs asks for (played by a
// preloaded library): the run goes on with those it started and says so in
// one line; with none, it ends with an error (README, "For scripts"). The
// first thread let through is the interruption watcher's. (A sanitizer's
// runtime must come first among preloaded libraries, and a static binary
// takes none, so those builds skip this.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(RESUNPACK_TEST_STATIC_BINARY)
TEST(ThreadsRefused, TheRunSaysHowManyItStartedOrEndsWithoutAny) {
    WorkFolder work;
    writeBytes(work.root() / "p.rsb", pw::writePackage(smallPlan()).bytes);
    SpawnSettings settings = work.settings("p.rsb");
    settings.arguments = {"p.rsb", "-f", "index.json", "-o", "out", "--skip-unknown", "--jobs", "3"};
    settings.environment = {std::string("LD_PRELOAD=") + REFUSE_THREADS_LIBRARY, "RESUNPACK_TEST_THREADS=2"};
    const SpawnedRun some = spawnBinary(settings);
    ASSERT_TRUE(some.exited) << "ended by signal " << some.signal << "\n" << some.out;
    EXPECT_EQ(some.status, 0) << some.out;
    EXPECT_NE(some.out.find("\n\tJobs : 1 of 3, the system would not start more threads\n"), std::string::npos)
        << some.out;
    EXPECT_TRUE(fs::is_regular_file(work.out() / "OutPut/Img/A.ptx.png"));

    fs::remove_all(work.out());
    settings.environment[1] = "RESUNPACK_TEST_THREADS=1";
    const SpawnedRun none = spawnBinary(settings);
    ASSERT_TRUE(none.exited) << "ended by signal " << none.signal << "\n" << none.out;
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_NE(none.out.find("Error: the system would not start a worker thread: "), std::string::npos) << none.out;
    EXPECT_TRUE(none.out.ends_with("\nNow Exit\n")) << none.out;
}
#endif

// --- Memory ---------------------------------------------------------------------

// One subgroup of many files with long names: its records and description
// take some tens of MiB, from a package of a few.
[[maybe_unused]] pw::Package wideDescriptionPlan() {
    pw::Package plan;
    plan.groups = {pw::Group {"Wide", {pw::Slot{0, 1, 0}}, {}}};
    pw::SubGroup sub;
    sub.name = "Many";
    const std::string longFolder = std::string(180, 'd') + "/";
    for (int f = 0; f < 150000; ++f) {
        sub.files.push_back(pw::PacketFile{longFolder + "f" + std::to_string(f), pw::resourceFile, {}, 0, 0, 0, {}, {}});
    }
    plan.subGroups = {sub};
    return plan;
}

// AddressSanitizer reserves more address space than any limit here allows,
// so the plain build alone has this test.
#if !defined(__SANITIZE_ADDRESS__)
TEST(ShortOfMemory, EveryLimitEndsWithAMessageNeverASignal) {
    WorkFolder work;
    writeBytes(work.root() / "p.rsb", pw::writePackage(wideDescriptionPlan()).bytes);
    bool someRanShort = false;
    for (const rlim_t megabytes : std::vector<rlim_t> {16, 24, 32, 48, 64, 96}) {
        fs::remove_all(work.out());
        SpawnSettings settings = work.settings("p.rsb");
        settings.addressSpace = megabytes << 20U;
        const SpawnedRun run = spawnBinary(settings);
        const std::string context = std::to_string(megabytes) + " MiB:\n" + run.out;
        ASSERT_FALSE(run.timedOut) << context;
        ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << " at " << context;
        if (run.status != 0) {
            // Short of memory for the package itself, or for what comes after.
            const bool forThePackage = run.out.find("Error: CanNot Alloc Enought Buffer\n") != std::string::npos;
            const bool forTheRest = run.out.find("Error: not enough memory for ") != std::string::npos;
            someRanShort = someRanShort || forTheRest;
            EXPECT_EQ(run.status, 1) << context;
            EXPECT_TRUE(forThePackage || forTheRest) << context;
            EXPECT_TRUE(run.out.ends_with("Now Exit\n")) << context;
        }
    }
    EXPECT_TRUE(someRanShort) << "no limit ran short after the package was read";
}

// --list of a package the memory does not suffice for, then of a good one:
// the error goes to standard error naming the stage that ran out, the good
// package is still listed, and the status is 1.
TEST(ShortOfMemory, ListingGoesOnWithTheNextPackageAndKeepsErrorsOffItsOutput) {
    WorkFolder work;
    writeBytes(work.root() / "wide.rsb", pw::writePackage(wideDescriptionPlan()).bytes);
    writeBytes(work.root() / "good.rsb", pw::writePackage(smallPlan()).bytes);
    bool someRanShort = false;
    for (const int megabytes : {24, 32, 48, 64, 96}) {
        const std::string command = "cd " + shellQuoted(work.root().string()) + " && ulimit -v " +
                                    std::to_string(megabytes << 10) + " && exec " + shellQuoted(RESUNPACK_BINARY) +
                                    " --list wide.rsb good.rsb </dev/null >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << megabytes << " MiB";
        const std::string out = readFileText(work.root() / "out.txt");
        const std::string err = readFileText(work.root() / "err.txt");
        const std::string context = std::to_string(megabytes) + " MiB:\nout: " + out.substr(0, 300) + "\nerr: " + err;
        if (err.find("Error: not enough memory for the package") == std::string::npos &&
            err.find("Error: not enough memory for the listing") == std::string::npos) {
            continue;
        }
        someRanShort = true;
        EXPECT_EQ(WEXITSTATUS(raw), 1) << context;
        EXPECT_EQ(out.find("Error"), std::string::npos) << context;
        EXPECT_EQ(out.find("Now Exit"), std::string::npos) << context;
        EXPECT_NE(err.find("InPut : "), std::string::npos) << context;
        EXPECT_NE(out.find("res/R.txt"), std::string::npos) << "the good package was not listed: " << context;
    }
    EXPECT_TRUE(someRanShort) << "no limit ran short while listing";
}

// A package below 4 GiB whose block cannot be had: the run names its size and
// writes nothing. A sparse file of 512 MiB takes no disk space.
TEST(ShortOfMemory, PackageBlockThatCannotBeHadIsNamedWithItsSize) {
    WorkFolder work;
    std::ofstream(work.root() / "big.rsb", std::ios::binary) << "x";
    fs::resize_file(work.root() / "big.rsb", std::uintmax_t {512} << 20U);
    SpawnSettings settings = work.settings("big.rsb");
    settings.addressSpace = std::uint64_t {256} << 20U;
    const SpawnedRun run = spawnBinary(settings);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << ":\n" << run.out;
    EXPECT_TRUE(run.out.ends_with("Error: CanNot Alloc Enought Buffer\nNeed Size: 512M\nNow Exit\n")) << run.out;
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(work.out()));
}
#endif

// --- A terminal -------------------------------------------------------------------

TEST(TerminalRun, ShowsControlBytesInNamesEscapedAndAPipeGetsThemAsStored) {
    WorkFolder work;
    pw::Package plan = smallPlan();
    const std::string hostile = "S\x1B]0;owned\x07\x1B[2J\tx";
    plan.subGroups[0].name = hostile;
    plan.subGroups[0].files[1].path = "Img/A\x1B[31m.ptx";
    writeBytes(work.root() / "p.rsb", pw::writePackage(plan).bytes);

    SpawnSettings settings = work.settings("p.rsb");
    settings.terminal = true;
    const SpawnedRun onTerminal = spawnBinary(settings);
    ASSERT_TRUE(onTerminal.exited) << onTerminal.out;
    EXPECT_EQ(onTerminal.out.find('\x1B'), std::string::npos) << "an escape byte reached the terminal";
    EXPECT_EQ(onTerminal.out.find('\x07'), std::string::npos) << "a bell byte reached the terminal";
    EXPECT_NE(onTerminal.out.find("Included Atlas Resource : S\\x1B]0;owned\\x07\\x1B[2J\tx"), std::string::npos)
        << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("\t\tImg/A\\x1B[31m.ptx"), std::string::npos) << onTerminal.out;

    fs::remove_all(work.out());
    const SpawnedRun toPipe = spawnBinary(work.settings("p.rsb"));
    ASSERT_TRUE(toPipe.exited) << toPipe.out;
    EXPECT_NE(toPipe.out.find("Included Atlas Resource : " + hostile + "\n"), std::string::npos);
    EXPECT_NE(toPipe.out.find("\t\tImg/A\x1B[31m.ptx\n"), std::string::npos);
}

// Every message that can carry a name, on a terminal: the name's controls,
// C0 and C1 alike, arrive as \xNN, whichever line carries them.
struct NamedMessageCase {
    const char* name;
    // Changes the package and prepares the output folder.
    std::function<void(pw::Package& plan, const fs::path& out)> prepare;
    std::vector<std::string> extraArguments;
    std::string expected; // the message, as the terminal shows it
};

// ESC ] 0 ; ... BEL retitles a window, ESC [ 2 J clears the screen, and
// U+009B and U+009D are the same two commands as C1 controls.
const std::string hostileName = "\x1B]0;PWNED\x07\x1B[2J\xC2\x9B" "2J\xC2\x9D" "0;t";
const std::string hostileShown = "\\x1B]0;PWNED\\x07\\x1B[2J\\xC2\\x9B2J\\xC2\\x9D0;t";

class NamedMessage : public testing::TestWithParam<NamedMessageCase> {};

TEST_P(NamedMessage, ReachesATerminalWithTheNamesControlsEscaped) {
    WorkFolder work;
    pw::Package plan = smallPlan();
    GetParam().prepare(plan, work.out());
    writeBytes(work.root() / "p.rsb", pw::writePackage(plan).bytes);
    SpawnSettings settings = work.settings("p.rsb");
    settings.arguments.insert(settings.arguments.end(), GetParam().extraArguments.begin(),
                              GetParam().extraArguments.end());
    settings.terminal = true;
    const SpawnedRun run = spawnBinary(settings);
    ASSERT_TRUE(run.exited) << run.out;
    for (const std::string& forbidden : {std::string("\x1B"), std::string("\x07"), std::string("\xC2\x9B"),
                                         std::string("\xC2\x9D")}) {
        EXPECT_EQ(run.out.find(forbidden), std::string::npos) << "a control reached the terminal:\n" << run.out;
    }
    EXPECT_NE(run.out.find(GetParam().expected), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, NamedMessage,
    testing::Values(
        NamedMessageCase {"PacketFileCannotBeWritten",
                          [](pw::Package& plan, const fs::path&) {
                              plan.subGroups[0].files[0].path = "res/" + hostileName + std::string(260, 'a');
                          },
                          {},
                          "Cannot Write File : Temp/res/" + hostileShown + "aaaa"},
        NamedMessageCase {"PngCannotBeWritten",
                          [](pw::Package& plan, const fs::path&) {
                              // Its copy in "Temp" fits a name's 255 bytes; with ".png" it does not.
                              plan.subGroups[0].files[1].path =
                                  "Img/" + hostileName + std::string(253 - hostileName.size(), 'a');
                          },
                          {},
                          "DeCode Failed : cannot write OutPut/Img/" + hostileShown + "aaaa"},
        NamedMessageCase {"ThingInTheWay",
                          [](pw::Package& plan, const fs::path& out) {
                              plan.subGroups[0].files[0].path = "res/" + hostileName;
                              fs::create_directories(out / "Temp" / "res");
                              ASSERT_EQ(::mkfifo((out / "Temp" / "res" / hostileName).c_str(), 0600), 0);
                          },
                          {},
                          "Cannot Write File : Temp/res/" + hostileShown + " : "},
        NamedMessageCase {"DamagedPacketNamed",
                          [](pw::Package& plan, const fs::path&) {
                              plan.subGroups[0].name = hostileName;
                              plan.subGroups[0].files[0].size = 1000000;
                          },
                          {},
                          hostileShown},
        NamedMessageCase {"Listing",
                          [](pw::Package& plan, const fs::path&) {
                              plan.subGroups[0].name = hostileName;
                              plan.subGroups[0].files[0].path = "res/" + hostileName;
                          },
                          {"--list"},
                          "res/" + hostileShown},
        NamedMessageCase {"ListingOfADamagedPackage",
                          [](pw::Package& plan, const fs::path&) {
                              plan.subGroups[0].name = hostileName;
                              plan.subGroups[0].files[0].size = 1000000;
                          },
                          {"--list"},
                          hostileShown}),
    [](const testing::TestParamInfo<NamedMessageCase>& row) { return row.param.name; });

TEST(TerminalRun, InterruptedWhileWaitingForAKeyGetsItsTerminalBack) {
    WorkFolder work;
    SpawnSettings settings;
    settings.folder = work.root();
    settings.terminal = true;
    // An interactive run: a missing package ends with the pause, which puts
    // the terminal into single-key mode; the signal comes then.
    settings.typed = "missing.rsb\n";
    settings.signalNumber = SIGINT;
    settings.signalWhenEchoOff = true;
    const SpawnedRun run = spawnBinary(settings);
    ASSERT_FALSE(run.timedOut) << run.out;
    ASSERT_NE(run.out.find("Press any key to continue . . ."), std::string::npos) << run.out;
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.out;
    EXPECT_EQ(run.status, 128 + SIGINT) << run.out;
    EXPECT_TRUE(run.terminalEchoes) << "the terminal was left without echo or line mode";
}

// A terminal that refuses the single-key mode: the wait reads a whole line
// instead, and Ctrl-C during it still ends the run at once. (A sanitizer's
// runtime must come first among preloaded libraries, so its builds skip this.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(TerminalRun, InterruptedWhileWaitingForAKeyOnATerminalThatRefusesModesEnds) {
    WorkFolder work;
    SpawnSettings settings;
    settings.folder = work.root();
    settings.terminal = true;
    settings.typed = "missing.rsb\n";
    settings.environment = {std::string("LD_PRELOAD=") + REFUSE_TERMINAL_MODES_LIBRARY};
    // The lines up to "Now Exit", then time to reach the wait.
    settings.signalNumber = SIGINT;
    settings.afterLines = 11;
    settings.afterMicroseconds = 300000;
    settings.timeoutSeconds = 10;
    const SpawnedRun run = spawnBinary(settings);
    ASSERT_NE(run.out.find("Press any key to continue . . ."), std::string::npos) << run.out;
    EXPECT_TRUE(run.signalSent);
    ASSERT_FALSE(run.timedOut) << "Ctrl-C was ignored during the wait:\n" << run.out;
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.out;
    EXPECT_EQ(run.status, 128 + SIGINT) << run.out;
}
#endif

} // namespace
