/*
 * Opens a package file and gives its bytes as a PackageFile, or fails with the lines the run
 * prints. The bytes are either mapped read-only or read whole into a buffer of the file's size.
 * The open handle is held only for the call: a mapped PackageFile keeps its mapping after the
 * handle closes and registers it with watchMappedPackage, which release clears before unmapping.
 * Moves hand the mapping and buffer over and leave the source empty, so one object alone releases
 * them.
 */
#include "app/readPackageFile.h"

#include <cerrno>
#include <new>
#include <utility>

#include "core/printableName.h"
#include "platform/FileSystem.h"
#include "platform/Interruption.h"
#include "platform/Platform.h"

namespace {

// Offsets inside a package are 32-bit, so no package reaches 4 GiB.
constexpr std::uint64_t packageSizeLimit = std::uint64_t {1} << 32;

// Closes the package file however the reading ends.
struct OpenFile {
    platform::NativeHandle handle = platform::noHandle();
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { platform::closeHandle(handle); }
};

std::optional<PackageFile> fail(std::vector<std::string>& failureLines, std::vector<std::string> lines) {
    failureLines = std::move(lines);
    return std::nullopt;
}

std::optional<PackageFile> cannotAlloc(std::vector<std::string>& failureLines, std::uint64_t size) {
    // Sizes print in whole MiB, rounded down: 5,000,000,000 bytes shift to 4768, printed "Need
    // Size: 4768M".
    return fail(failureLines, {"Error: CanNot Alloc Enought Buffer", "Need Size: " + std::to_string(size >> 20U) + "M"});
}

} // namespace

// The source's pointer and size become null and 0, so its destructor's release unmaps and frees
// nothing.
PackageFile::PackageFile(PackageFile&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)), bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)), identity_(std::exchange(other.identity_, std::nullopt)) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
    // Without this check a self-move would release the very mapping it then takes back.
    if (this != &other) {
        release();
        mapped_ = std::exchange(other.mapped_, nullptr);
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        identity_ = std::exchange(other.identity_, std::nullopt);
    }
    return *this;
}

PackageFile::~PackageFile() { release(); }

void PackageFile::release() noexcept {
    if (mapped_ != nullptr) {
        // The watch is cleared before the pages are unmapped, so the fault handler is never left
        // holding a range no longer mapped.
        watchMappedPackage(nullptr, 0, {});
        platform::unmapFile(mapped_, size_);
        mapped_ = nullptr;
    }
    bytes_.reset();
    size_ = 0;
}

std::optional<PackageFile> readPackageFile(const std::string& path, std::vector<std::string>& failureLines,
                                           bool mayMap, const MappedPackageReport& report) {
    // An empty path is reported like a missing file, before any system call.
    if (path.empty()) {
        return fail(failureLines, {"File Is Not Exist "});
    }
    OpenFile file;
    std::uint64_t size = 0;
    if (const int error = platform::openRegularFilePath(path, file.handle, size); error != 0) {
        if (error == ENOENT || error == ENOTDIR) {
            return fail(failureLines, {"File Is Not Exist "});
        }
        if (const std::optional<std::string> disallowed = platform::disallowedNameReason(error, path)) {
            return fail(failureLines, {"ResourcePackage : CanNot Read : " + path + " : " + *disallowed});
        }
        return fail(failureLines, {"ResourcePackage : CanNot Read : " + path + " : " +
                                   (error == EISDIR   ? std::string("is a folder, not a package file")
                                    : error == EINVAL ? std::string("is not a regular file")
                                                      : platform::errorText(error))});
    }
    // Checked before identity or memory is sought: a file of exactly 4 GiB fails with "Need Size:
    // 4096M".
    if (size >= packageSizeLimit) {
        return cannotAlloc(failureLines, size);
    }
    PackageFile package;
    if (platform::FileIdentity identity; platform::fileIdentity(file.handle, identity) == 0) {
        package.identity_ = identity;
    }
    // An empty file is never mapped; it and any file whose mapping fails take the reading path
    // below.
    if (mayMap && size != 0 && platform::mapFileReadOnly(file.handle, size, package.mapped_) == 0) {
        package.size_ = static_cast<std::size_t>(size);
        watchMappedPackage(package.mapped_, size,
                           // Written from the fault handler, past the console: the
                           // name is escaped here, as the console would on a terminal.
                           report.linesBefore + "ResourcePackage : CanNot Read : " + printableName(path) +
                               " : the file changed while it was read\n" + "Now Exit\n",
                           report.stream);
        // The handle closes as `file` goes out of scope, while the mapping stays in use through
        // the returned package.
        return package;
    }
    // Where the file cannot be mapped, it is read whole.
    package.size_ = static_cast<std::size_t>(size);
    // size_ is set first, so the block is exactly the file's size; failing to get it gives the
    // same message as an oversized file.
    try {
        package.bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(package.size_);
    } catch (const std::bad_alloc&) {
        return cannotAlloc(failureLines, size);
    }
    // A reason from readExactly, such as a file that became shorter since its size was taken, is
    // printed after the path.
    if (const std::optional<std::string> reason =
            readExactly(file.handle, std::span<std::uint8_t>(package.bytes_.get(), package.size_))) {
        return fail(failureLines, {"ResourcePackage : CanNot Read : " + path + " : " + *reason});
    }
    return package;
}
