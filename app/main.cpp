#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/CommandLine.h"
#include "app/Unpacker.h"
#include "app/closingWait.h"
#include "app/listPackages.h"
#include "platform/Console.h"
#include "platform/Platform.h"
#include "platform/Interruption.h"

namespace {

// Where the run's messages go: standard output, or standard error for
// --list, whose standard output holds the listing alone.
std::FILE* messageStream = stdout;

// The run's last line when it ends by an exception no stage expected; plain
// output calls, since memory may be short.
int endUnexpectedly(const char* reason, const char* detail) {
    std::fflush(stdout);
    std::fputs(reason, messageStream);
    if (detail != nullptr) {
        std::fputs(detail, messageStream);
    }
    std::fputs("\nNow Exit\n", messageStream);
    std::fflush(messageStream);
    return exitFailure;
}

// Writes the usage or the version on standard output; text that cannot be
// written is a failure, said on standard error, as for the run's messages.
int printText(const std::string& text, const char* what) {
    errno = 0;
    const bool written = std::fputs(text.c_str(), stdout) != EOF;
    if (std::fflush(stdout) != 0 || !written) {
        const int error = platform::streamWriteError(errno != 0 ? errno : EIO);
        std::fprintf(stderr, "resunpack: cannot write the %s: %s\n", what, platform::errorText(error).c_str());
        return exitFailure;
    }
    return exitSuccess;
}

// `endedWithAWait` tells whether the run's last act was a wait for the user
// (the interactive run's pause or final wait).
int run(int argc, char** argv, bool& endedWithAWait) {
    const std::vector<std::string> arguments = platform::commandLineArguments(argc, argv);
    std::string error;
    const std::optional<CommandLine> options = parseCommandLine(arguments, error);
    if (!options) {
        std::fprintf(stderr, "resunpack: %s\n\n%s", error.c_str(), usageText().c_str());
        return exitUsage;
    }
    if (options->showHelp) {
        return printText(usageText(), "usage");
    }
    if (options->showVersion) {
        // The commit is empty when the sources did not come from git.
        std::string version = "resunpack " RESUNPACK_VERSION;
        if (!std::string_view(RESUNPACK_COMMIT).empty()) {
            version += " (commit " RESUNPACK_COMMIT ")";
        }
        return printText(version + "\n", "version");
    }
    if (options->list) {
        messageStream = stderr;
        Console listing(stdin, stdout, false);
        Console messages(stdin, stderr, false);
        return listPackages(listing, messages, *options);
    }
    platform::outliveClosedOutput();
    Console console(stdin, stdout, options->interactive);
    const int status = runUnpacker(console, *options);
    endedWithAWait = console.endedWithAWait();
    // As for the listing: messages that could not be written (a full disk
    // under a redirected log, a closed output) are a failure, said on
    // standard error, whatever became of the files.
    if (console.writeError() != 0) {
        std::fprintf(stderr, "resunpack: cannot write the messages: %s\n",
                     platform::errorText(console.writeError()).c_str());
        return exitFailure;
    }
    return status;
}

// The wait before a console window made for this run closes (see
// waitsBeforeClosing), whatever the run's end.
void waitBeforeClosing() {
    std::fputs("Press any key to close this window . . .", stdout);
    std::fflush(stdout);
    platform::waitForKey(stdin);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// What the console was at the start: whether the window is the run's own.
struct ConsoleAtStart {
    std::optional<unsigned> processes;
    bool inputIsConsole = false;
    bool outputIsConsole = false;
};

int guardedRun(int argc, char** argv, ConsoleAtStart& start, bool& endedWithAWait) {
    // The one outermost handler: whatever no stage turned into a message of
    // its own ends the run here with one, never by std::terminate.
    try {
        platform::returnLargeBlocksPromptly();
        platform::prepareConsole();
        start = {platform::consoleProcessCount(), platform::isTerminal(stdin), platform::isTerminal(stdout)};
        // Before any other thread exists, so that only the watcher takes the signals.
        watchForInterruptions();
        platform::reportOversizedWrites();
        return run(argc, argv, endedWithAWait);
    } catch (const std::bad_alloc&) {
        return endUnexpectedly("Error: not enough memory for the run", nullptr);
    } catch (const std::system_error& error) {
        return endUnexpectedly("Error: the system refused a request: ", error.what());
    } catch (const std::exception& error) {
        return endUnexpectedly("Error: ", error.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    ConsoleAtStart start;
    bool endedWithAWait = false;
    const int status = guardedRun(argc, argv, start, endedWithAWait);
    if (waitsBeforeClosing(endedWithAWait, start.processes, start.inputIsConsole, start.outputIsConsole)) {
        waitBeforeClosing();
    }
    return status;
}
