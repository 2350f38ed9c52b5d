#include "platform/OutputFolder.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "core/FatalError.h"
#include "platform/Interruption.h"
#include "platform/windowsName.h"

namespace {

// Where a temporary file goes while it is written; the name marks it as this
// program's, and the process number and a count keep two apart.
constexpr std::string_view temporaryPrefix = ".resunpack-partial-";

bool passedOver(std::string_view component) { return component.empty() || component == "."; }

[[noreturn]] void refuse(const PathList& file, std::uint32_t upTo, platform::EntryKind kind, bool wantFolder) {
    PathList shownPath;
    for (std::uint32_t i = 0; i < upTo && i < file.count(); ++i) {
        shownPath.append(StringBuffer(file[i]));
    }
    throw RunAborted({"Cannot Write File : " + OutputFolder::shown(shownPath) + " : " +
                      platform::entryKindText(kind) + " stands where a " + (wantFolder ? "folder" : "file") +
                      " is needed"},
                     true);
}

// Runs `fill` on the open file `handle`; the file is closed if it throws.
int fillFile(platform::NativeHandle handle, const std::function<int(platform::NativeHandle)>& fill) {
    try {
        return fill(handle);
    } catch (...) {
        platform::closeHandle(handle);
        throw;
    }
}

// A path whose last component can name a file of the folder: not empty,
// not passed over, not "..".
bool namesAFile(const PathList& file) {
    return file.count() != 0 && !passedOver(file.last().view()) && file.last() != "..";
}

// The system's reason for a failure at `file`, or, where Windows refused a
// name for a character it does not allow, that character.
std::string reasonAt(int error, const PathList& file) {
    if (std::optional<std::string> disallowed = platform::disallowedNameReason(error, OutputFolder::shown(file))) {
        return std::move(*disallowed);
    }
    return platform::errorText(error);
}

bool isUnsafe(platform::EntryKind kind) {
    using platform::EntryKind;
    return kind == EntryKind::link || kind == EntryKind::fifo || kind == EntryKind::device ||
           kind == EntryKind::socket || kind == EntryKind::other;
}

} // namespace

void FileSink::write(std::span<const std::uint8_t> bytes) {
    if (error_ == 0) {
        error_ = platform::writeAll(file_, bytes);
    }
}

OutputFolder::OutputFolder(std::string path) : path_(std::move(path)), handle_(platform::noHandle()) {
    if (const int error = platform::openFolderPath(path_, handle_); error != 0) {
        const std::optional<std::string> disallowed = platform::disallowedNameReason(error, path_);
        throw RunAborted(
            {"Output Folder : CanNot Enter " + path_ + " : " + (disallowed ? *disallowed : platform::errorText(error))},
            true);
    }
}

OutputFolder::~OutputFolder() {
    for (const std::uint32_t folder : openFolders_) {
        platform::closeHandle(knownFolders_[folder].handle);
    }
    platform::closeHandle(handle_);
}

platform::NativeHandle OutputFolder::handleOf(std::uint32_t folder) const {
    return folder == outputFolderIndex ? handle_ : knownFolders_[folder].handle;
}

void OutputFolder::touch(std::uint32_t folder) {
    if (folder != outputFolderIndex) {
        openFolders_.splice(openFolders_.begin(), openFolders_, knownFolders_[folder].openPosition);
    }
}

void OutputFolder::keepOpen(std::uint32_t folder, platform::NativeHandle handle) {
    if (openFolders_.size() >= openFolderLimit) {
        KnownFolder& least = knownFolders_[openFolders_.back()];
        platform::closeHandle(least.handle);
        least.handle = platform::noHandle();
        openFolders_.pop_back();
    }
    knownFolders_[folder].handle = handle;
    knownFolders_[folder].openPosition = openFolders_.insert(openFolders_.begin(), folder);
}

std::string OutputFolder::shown(const PathList& file) { return std::string(file.join('/').view()); }

void OutputFolder::protect(const platform::FileIdentity& identity, std::string what) {
    protected_.push_back({identity, std::move(what)});
}

