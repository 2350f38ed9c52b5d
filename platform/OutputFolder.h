#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string_view>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/FolderStep.h"
#include "core/PathList.h"
#include "platform/Platform.h"

class FileInProgress;

// Receives the bytes of an output file as they are produced (see
// OutputFolder::writeFile). The first failed write is kept and later writes
// are dropped; the file is then not kept.
class FileSink {
public:
    void write(std::span<const std::uint8_t> bytes);
    int error() const { return error_; }

private:
    friend class OutputFolder;
    explicit FileSink(platform::NativeHandle file) : file_(file) {}
    platform::NativeHandle file_;
    int error_ = 0;
};

// The output folder, held open for the whole run. Every file and folder of
// the run is reached relative to it, one path component at a time, never
// through a link, so nothing outside it is created, written, replaced or
// removed, whatever it held before the run. A link, FIFO, device or socket
// where the run needs a folder or a file ends the run (RunAborted, naming the
// path). Paths below it are packet paths (PathList); empty and "."
// components are passed over, ".." is refused.
//
// Every file is written without a name (where the system has such files) or
// under a temporary name in its folder (see FileInProgress), and given its
// final name only once it is complete, so a file under its final name is
// always whole, and a failed write leaves what was there before. A file that
// replaces another is named as a temporary one first, then renamed over it
// in one step.
class OutputFolder {
public:
    // Opens the folder at the system path `path`, creating it and its missing
    // ancestors. The folder itself may be a link the user made. Throws
    // RunAborted ("Output Folder : CanNot Enter <path> : <reason>", with the
    // pause) when it cannot be opened.
    explicit OutputFolder(std::string path);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    // The folder's path as the user gave it.
    const std::string& path() const { return path_; }

    // Writes every later file under a temporary name, as where the system
    // has no nameless files; the tests take that way with it.
    void writeUnderTemporaryNames() { namelessFiles_ = false; }

    // Writes `bytes` as the file at `file`, creating its missing folders.
    // Nothing on success, else the system's reason (the file at that name
    // is then as it was).
    std::optional<std::string> writeFile(const PathList& file, std::span<const std::uint8_t> bytes);
    // The same for content that `produce` hands to its sink piece by piece.
    // An exception from `produce` removes the temporary file and goes on.
    std::optional<std::string> writeFile(const PathList& file, const std::function<void(FileSink&)>& produce);

    // For a file the caller would write and, all going well, remove again at
    // once: does what writing it does before any byte is written (makes its
    // missing folders, refuses a link or special file at its name) and says
    // whether the write may be left out. True when nothing is at its name;
    // false when the way or the name holds anything else, so that writing it
    // is the one way to meet what writing meets there. A regular file left
    // at the name by an earlier run is written over, so that removing the
    // file afterwards is needed only where it was written. In a folder the
    // run made, the name is taken to be free unless the run itself used it
    // there, and the system is not asked.
    bool prepareFile(const PathList& file);

    // Reads the regular file at `file` into `bytes`. Fails with a reason for
    // a link, a FIFO, a device, a socket, a folder, or a file larger than
    // `sizeLimit`; never reads more than sizeLimit + 1 bytes.
    std::optional<std::string> readFile(const PathList& file, std::uint64_t sizeLimit,
                                        std::vector<std::uint8_t>& bytes);

    // Makes the folder at `folder` with its missing parents. Nothing on
    // success, else the system's reason.
    std::optional<std::string> makeFolder(const PathList& folder);

    // Removes the regular file at `file`; a link or anything else there, or
    // a missing folder on the way, is left alone. True when a file went.
    // When the file is there and the system will not remove it, its reason
    // goes to `*failure` (when given).
    bool removeFile(const PathList& file, std::string* failure = nullptr);

    // The identity of what stands at `file` (not followed if it is a link);
    // nothing when nothing is there or the system cannot tell.
    std::optional<platform::FileIdentity> identityOf(const PathList& file);

    // Makes the file `identity` one the run must not replace or remove: a
    // file the run reads (the package, the index file), which may lie below
    // the output folder, under any of its names. A write or removal that
    // meets it ends the run (RunAborted) with "Cannot Write File : <path> :
    // it is <what>", and the file stays as it was.
    void protect(const platform::FileIdentity& identity, std::string what);

