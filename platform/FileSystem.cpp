#include "platform/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <span>

#include "platform/Platform.h"

std::string resolveChosenPath(std::string_view reply, const std::string& currentFolder,
                              const std::optional<std::string>& home) {
    while (!reply.empty() && std::isspace(static_cast<unsigned char>(reply.front())) != 0) {
        reply.remove_prefix(1);
    }
    while (!reply.empty() && std::isspace(static_cast<unsigned char>(reply.back())) != 0) {
        reply.remove_suffix(1);
    }
    bool singleQuoted = false;
    if (reply.size() >= 2 && (reply.front() == '"' || reply.front() == '\'') && reply.back() == reply.front()) {
        singleQuoted = reply.front() == '\'';
        reply = reply.substr(1, reply.size() - 2);
    }
    if (reply.empty()) {
        return {};
    }
    std::string path;
    if (singleQuoted) {
        // A file manager quotes a name holding a quote as a shell would:
        // 'it'\''s.obb' stands for it's.obb. One pass, however many.
        constexpr std::string_view quote = "'\\''";
        path.reserve(reply.size());
        for (std::size_t at = 0; at < reply.size();) {
            if (reply.substr(at).starts_with(quote)) {
                path.push_back('\'');
                at += quote.size();
            } else {
                path.push_back(reply[at++]);
            }
        }
    } else {
        path.assign(reply);
    }
    if (home && (path == "~" || path.starts_with("~/"))) {
        path = *home + path.substr(1);
    }
    return platform::absolutePath(path, currentFolder);
}

std::string resolveGivenPath(const std::string& path, const std::string& currentFolder) {
    return path.empty() ? std::string() : platform::absolutePath(path, currentFolder);
}

std::string chooseFile(Console& console, const std::optional<std::string>& given) {
    if (given) {
        std::string chosen = resolveGivenPath(*given, console.startFolder());
        console.line(chosen);
        return chosen;
    }
    std::string reply;
    if (std::optional<std::string> picked = platform::isTerminal(console.input())
                                                       ? platform::fileFromDialog()
                                                       : std::nullopt) {
        // The user at the console picks the file in the system's dialog;
        // answers piped in are read as on every platform.
        reply = std::move(*picked);
    } else {
        console.text("Path : ");
        reply = console.readLine().value_or(std::string());
    }
    std::string chosen = resolveChosenPath(reply, console.startFolder(), platform::homeFolder());
    console.line(chosen);
    return chosen;
}

namespace {

// The path's shape: the system's rules for where its file name and its
// folder end look only at ASCII characters (the separators, a drive's colon),
// so they are found on a copy in which every other byte reads 'x', and the
// same bytes are then taken from the path itself. On Windows a path made
// from the text would be converted to UTF-16, which fails on bytes that are
// not UTF-8 (a path piped in from a file in another code page), where the
// rest of the program reads them as Latin-1.
std::filesystem::path shapeOf(const std::string& text) {
    std::string shape = text;
    for (char& byte : shape) {
        if (static_cast<unsigned char>(byte) >= 0x80U) {
            byte = 'x';
        }
    }
    return std::filesystem::path(shape);
}

} // namespace

std::string fileNameOf(const std::string& path) {
    // The file name is the path's last part: as many bytes at its end.
    const std::size_t length = shapeOf(path).filename().native().size();
    return path.substr(path.size() - std::min(length, path.size()));
}

std::string folderOf(const std::string& path) {
    // The folder is the path up to its last part: as many bytes at its start.
    const std::size_t length = shapeOf(path).parent_path().native().size();
    return length == 0 ? std::string(".") : path.substr(0, std::min(length, path.size()));
}

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t sizeLimit, std::string* reason,
                                         bool* missing) {
    const auto fail = [reason](std::string why) -> std::optional<std::string> {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return std::nullopt;
    };
    if (missing != nullptr) {
        *missing = false;
    }
    if (path.empty()) {
        if (missing != nullptr) {
            *missing = true;
        }
        return fail(platform::errorText(ENOENT));
    }
    platform::NativeHandle file = platform::noHandle();
    std::uint64_t size = 0;
    if (const int error = platform::openRegularFilePath(path, file, size); error != 0) {
        if (missing != nullptr) {
            *missing = error == ENOENT || error == ENOTDIR;
        }
        if (std::optional<std::string> disallowed = platform::disallowedNameReason(error, path)) {
            return fail(std::move(*disallowed));
        }
        return fail(error == EINVAL ? std::string("not a regular file") : platform::errorText(error));
    }
    struct Closer {
        platform::NativeHandle handle;
        ~Closer() { platform::closeHandle(handle); }
    } closer {file};
    if (size > sizeLimit) {
        return fail("larger than " + std::to_string(sizeLimit) + " bytes");
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t filled = 0;
    std::uint8_t probe = 0;
    for (;;) {
        std::span<std::uint8_t> room(&probe, 1);
        if (filled < bytes.size()) {
            room = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()) + filled,
                                           bytes.size() - filled);
        }
        std::size_t got = 0;
        if (const int error = platform::readSome(file, room, got); error != 0) {
            return fail(platform::errorText(error));
        }
        if (got == 0) {
            break;
        }
        if (filled >= bytes.size()) {
            return fail("grew while it was read");
        }
        filled += got;
    }
    if (filled != bytes.size()) {
        return fail("read " + std::to_string(filled) + " of its " + std::to_string(bytes.size()) +
                    " bytes: it became shorter while it was read");
    }
    return bytes;
}

std::optional<std::string> readExactly(platform::NativeHandle file, std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        std::size_t got = 0;
        if (const int error = platform::readSome(file, bytes.subspan(filled), got); error != 0) {
            return "read " + std::to_string(filled) + " of its " + std::to_string(bytes.size()) +
                   " bytes, then: " + platform::errorText(error);
        }
        if (got == 0) {
            return "read " + std::to_string(filled) + " of its " + std::to_string(bytes.size()) +
                   " bytes: it became shorter while it was read";
        }
        filled += got;
    }
    return std::nullopt;
}

std::optional<platform::FileIdentity> fileIdentityOfPath(const std::string& path) {
    platform::NativeHandle file = platform::noHandle();
    std::uint64_t size = 0;
    if (platform::openRegularFilePath(path, file, size) != 0) {
        return std::nullopt;
    }
    platform::FileIdentity identity;
    const int error = platform::fileIdentity(file, identity);
    platform::closeHandle(file);
    if (error != 0) {
        return std::nullopt;
    }
    return identity;
}