void OutputFolder::refuseInput(const PathList& file, platform::NativeHandle folder, const std::string& name) const {
    if (protected_.empty()) {
        return;
    }
    platform::FileIdentity identity;
    if (platform::fileIdentityAt(folder, name, identity) != 0) {
        return; // nothing there, or nothing that can be told apart: no file of the run's input
    }
    for (const ProtectedFile& input : protected_) {
        if (input.identity == identity) {
            throw RunAborted({"Cannot Write File : " + shown(file) + " : it is " + input.what}, true);
        }
    }
}

platform::EntryKind OutputFolder::refuseWhatStandsAt(const PathList& file, platform::NativeHandle folder,
                                                     const std::string& name, int& lookError) const {
    const platform::EntryKind existing = platform::entryKind(folder, name, lookError);
    if (lookError != 0) {
        return existing;
    }
    if (isUnsafe(existing)) {
        refuse(file, file.count(), existing, false);
    }
    if (existing == platform::EntryKind::file) {
        refuseInput(file, folder, name);
    }
    return existing;
}

platform::NativeHandle OutputFolder::folderAt(const PathList& file, std::uint32_t count, bool create, int& error,
                                              std::uint32_t* reached) {
    error = 0;
    const std::uint32_t end = std::min(count, file.count());
    for (std::uint32_t i = 0; i < end; ++i) {
        if (file[i] == "..") {
            error = EACCES;
            return platform::noHandle();
        }
    }
    // The folders on the way that the run knows already, found without the
    // file system; the walk opens from the deepest of them that is open.
    std::vector<WalkStep>& known = walk_;
    known.clear();
    std::uint32_t folder = outputFolderIndex;
    std::size_t deepestOpen = 0; // steps in `known` up to the deepest open folder
    std::uint32_t i = 0;
    for (; i < end; ++i) {
        const std::string_view name = file[i].view();
        if (passedOver(name)) {
            continue;
        }
        const auto step = folderSteps_.find(FolderStep {folder, name});
        if (step == folderSteps_.end()) {
            break;
        }
        folder = step->second;
        known.push_back({folder, i});
        if (knownFolders_[folder].handle != platform::noHandle()) {
            deepestOpen = known.size();
        }
    }
    const auto openFrom = [&](std::uint32_t parent, std::uint32_t position, platform::NativeHandle& next,
                              bool* made) {
        const std::string name(file[position].view());
        // In a folder the run made, a folder the run has not opened yet is missing.
        const bool likelyMissing = made != nullptr && parent != outputFolderIndex && knownFolders_[parent].madeByRun;
        if (const int failure = platform::openFolderAt(handleOf(parent), name, create, next, made, likelyMissing);
            failure != 0) {
            int lookError = 0;
            const platform::EntryKind kind = platform::entryKind(handleOf(parent), name, lookError);
            if (isUnsafe(kind) && lookError == 0) {
                refuse(file, position + 1U, kind, true);
            }
            error = failure;
            return false;
        }
        return true;
    };
    std::uint32_t at = deepestOpen == 0 ? outputFolderIndex : known[deepestOpen - 1U].folder;
    touch(at);
    // Known folders closed since: opened again from their parents.
    for (std::size_t k = deepestOpen; k < known.size(); ++k) {
        platform::NativeHandle next = platform::noHandle();
        if (!openFrom(at, known[k].position, next, nullptr)) {
            return platform::noHandle();
        }
        at = known[k].folder;
        keepOpen(at, next);
    }
    // The rest of the way, new to the run.
    for (; i < end; ++i) {
        if (passedOver(file[i].view())) {
            continue;
        }
        platform::NativeHandle next = platform::noHandle();
        bool made = false;
        if (!openFrom(at, i, next, &made)) {
            return platform::noHandle();
        }
        const auto index = static_cast<std::uint32_t>(knownFolders_.size());
        knownFolders_.push_back(KnownFolder {at, std::string(file[i].view()), platform::noHandle(), {}, made});
        folderSteps_.emplace(FolderStep {at, knownFolders_.back().name}, index);
        at = index;
        keepOpen(at, next);
    }
    if (reached != nullptr) {
        *reached = at;
    }
    return handleOf(at);
}