    // A path below the output folder as messages show it.
    static std::string shown(const PathList& file);

private:
    // The folder named by the first `count` components of `path`, opened
    // (and made) component by component; noHandle with `error` set when an
    // ordinary failure stops the way. `reached`, when given, receives the
    // folder's index (see knownFolders_; outputFolderIndex for this folder).
    platform::NativeHandle folderAt(const PathList& path, std::uint32_t count, bool create, int& error,
                                    std::uint32_t* reached = nullptr);
    platform::NativeHandle parentOf(const PathList& file, bool create, int& error,
                                    std::uint32_t* reached = nullptr) {
        return folderAt(file, file.count() == 0 ? 0U : file.count() - 1U, create, error, reached);
    }
    // Whether the run has given the name `name` of the known folder `folder`
    // to anything: a folder it opened or a file it wrote there. May say yes
    // wrongly (a hash), never no wrongly.
    bool runNamed(std::uint32_t folder, std::string_view name) const;
    static std::size_t placedKey(std::uint32_t folder, std::string_view name);
    std::optional<std::string> writeInto(const PathList& file,
                                         const std::function<int(platform::NativeHandle)>& fill);
    // Fills the nameless file `handle` of `folder` and names it `finalName`.
    std::optional<std::string> writeNameless(const PathList& file, platform::NativeHandle folder,
                                             const std::string& finalName, platform::NativeHandle handle,
                                             const std::function<int(platform::NativeHandle)>& fill);
    // Gives the finished file at `temporaryName` its final name.
    std::optional<std::string> placeFinished(const PathList& file, platform::NativeHandle folder,
                                             FileInProgress& inProgress, const std::string& temporaryName,
                                             const std::string& finalName);
    std::string nextTemporaryName();
    // Gives a file of `folder` the next free temporary name: `give` makes or
    // names the file under the name it is handed and says 0 or an error; a
    // name taken already (a file of the package or a leftover of another run)
    // is passed over for the next one, up to 100 of them. Once a name is
    // given, `use` runs while the name is guarded (see FileInProgress) and
    // the result is 0; otherwise the error that stopped it, EEXIST when every
    // name tried was taken.
    int underTemporaryName(platform::NativeHandle folder, const std::function<int(const std::string& name)>& give,
                           const std::function<void(FileInProgress& inProgress, const std::string& name)>& use);
    // Whether a nameless file made in `folder` can be given a name there,
    // tried once with an empty file under a temporary name that is removed
    // again: a file system that makes such files but cannot name them would
    // otherwise fail every file once it was written.
    bool namelessFilesCanBeNamed(platform::NativeHandle folder);

    // Throws when the file `name` of `folder` (at `file`) is a protected one.
    void refuseInput(const PathList& file, platform::NativeHandle folder, const std::string& name) const;
    // Looks at what has the name `name` of `folder` (at `file`), which the
    // caller would write over, and throws when it may not be: a link or a
    // special file, or a file of the run's input. Gives what is there, or
    // EntryKind::other with `lookError` set when the system cannot tell.
    platform::EntryKind refuseWhatStandsAt(const PathList& file, platform::NativeHandle folder,
                                           const std::string& name, int& lookError) const;

    struct ProtectedFile {
        platform::FileIdentity identity;
        std::string what;
    };
    // A folder below the output folder that the run has opened: its parent
    // (another such folder, or the output folder itself) and its name there.
    // Its handle is kept open while it is among the folders used last.
    struct KnownFolder {
        std::uint32_t parent = 0;
        std::string name;
        platform::NativeHandle handle;
        std::list<std::uint32_t>::iterator openPosition; // in openFolders_, while open
        // The run created it, so it held nothing but what the run put there.
        bool madeByRun = false;
    };
    // A folder known to the run on the walk to a file: its index in
    // knownFolders_ (or outputFolderIndex) and its component's position.
    struct WalkStep {
        std::uint32_t folder;
        std::uint32_t position;
    };
    static constexpr std::uint32_t outputFolderIndex = 0xFFFFFFFFU;
    // Folders kept open at most; a run that spreads its files over more
    // folders opens the ones used least lately again when it needs them.
    static constexpr std::size_t openFolderLimit = 256;

    platform::NativeHandle handleOf(std::uint32_t folder) const;
    void keepOpen(std::uint32_t folder, platform::NativeHandle handle);
    void touch(std::uint32_t folder);

    std::vector<ProtectedFile> protected_;
    std::string path_;
    platform::NativeHandle handle_;
    // Every folder opened so far, found by (parent, name): a lookup hashes
    // one component, so a path costs the bytes of its names however deep it
    // goes. A deque keeps the names where the steps' views point.
    std::deque<KnownFolder> knownFolders_;
    std::unordered_map<FolderStep, std::uint32_t, FolderStepHash> folderSteps_;
    std::list<std::uint32_t> openFolders_; // used last first
    std::vector<WalkStep> walk_;            // folderAt's, kept for its next call
    // The files written in folders the run made, as placedKey: what may
    // stand in such a folder besides the folders the run opened there.
    std::unordered_set<std::size_t> placedInMadeFolders_;
    std::uint64_t temporaryCount_ = 0;
    // Files are written nameless where the first try shows that the system
    // can make and name them, until it refuses (see
    // platform::createNamelessFileAt), and under temporary names otherwise.
    bool namelessFiles_ = true;
    bool namelessFilesTried_ = false;
};
