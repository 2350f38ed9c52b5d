#include "app/closingWait.h"

// True only when the run did not end waiting itself and its console belongs to it alone, on both
// streams.
bool waitsBeforeClosing(bool endedWithAWait, std::optional<unsigned> consoleProcesses, bool inputIsConsole,
                        bool outputIsConsole) {
    return !endedWithAWait && consoleProcesses == 1U && inputIsConsole && outputIsConsole;
}
