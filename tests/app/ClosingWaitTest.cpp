/*
 * Checks waitsBeforeClosing against a table of ways the program can be started, each row giving
 * what the console reports and whether a final keypress wait is expected.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/closingWait.h"

namespace {

// One table row: a label printed on mismatch, the four inputs passed to waitsBeforeClosing in
// field order, and the expected answer.
struct Start {
    const char* name;
    bool endedWithAWait;
    // Empty when there is no console to count processes on; both such rows, no console and a POSIX
    // terminal, expect no wait.
    std::optional<unsigned> consoleProcesses;
    bool inputIsConsole;
    bool outputIsConsole;
    bool waits;
};

// How the program was started, as the console tells it, and whether the run
// keeps its window open at the end.
TEST(ClosingWait, OnlyARunInAWindowOfItsOwnWaitsForAKey) {
    // In this table, only rows with a count of 1, both streams on the console and no earlier wait
    // expect true.
    const Start starts[] = {
        {"packages dropped on the program, or Open with", false, 1U, true, true, true},
        {"from a command prompt or PowerShell", false, 2U, true, true, false},
        {"from a batch file started by double-click", false, 3U, true, true, false},
        {"double-clicked, no arguments, ended with its own wait", true, 1U, true, true, false},
        {"double-clicked, no arguments, a bad index file: no wait of its own", false, 1U, true, true, true},
        {"a window of its own, input redirected", false, 1U, false, true, false},
        {"a window of its own, output redirected", false, 1U, true, false, false},
        {"no console at all", false, std::nullopt, false, false, false},
        {"POSIX terminal", false, std::nullopt, true, true, false},
    };
    for (const Start& start : starts) {
        EXPECT_EQ(waitsBeforeClosing(start.endedWithAWait, start.consoleProcesses, start.inputIsConsole,
                                     start.outputIsConsole),
                  start.waits)
            << start.name;
    }
}

} // namespace
