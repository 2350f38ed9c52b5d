/*
 * Runs the unpacking of one or several packages on a Console. For each package it prints the
 * banner and gets the package's path, asking when none was given. It then loads the file, picks
 * and guards an output folder, writes the package description and hands the atlases to
 * unpackAtlases. runUnpacker loops over the command line's packages, carries an index path found
 * for one over to the next, and stops early when the user asks to exit. Format errors and
 * RunAborted become console lines ending in "Now Exit"; the result is exitSuccess or exitFailure.
 */
#include "app/Unpacker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/readPackageFile.h"
#include "core/FatalError.h"
#include "core/Constants.h"
#include "core/withMemoryFor.h"
#include "platform/FileSystem.h"
#include "platform/OutputFolder.h"
#include "platform/Platform.h"
#include "atlas/OutputBudget.h"
#include "atlas/unpackAtlases.h"
#include "description/writeDescriptionFile.h"
#include "description/writePackageDescription.h"
#include "package/readPackage.h"

namespace {

void printBanner(Console& console) {
    console.line("This program can unpack all image resource from resource-package, Programming By Kestrivan");
    constexpr std::uint64_t keys[] = {4817263905172634851ULL, 3920481756203948172ULL, 12093847561029384756ULL};
    console.line("The Key Is : " + std::to_string(keys[0]) + " OR " + std::to_string(keys[1]) + " OR " +
                 std::to_string(keys[2]));
    console.line("Choose ResourcePackage");
    console.line("\t.obb : Android");
    console.line("\t.rsb : iOS");
    console.line("\t.rsb.smf : Android(Ver.CN)");
}

// Every failed package run ends through here: "Now Exit", a pause when asked for, and exitFailure.
int endRun(Console& console, bool pause) {
    console.line("Now Exit");
    if (pause) {
        console.pause();
    }
    return exitFailure;
}

std::string joined(const std::string& folder, const std::string& name) {
    // Adds a separator only when the folder lacks a trailing one: "out" and "~p.rsb" give "out", a
    // separator, then "~p.rsb", and "out" with a trailing separator is not doubled.
    return folder + (folder.ends_with(pathSeparator) ? "" : std::string(1, pathSeparator)) + name;
}

// The output folder: "~" + the package's name beside the package, or the
// folder given with -o (taken against the start folder when relative); with
// several packages, "~" + the package's name inside that folder.
std::string outputFolderFor(const Console& console, const std::string& selected, const CommandLine& options) {
    const std::string ownName = std::string(outputFolderPrefix().view()) + fileNameOf(selected);
    if (options.outputFolder) {
        std::string text = resolveGivenPath(*options.outputFolder, console.startFolder());
        // An -o path that resolves to nothing becomes ".", so joined yields "." plus separator
        // plus the name rather than a name at the root.
        if (text.empty()) {
            text.push_back('.');
        }
        // With one package, or none yet in the asking run, the -o folder is used as it is; only
        // several packages each get their own "~name" inside it.
        return options.packagePaths.size() > 1 ? joined(text, ownName) : text;
    }
    return joined(folderOf(selected), ownName);
}

} // namespace

int processPackage(Console& console, OutputFolder& folder, const CommandLine& options, const StringBuffer& fileName,
                   std::span<const std::uint8_t> packageBuffer, std::string* chosenIndexPath) {
    console.line("Now Analysis ResourcePackage Information");
    PackageRecords records;
    withMemoryFor("the package's records", [&] { readPackage(packageBuffer, records); });
    // -max-output wins when given, else the budget comes from the package's size. The
    // description's bytes count against it, and the atlas stage starts with them as already spent.
    const std::uint64_t budget = options.maxOutput.value_or(defaultOutputBudget(packageBuffer.size()));
    std::uint64_t descriptionBytes = 0;
    try {
        descriptionBytes = withMemoryFor("the package description",
                                         [&] { return writePackageDescription(folder, fileName, records, budget); });
    } catch (const DescriptionOverBudget&) {
        passOutputBudget("Writing the description Information.json", budget);
    }
    console.line("Finish : Analysis ResourcePackage Information");

    console.line("Now OutPut Atlas Resource");
    AtlasOutputSettings settings;
    settings.indexPath = options.indexPath;
    settings.skipUnknown = options.skipUnknown;
    // 0 means -j was not given; hardware_concurrency may itself return 0, hence the floor of 1.
    settings.jobs = options.jobs != 0 ? options.jobs : std::max(1U, std::thread::hardware_concurrency());
    settings.outputBudget = budget;
    settings.outputSpent = descriptionBytes;
    settings.extractAll = options.extractAll;
    settings.selection = FileSelection(options.onlyPatterns);
    settings.keepExtracted = options.keepExtracted;
    settings.compression = options.compression;
    // unpackAtlases stores where the index file was read, for runUnpacker to reuse with later
    // packages.
    settings.chosenIndexPath = chosenIndexPath;
    settings.gallery = options.gallery;
    const bool allWritten = unpackAtlases(console, folder, settings, packageBuffer, records);
    console.line("Finish : OutPut Atlas Resource");
    // Any atlas not written makes the package's status a failure, though its finish line is still
    // printed.
    return allWritten ? exitSuccess : exitFailure;
}