std::size_t OutputFolder::placedKey(std::uint32_t folder, std::string_view name) {
    return FolderStepHash {}(FolderStep {folder, name});
}

bool OutputFolder::runNamed(std::uint32_t folder, std::string_view name) const {
    return folderSteps_.contains(FolderStep {folder, name}) || placedInMadeFolders_.contains(placedKey(folder, name));
}

std::optional<std::string> OutputFolder::writeInto(const PathList& file,
                                                   const std::function<int(platform::NativeHandle)>& fill) {
    if (!namesAFile(file)) {
        return platform::errorText(EINVAL);
    }
    int error = 0;
    std::uint32_t folderIndex = outputFolderIndex;
    const platform::NativeHandle folder = parentOf(file, true, error, &folderIndex);
    if (error != 0) {
        return reasonAt(error, file);
    }
    const std::string finalName(file.last().view());
    if (folderIndex != outputFolderIndex && knownFolders_[folderIndex].madeByRun) {
        // Noted before the file is placed: a name noted in vain only costs
        // prepareFile a look.
        placedInMadeFolders_.insert(placedKey(folderIndex, finalName));
    }

    if (namelessFiles_ && !namelessFilesTried_) {
        namelessFilesTried_ = true;
        namelessFiles_ = namelessFilesCanBeNamed(folder);
    }
    if (namelessFiles_) {
        platform::NativeHandle handle = platform::noHandle();
        error = platform::createNamelessFileAt(folder, handle);
        if (error == 0) {
            return writeNameless(file, folder, finalName, handle, fill);
        }
        if (error != ENOSYS) {
            return platform::errorText(error);
        }
        // This file system has no nameless files: temporary names from now on.
        namelessFiles_ = false;
    }

    platform::NativeHandle handle = platform::noHandle();
    std::optional<std::string> outcome;
    error = underTemporaryName(
        folder, [&](const std::string& name) { return platform::createNewFileAt(folder, name, handle); },
        [&](FileInProgress& inProgress, const std::string& name) {
            const int fillError = fillFile(handle, fill);
            const int closeError = platform::closeWrittenFile(handle);
            if (fillError != 0 || closeError != 0) {
                outcome = platform::errorText(fillError != 0 ? fillError : closeError);
                return;
            }
            outcome = placeFinished(file, folder, inProgress, name, finalName);
        });
    return error != 0 ? platform::errorText(error) : outcome;
}

bool OutputFolder::namelessFilesCanBeNamed(platform::NativeHandle folder) {
    platform::NativeHandle handle = platform::noHandle();
    if (platform::createNamelessFileAt(folder, handle) != 0) {
        return false;
    }
    // The guard removes the name again once it is given.
    const int error = underTemporaryName(
        folder, [&](const std::string& name) { return platform::nameFileAt(handle, folder, name); },
        [](FileInProgress&, const std::string&) {});
    platform::closeHandle(handle);
    return error == 0;
}

std::string OutputFolder::nextTemporaryName() {
    return std::string(temporaryPrefix) + std::to_string(platform::processNumber()) + "-" +
           std::to_string(temporaryCount_++);
}

int OutputFolder::underTemporaryName(platform::NativeHandle folder,
                                    const std::function<int(const std::string& name)>& give,
                                    const std::function<void(FileInProgress& inProgress, const std::string& name)>& use) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = nextTemporaryName();
        // Made and guarded in one step (see FileInProgress::create).
        FileInProgress inProgress(folder, name);
        if (const int error = inProgress.create([&] { return give(name); }); error != 0) {
            if (error == EEXIST) {
                continue;
            }
            return error;
        }
        use(inProgress, name);
        return 0;
    }
    return EEXIST;
}

