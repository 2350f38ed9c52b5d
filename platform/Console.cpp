/*
 * Line-oriented console over two C streams. Output goes through write: while holds_ is nonzero,
 * text gathers in held_ and is sent once heldLimit is reached or on flush. Otherwise it is sent at
 * once. Every read and wait flushes first, so a prompt appears before input is awaited. Write
 * failures never throw; the first is kept in writeError_. shown() makes control bytes printable
 * only when output is a terminal, leaving tabs as they are.
 */
#include "platform/Console.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <limits>

#include "platform/Platform.h"
#include "core/printableName.h"

// If the current directory cannot be read, startFolder_ is left empty.
Console::Console(std::FILE* in, std::FILE* out, bool interactive)
    : in_(in), out_(out), interactive_(interactive), toTerminal_(platform::isTerminal(out)),
      startFolder_(platform::currentDirectory().value_or("")) {}

std::string Console::packageName(std::string_view name) const {
    return shown(name);
}

std::string Console::shown(std::string_view text) const {
    return toTerminal_ ? printableName(text, '\t') : std::string(text);
}

void Console::write(std::string_view text, bool lineEnd) {
    // Any output clears the flag; only pause and finalWait set it, after their own output.
    endedWithAWait_ = false;
    if (holds_ == 0) {
        send(text, lineEnd);
        return;
    }
    held_.append(text);
    if (lineEnd) {
        held_.push_back('\n');
    }
    if (held_.size() >= heldLimit) {
        flush();
    }
}

void Console::flush() {
    if (!held_.empty()) {
        send(held_, false);
        held_.clear();
    }
}

void Console::send(std::string_view text, bool lineEnd) {
    // errno is cleared so a stale value is not reported. If the library sets none, EIO is reported
    // instead.
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), out_) == text.size();
    if (written && lineEnd) {
        written = std::fputc('\n', out_) != EOF;
    }
    // The stream is flushed even after a failed write, since fflush is evaluated before `written`.
    written = std::fflush(out_) == 0 && written;
    // Only the first failure is kept; later ones do not overwrite it.
    if (!written && writeError_ == 0) {
        writeError_ = platform::streamWriteError(errno != 0 ? errno : EIO);
    }
}

void Console::line(std::string_view text) { write(shown(text), true); }

void Console::text(std::string_view text) { write(shown(text), false); }

// Sends text as given, without shown(), for the program's own messages.
void Console::ownLine(std::string_view text) { write(text, true); }

std::optional<std::string> Console::readLine() {
    bool cut = false;
    return readReply(cut);
}

// Reads up to a newline or end of input and keeps at most maxReplyBytes. The rest of an over-long
// line is consumed and dropped, with `cut` set. An empty line gives "", and nullopt means input
// ended before any byte. One trailing '\r' from CRLF input is removed.
std::optional<std::string> Console::readReply(bool& cut) {
    flush();
    std::string result;
    bool any = false;
    cut = false;
    for (;;) {
        const int c = std::fgetc(in_);
        if (c == EOF) {
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        if (result.size() < maxReplyBytes) {
            result.push_back(static_cast<char>(c));
        } else {
            cut = true;
        }
    }
    if (!any) {
        return std::nullopt;
    }
    if (!result.empty() && result.back() == '\r') {
        result.pop_back();
    }
    return result;
}

std::optional<std::int64_t> Console::readInteger(const std::function<void()>& askAgain) {
    for (;;) {
        bool cut = false;
        std::optional<std::string> reply = readReply(cut);
        if (!reply) {
            return std::nullopt;
        }
        if (cut) {
            reply->clear(); // not an integer, however it starts
        }
        std::string_view text = *reply;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
            text.remove_prefix(1);
        }
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
            text.remove_suffix(1);
        }
        // from_chars rejects a leading '+', so it is stripped here. For example, " +42 " gives 42.
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
        }
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole trimmed text must parse, so "12abc" or an empty reply asks again.
        if (!text.empty() && end == text.data() + text.size()) {
            if (error == std::errc()) {
                return value;
            }
            if (error == std::errc::result_out_of_range) {
                // A number too long for 64 bits is still a number, and not 0.
                return text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                           : std::numeric_limits<std::int64_t>::max();
            }
        }
        // Each bad reply calls askAgain before reading again. Only end of input leaves the loop
        // without a value.
        if (askAgain) {
            askAgain();
        }
    }
}

// Does nothing unless interactive.
void Console::pause() {
    if (!interactive_) {
        return;
    }
    text("Press any key to continue . . .");
    flush();
    platform::waitForKey(in_);
    // Ends the prompt line once the key is pressed.
    line("");
    endedWithAWait_ = true;
}

// Flushes even when not interactive, so held output is never left unsent.
void Console::finalWait() {
    flush();
    if (interactive_) {
        platform::waitAtEnd(in_);
        endedWithAWait_ = true;
    }
}
