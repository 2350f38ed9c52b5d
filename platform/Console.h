#pragma once

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The program's one conversation with the user: every line goes to the output
// stream followed by a line end and a flush; answers come from the input stream.
// While a Hold is alive, lines gather in the console and go out together (see
// Hold).
class Console {
public:
    // Lines written while a hold is alive are kept until `flush`, until they
    // pass `heldLimit` bytes, until input is read or until the last hold
    // ends: one write to the system for many lines instead of one per line.
    // The caller flushes before anything that may wait, so that what the
    // console shows is never behind what the program is waiting for. Lines
    // still held when an interruption ends the process are not shown: writing
    // them then could block on a paused terminal or a full pipe.
    class Hold {
    public:
        explicit Hold(Console& console) : console_(console) { ++console_.holds_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() {
            if (--console_.holds_ == 0) {
                console_.flush();
            }
        }

    private:
        Console& console_;
    };
    static constexpr std::size_t heldLimit = 4096;

    // The user's relative answers are taken against the folder the program
    // started in, whatever the current directory is when they are asked.
    Console(std::FILE* in, std::FILE* out, bool interactive);

    // Writes the text and a line end, then flushes. On a terminal, what the
    // terminal would act on (see printableName; tabs stay) is shown as \xNN,
    // so that no name inside any message can move the cursor, clear the
    // screen or retitle the window; to a file or a pipe the text goes as it
    // is, as scripts read the transcript.
    void line(std::string_view text);
    // Writes the text without a line end, then flushes; escaped as by line.
    void text(std::string_view text);
    // Writes, as it is, a line made only of the program's own text (the
    // bell before the unlisted-format question).
    void ownLine(std::string_view text);

    // Writes out the lines held so far (see Hold).
    void flush();

    // The system's error number of the first write or flush that failed;
    // 0 while every one succeeded.
    int writeError() const { return writeError_; }

    // One line of input without its line end; nothing at end of input. A
    // line longer than maxReplyBytes keeps its first maxReplyBytes, the rest
    // up to the line end read and dropped: no path or number is that long,
    // and a large file piped in by mistake must not fill the memory.
    static constexpr std::size_t maxReplyBytes = std::size_t {1} << 20U;
    std::optional<std::string> readLine();
    // Reads an integer reply; one beyond 64 bits gives the nearest 64-bit
    // value. After a reply that is not an integer (a line cut at
    // maxReplyBytes is not one), `askAgain` (when given)
    // repeats the question and the next line is read; end of input gives
    // nothing.
    std::optional<std::int64_t> readInteger(const std::function<void()>& askAgain = {});

    // The console pause: in an interactive run prints "Press any key to continue . . ."
    // and waits for one key; in a scripted run does nothing.
    void pause();
    // The wait after "Finish!" in an interactive run (platform::waitAtEnd).
    void finalWait();
    // Whether the last thing this console did was one of those waits: the
    // user has read the transcript's end.
    bool endedWithAWait() const { return endedWithAWait_; }

    // A name taken from a package as this console shows it: on a terminal,
    // control bytes (below 0x20 except tab, and 0x7F) as \xNN, so that a name
    // cannot move the cursor, clear the screen or retitle the window; to a
    // file or a pipe exactly as stored, as scripts read the transcript.
    std::string packageName(std::string_view name) const;
    // Text as this console shows it: escaped on a terminal (see line).
    std::string shown(std::string_view text) const;

    bool interactive() const { return interactive_; }
    std::FILE* input() const { return in_; }
    const std::string& startFolder() const { return startFolder_; }

private:
    // readLine; `cut` says whether the line was longer than maxReplyBytes.
    std::optional<std::string> readReply(bool& cut);
    void write(std::string_view text, bool lineEnd);
    void send(std::string_view text, bool lineEnd);

    std::FILE* in_;
    std::FILE* out_;
    bool interactive_;
    bool toTerminal_;
    int writeError_ = 0;
    bool endedWithAWait_ = false;
    std::string startFolder_;
    unsigned holds_ = 0;
    std::string held_;
};