std::optional<std::string> OutputFolder::placeFinished(const PathList& file, platform::NativeHandle folder,
                                                       FileInProgress& inProgress, const std::string& temporaryName,
                                                       const std::string& finalName) {
    // The file takes a free name in one step. Only where the name is taken
    // (or the system cannot tell in that step) is what holds it looked at: a
    // link or a special file is refused, as is a file of the run's input, and
    // a regular file is replaced.
    int error = inProgress.finish([&] { return platform::placeNewAt(folder, temporaryName, finalName); });
    if (error == EEXIST || error == ENOSYS) {
        int lookError = 0;
        const platform::EntryKind existing = refuseWhatStandsAt(file, folder, finalName, lookError);
        error = inProgress.finish([&] { return platform::replaceAt(folder, temporaryName, finalName); });
        // Windows refuses to put a file in a folder's place as access denied;
        // the folder in the way is the reason, as Linux says.
        if (error == EACCES && lookError == 0 && existing == platform::EntryKind::folder) {
            error = EISDIR;
        }
    }
    if (error != 0) {
        return reasonAt(error, file);
    }
    return std::nullopt;
}

std::optional<std::string> OutputFolder::writeNameless(const PathList& file, platform::NativeHandle folder,
                                                       const std::string& finalName, platform::NativeHandle handle,
                                                       const std::function<int(platform::NativeHandle)>& fill) {
    // Until it is named, the file vanishes with its handle: a failed or
    // interrupted write leaves nothing to remove.
    const int fillError = fillFile(handle, fill);
    if (fillError != 0) {
        platform::closeHandle(handle);
        return platform::errorText(fillError);
    }
    int error = platform::nameFileAt(handle, folder, finalName);
    if (error == 0) {
        if (const int closeError = platform::closeWrittenFile(handle); closeError != 0) {
            // Not all that was written may be stored: the name goes again
            // (nothing had it before, so nothing is lost).
            (void)platform::removeAt(folder, finalName);
            return platform::errorText(closeError);
        }
        return std::nullopt;
    }
    if (error != EEXIST) {
        platform::closeHandle(handle);
        return reasonAt(error, file);
    }
    // The name is taken (an earlier run's file, most often): the file is
    // named as a temporary one and then takes the name as such files do.
    std::optional<std::string> outcome;
    error = underTemporaryName(
        folder, [&](const std::string& name) { return platform::nameFileAt(handle, folder, name); },
        [&](FileInProgress& inProgress, const std::string& name) {
            if (const int closeError = platform::closeWrittenFile(handle); closeError != 0) {
                outcome = platform::errorText(closeError);
                return;
            }
            outcome = placeFinished(file, folder, inProgress, name, finalName);
        });
    if (error != 0) {
        platform::closeHandle(handle);
        return platform::errorText(error);
    }
    return outcome;
}

std::optional<std::string> OutputFolder::writeFile(const PathList& file, std::span<const std::uint8_t> bytes) {
    return writeInto(file, [bytes](platform::NativeHandle handle) { return platform::writeAll(handle, bytes); });
}

std::optional<std::string> OutputFolder::writeFile(const PathList& file,
                                                   const std::function<void(FileSink&)>& produce) {
    return writeInto(file, [&produce](platform::NativeHandle handle) {
        FileSink sink(handle);
        produce(sink);
        return sink.error();
    });
}

bool OutputFolder::prepareFile(const PathList& file) {
    if (!namesAFile(file)) {
        return false;
    }
    int error = 0;
    std::uint32_t folderIndex = outputFolderIndex;
    const platform::NativeHandle folder = parentOf(file, true, error, &folderIndex);
    if (error != 0) {
        return false;
    }
    // A folder the run made holds only what the run put there, so a name the
    // run has not used there is free without asking the system: for a packet
    // of thousands of atlases that is thousands of lookups fewer. Anything
    // another program puts there meanwhile is not written over, as no copy
    // is written at its name. A name longer than any file system takes (255
    // bytes on Linux; 255 UTF-16 units on Windows, which the same bytes never
    // pass) is looked up all the same, so that it is refused at this point,
    // as a copy written here would be.
    // On Windows a name that may be the short (8.3) name the system made
    // for a file the run wrote there is looked up too: it is refused here
    // when it is one, as a copy written at it would be. The short names the
    // system makes for longer names all hold a '~' ("LONGRE~1.PNG").
    constexpr std::size_t longestPlainName = 255;
#ifdef _WIN32
    const bool mayBeAnotherName =
        file.last().view().find('~') != std::string_view::npos && mayBeShortName(file.last().view());
#else
    const bool mayBeAnotherName = false;
#endif
    if (folderIndex != outputFolderIndex && knownFolders_[folderIndex].madeByRun &&
        file.last().view().size() <= longestPlainName && !mayBeAnotherName &&
        !runNamed(folderIndex, file.last().view())) {
        return true;
    }
    int lookError = 0;
    const platform::EntryKind existing = refuseWhatStandsAt(file, folder, std::string(file.last().view()), lookError);
    return lookError == 0 && existing == platform::EntryKind::missing;
}

