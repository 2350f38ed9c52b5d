/*
 * Turns the program's arguments into a CommandLine, or into nothing with `error` set to a one-line
 * reason. One pass reads options and package paths in order. Options with a value consume the next
 * argument through takeValue, which refuses a missing, repeated or empty value. After the pass,
 * the result must name a package unless help or version was asked for. With -o and several
 * packages, no two package names may land in the same output folder. An empty argument list
 * returns the default CommandLine untouched; every other call sets `interactive` to false.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <string_view>

#include "app/usageFile.h"
#include "atlas/OutputBudget.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string& error) {
    CommandLine line;
    if (arguments.empty()) {
        return line;
    }
    line.interactive = false;
    // Options that take one value are refused when given twice, whichever
    // of their spellings is used: which one was meant is not for the
    // program to guess.
    std::optional<std::string> compression;
    std::optional<std::string> jobsText;
    std::optional<std::string> maxOutputText;
    bool optionsEnded = false; // after "--" every argument is a package, as in other tools
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded) {
            line.packagePaths.push_back(argument);
            continue;
        }
        // Copies arguments[i + 1] into `target` and moves i past it, so the loop resumes after the
        // value. On failure it fills `error` and the caller returns nothing: "-o" as the last
        // argument gives "option -o needs a value".
        auto takeValue = [&](std::optional<std::string>& target) -> bool {
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return false;
            }
            // A set `target` means the option came earlier, whichever spelling was used: "-j 2
            // --jobs 4" fails at --jobs.
            if (target) {
                error = "option " + argument + " given twice";
                return false;
            }
            // An empty value is most often an unset variable in a script:
            // "-o ''" must not quietly mean the current folder.
            if (arguments[i + 1].empty()) {
                error = "option " + argument + " needs a value that is not empty";
                return false;
            }
            target = arguments[++i];
            return true;
        };
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            line.showHelp = true;
        } else if (argument == "--version") {
            line.showVersion = true;
        } else if (argument == "-f") {
            if (!takeValue(line.indexPath)) {
                return std::nullopt;
            }
        } else if (argument == "-o") {
            if (!takeValue(line.outputFolder)) {
                return std::nullopt;
            }
        } else if (argument == "--skip-unknown") {
            line.skipUnknown = true;
        } else if (argument == "--all") {
            line.extractAll = true;
        } else if (argument == "--keep-extracted") {
            line.keepExtracted = true;
        } else if (argument == "--list") {
            line.list = true;
        } else if (argument == "--gallery") {
            line.gallery = true;
        } else if (argument == "--only") {
            // --only may repeat, each pattern being appended, so it does without takeValue's
            // given-twice check; a missing or empty pattern still fails.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                error = "option --only needs a pattern";
                return std::nullopt;
            }
            line.onlyPatterns.push_back(arguments[++i]);
        } else if (argument == "-j" || argument == "--jobs") {
            if (!takeValue(jobsText)) {
                return std::nullopt;
            }
            const std::string& value = *jobsText;
            unsigned jobs = 0;
            // from_chars takes plain decimal digits only: "+4", " 4" and "4x" all fail, the last
            // because `end` stops short. A value past unsigned's range sets a non-zero code. "300"
            // parses but is over 256, and "0" is under 1, so both are refused.
            const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), jobs);
            if (code != std::errc() || end != value.data() + value.size() || jobs == 0 || jobs > 256) {
                error = "option " + argument + " needs a number from 1 to 256";
                return std::nullopt;
            }
            line.jobs = jobs;
        } else if (argument == "--max-output") {
            if (!takeValue(maxOutputText)) {
                return std::nullopt;
            }
            // The text is kept in maxOutputText only for the given-twice check; parseByteSize
            // returns nothing for text it refuses.
            line.maxOutput = parseByteSize(*maxOutputText);
            if (!line.maxOutput) {
                error = "option " + argument + " needs a size in bytes, with K, M, G or T for powers of 1024";
                return std::nullopt;
            }
        } else if (argument == "--compression") {
            if (!takeValue(compression)) {
                return std::nullopt;
            }
            // Spellings must match exactly, so "Fast" is refused; "default" maps to
            // PngCompression::standard.
            if (*compression == "fast") {
                line.compression = PngCompression::fast;
            } else if (*compression == "default") {
                line.compression = PngCompression::standard;
            } else if (*compression == "best") {
                line.compression = PngCompression::best;
            } else {
                error = "option --compression needs fast, default or best";
                return std::nullopt;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option " + argument;
            return std::nullopt;
        } else {
            line.packagePaths.push_back(argument);
        }
    }
    // Checked only after the whole pass, so -h or --version anywhere excuses the missing package;
    // an unknown option has already failed before this.
    if (!line.showHelp && !line.showVersion && line.packagePaths.empty()) {
        error = "no package given";
        return std::nullopt;
    }
    // Only with -o: without it each package's folder lies beside that package, and --list writes
    // no output folders at all.
    if (line.outputFolder && line.packagePaths.size() > 1 && !line.list) {
        // Each package goes to OUTDIR/~name: two whose names the system takes
        // for one (on Windows, names differing in letter case) would share a
        // folder. The packages dropped on the program at once are a few
        // thousand at most, so every pair is compared.
        std::vector<std::string> names;
        // With "a/Pack.rsb b/pack.rsb -o out" on a system that ignores case, this gives "two
        // packages named Pack.rsb and pack.rsb would share the folder out/~pack.rsb". Equal names
        // are printed once.
        for (const std::string& path : line.packagePaths) {
            std::string name = fileNameOf(path);
            for (const std::string& earlier : names) {
                if (platform::sameEntryName(earlier, name)) {
                    error = "two packages named " + earlier + (earlier == name ? "" : " and " + name) +
                            " would share the folder " + *line.outputFolder + "/~" + name;
                    return std::nullopt;
                }
            }
            names.push_back(std::move(name));
        }
    }
    return line;
}

std::string usageText() {
    return std::string(usageFile());
}