namespace {

// The run for one package, as runUnpacker describes it. `exitRequested` is
// set when the user answered the unlisted-format prompt with 0;
// `chosenIndexPath` receives the path the index file was read from.
int unpackPackage(Console& console, const CommandLine& options, const std::optional<std::string>& packagePath,
                  bool& exitRequested, std::string& chosenIndexPath) {
    printBanner(console);

    // With no path given, chooseFile asks the user; the chosen path is echoed as the input line.
    const std::string selected = chooseFile(console, packagePath);
    console.line("InPut : " + selected);

    std::vector<std::string> failureLines;
    std::optional<PackageFile> package = readPackageFile(selected, failureLines);
    // readPackageFile has filled failureLines with what is printed before "Now Exit".
    if (!package) {
        for (const std::string& line : failureLines) {
            console.line(line);
        }
        return endRun(console, true);
    }

    int status = exitSuccess;
    try {
        // OutputFolder lives only inside this try, and every protect call runs before
        // processPackage writes anything.
        OutputFolder folder(outputFolderFor(console, selected, options));
        // The run's input may lie in the output folder: no write may replace it.
        if (package->identity()) {
            folder.protect(*package->identity(), "the package being unpacked");
        }
        if (options.indexPath) {
            // Known before Information.json is written, though read only later.
            if (const std::optional<platform::FileIdentity> index = fileIdentityOfPath(
                    resolveGivenPath(*options.indexPath, console.startFolder()))) {
                folder.protect(*index, "the index file being read");
            }
        }
        // So are the other packages of the command line, unpacked before or
        // after this one: a package waiting its turn may lie in this output.
        for (const std::string& other : options.packagePaths) {
            if (const std::optional<platform::FileIdentity> identity = fileIdentityOfPath(
                    resolveGivenPath(other, console.startFolder()))) {
                folder.protect(*identity, "a package named on the command line");
            }
        }
        status =
            processPackage(console, folder, options, StringBuffer::fromBytes(fileNameOf(selected)), package->view(),
                           &chosenIndexPath);
    } catch (const PackageFormatError& error) {
        console.line("ResourcePackage : Format Error");
        console.line(std::string("\t") + error.what());
        return endRun(console, true);
    } catch (const RunAborted& abort) {
        // Only an ExitRequested stops the later packages in runUnpacker; any other abort ends this
        // package alone, pausing as the abort says.
        exitRequested = dynamic_cast<const ExitRequested*>(&abort) != nullptr;
        for (const std::string& line : abort.lines()) {
            console.line(line);
        }
        return endRun(console, abort.pause());
    }

    package.reset();
    // Reached only when no exception left the try; `status` still carries an atlas failure, so a
    // package can print "Finish!" and still fail.
    console.line("Finish!");
    console.finalWait();
    return status;
}

} // namespace

int runUnpacker(Console& console, const CommandLine& options) {
    std::string chosenIndexPath;
    // No package on the command line means one run that asks for its package, with no later
    // packages for an exit request to stop.
    if (options.packagePaths.empty()) {
        bool exitRequested = false;
        return unpackPackage(console, options, std::nullopt, exitRequested, chosenIndexPath);
    }
    // The index file asked for with the first package serves the others too
    // (several packages dropped on the program at once).
    CommandLine current = options;
    int status = exitSuccess;
    for (const std::string& path : options.packagePaths) {
        bool exitRequested = false;
        // A failing package does not stop the loop; it only makes the whole run's status
        // exitFailure.
        if (unpackPackage(console, current, path, exitRequested, chosenIndexPath) != exitSuccess) {
            status = exitFailure;
        }
        // An index given with -f stays as it is. Otherwise the first path read is kept: one found
        // while unpacking the first of three packages then serves the other two.
        if (!current.indexPath && !chosenIndexPath.empty()) {
            current.indexPath = chosenIndexPath;
        }
        if (exitRequested) {
            break;
        }
    }
    return status;
}