std::optional<std::string> OutputFolder::readFile(const PathList& file, std::uint64_t sizeLimit,
                                                  std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (file.count() == 0 || file.last() == "..") {
        return platform::errorText(EINVAL);
    }
    int error = 0;
    const platform::NativeHandle folder = parentOf(file, false, error);
    if (error != 0) {
        return reasonAt(error, file);
    }
    platform::NativeHandle handle = platform::noHandle();
    std::uint64_t size = 0;
    error = platform::openRegularFileAt(folder, std::string(file.last().view()), handle, size);
    if (error != 0) {
        if (std::optional<std::string> disallowed = platform::disallowedNameReason(error, shown(file))) {
            return std::move(*disallowed);
        }
        int lookError = 0;
        const platform::EntryKind kind = platform::entryKind(folder, std::string(file.last().view()), lookError);
        if (kind != platform::EntryKind::file && kind != platform::EntryKind::missing && lookError == 0) {
            return std::string("not a regular file but ") + platform::entryKindText(kind);
        }
        return platform::errorText(error);
    }
    struct Closer {
        platform::NativeHandle handle;
        ~Closer() { platform::closeHandle(handle); }
    } closer {handle};
    if (size > sizeLimit) {
        return "holds " + std::to_string(size) + " bytes, more than the " + std::to_string(sizeLimit) +
               " expected at most";
    }
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    // One byte more than the limit is asked for, so a file that grew since
    // it was measured is noticed without reading on.
    std::uint8_t probe = 0;
    for (;;) {
        std::size_t got = 0;
        const std::span<std::uint8_t> room = filled < bytes.size()
                                                 ? std::span<std::uint8_t>(bytes).subspan(filled)
                                                 : std::span<std::uint8_t>(&probe, 1);
        if (const int readError = platform::readSome(handle, room, got); readError != 0) {
            bytes.clear();
            return platform::errorText(readError);
        }
        if (got == 0) {
            break;
        }
        if (filled >= bytes.size()) {
            bytes.clear();
            return std::string("grew while it was read");
        }
        filled += got;
    }
    bytes.resize(filled);
    return std::nullopt;
}

std::optional<std::string> OutputFolder::makeFolder(const PathList& folder) {
    int error = 0;
    (void)folderAt(folder, folder.count(), true, error);
    if (error != 0) {
        return reasonAt(error, folder);
    }
    return std::nullopt;
}

std::optional<platform::FileIdentity> OutputFolder::identityOf(const PathList& file) {
    if (!namesAFile(file)) {
        return std::nullopt;
    }
    int error = 0;
    const platform::NativeHandle folder = parentOf(file, false, error);
    platform::FileIdentity identity;
    if (error != 0 || platform::fileIdentityAt(folder, std::string(file.last().view()), identity) != 0) {
        return std::nullopt;
    }
    return identity;
}

bool OutputFolder::removeFile(const PathList& file, std::string* failure) {
    if (!namesAFile(file)) {
        return false;
    }
    int error = 0;
    const platform::NativeHandle folder = parentOf(file, false, error);
    if (error != 0) {
        return false;
    }
    const std::string name(file.last().view());
    int lookError = 0;
    if (platform::entryKind(folder, name, lookError) != platform::EntryKind::file) {
        return false;
    }
    refuseInput(file, folder, name);
    if (const int removeError = platform::removeAt(folder, name); removeError != 0) {
        if (failure != nullptr) {
            *failure = platform::errorText(removeError);
        }
        return false;
    }
    return true;
}
