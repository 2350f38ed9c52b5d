#pragma once

#include <optional>

// Whether a run waits for a key before it ends, so that its window stays open
// for the user to read the transcript: when the run did not end with a wait
// of its own (packages dropped on it or "Open with" never do; the run
// without arguments does, but for a bad index file) and its console was made
// for this run alone (`consoleProcesses` is 1: it closes with the program),
// reading keys from and writing to that console. A run started from a
// command prompt, a terminal or a script shares its console, has none, or
// has its streams redirected, and ends as it always did.
bool waitsBeforeClosing(bool endedWithAWait, std::optional<unsigned> consoleProcesses, bool inputIsConsole,
                        bool outputIsConsole);
