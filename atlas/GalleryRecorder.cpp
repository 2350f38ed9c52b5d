#include "atlas/GalleryRecorder.h"

#include <algorithm>
#include <string_view>

#include "core/FatalError.h"

#include "gallery/makeThumbnail.h"
#include "gallery/renderGalleryPage.h"
#ifdef _WIN32
#include "platform/windowsName.h"
#endif

namespace {

// A packet path below `folder` with ".png" after its last component.
PathList pngPathBelow(std::string_view folder, const StringBuffer& name) {
    PathList path = PathList::fromText(folder);
    path.appendSplit(name.view());
    path.last().append(".png");
    return path;
}

// The components of `path` as the names of the files on the disk, which the
// page's links must name: the output folder passes over empty and "."
// components, and on Windows a name is the UTF-16 form of its bytes
// (windowsNameOf), which a URL gives as UTF-8.
std::vector<std::string> diskComponents(const PathList& path) {
    std::vector<std::string> components;
    for (const StringBuffer& component : path) {
        const std::string_view text = component.view();
        if (text.empty() || text == ".") {
            continue;
        }
#ifdef _WIN32
        components.push_back(utf8Of(windowsNameOf(text)));
#else
        components.emplace_back(text);
#endif
    }
    return components;
}

// The same key for the paths of the components `path` that name one file:
// the components as they are, and on Windows, whose file names ignore
// letter case, with ASCII letters in lower case. (Windows also folds other
// letters; two such names are taken as two files, so that a card is never
// said to be replaced when it was not.)
std::string pathKey(const std::vector<std::string>& path) {
    std::string key;
    for (const std::string& component : path) {
        key += component;
        key.push_back('\0');
    }
#ifdef _WIN32
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
#endif
    return key;
}

// The last name of a folder's path, for the page's title: "." and ".."
// steps are taken back as the path walks them ("-o ." names the current
// folder, "-o .." its parent, not "." or ".."). The root stays itself.
std::string folderName(std::string_view path) {
    std::size_t up = 0; // ".." steps not yet taken back
    for (;;) {
        while (path.size() > 1U && (path.back() == '/' || path.back() == '\\')) {
            path.remove_suffix(1);
        }
        const std::size_t cut = path.find_last_of("/\\");
        if (cut == std::string_view::npos || path.size() == 1U) {
            return std::string(path); // a bare name, or the root
        }
        const std::string_view last = path.substr(cut + 1U);
        path = path.substr(0, cut == 0 ? 1U : cut); // the root keeps its separator
        if (last == "..") {
            ++up;
        } else if (last != ".") {
            if (up == 0) {
                return std::string(last);
            }
            --up;
        }
    }
}

} // namespace

GalleryRecorder::GalleryRecorder(const AtlasPlan& plan, const PackageRecords& records, std::string_view folderPath)
    : plan_(plan), records_(records) {
    page_.title = folderName(folderPath);
    for (const PlannedVisit& visit : plan.visits) {
        if (visit.atlases.empty()) {
            sectionOf_.emplace_back();
            continue;
        }
        sectionOf_.emplace_back(page_.sections.size());
        GallerySection& section = page_.sections.emplace_back();
        section.groupName = nameText(records.groups[visit.group].name);
        section.subGroupName = nameText(records.subGroups[visit.subGroup].name);
        section.subGroup = visit.subGroup;
        for (const PlannedAtlas& planned : visit.atlases) {
            GalleryAtlas& atlas = section.atlases.emplace_back();
            atlas.name = records.packetFileLists[visit.subGroup][planned.entry].name.view();
            atlas.width = planned.texture->width;
            atlas.height = planned.texture->height;
            if (planned.format != nullptr) {
                atlas.formatName = planned.format->name.view();
            }
        }
    }
}

GalleryAtlas* GalleryRecorder::atlasAt(std::size_t v, std::size_t a) {
    const std::optional<std::size_t> section = sectionOf_.at(v);
    return section ? &page_.sections[*section].atlases.at(a) : nullptr;
}

bool GalleryRecorder::reported(Console& console, OutputFolder& folder, std::size_t v, std::size_t a,
                               const DecodeOutcome& outcome, std::span<const std::uint8_t> thumbnail) {
    GalleryAtlas* atlas = atlasAt(v, a);
    if (atlas == nullptr) {
        return true;
    }
    if (outcome.width != 0 && outcome.height != 0) {
        atlas->width = outcome.width;
        atlas->height = outcome.height;
    }
    if (!outcome.succeeded) {
        atlas->state = AtlasState::failed;
        atlas->reason = outcome.failureReason;
        return true;
    }
    const StringBuffer& name = records_.packetFileLists[plan_.visits[v].subGroup][plan_.visits[v].atlases[a].entry].name;
    atlas->state = AtlasState::written;
    atlas->pngBytes = outcome.pngBytes;
    atlas->pngPath = diskComponents(pngPathBelow("OutPut", name));
    showsItsPath(CardPlace {*sectionOf_.at(v), a}, true);
    const PathList thumbnailPath = pngPathBelow("Gallery", name);
    if (const auto reason = folder.writeFile(thumbnailPath, thumbnail)) {
        console.line("\t\t\tThumbnail : Cannot Write File : " + OutputFolder::shown(thumbnailPath) + " : " + *reason);
        return false;
    }
    atlas->thumbnailPath = diskComponents(thumbnailPath);
    const ImageSize size = thumbnailSize(ImageSize {atlas->width, atlas->height});
    atlas->thumbnailWidth = size.width;
    atlas->thumbnailHeight = size.height;
    return true;
}

void GalleryRecorder::skipped(std::size_t v, std::size_t a) {
    if (GalleryAtlas* atlas = atlasAt(v, a)) {
        atlas->state = AtlasState::skipped;
        atlas->reason = "format code " + std::to_string(plan_.visits[v].atlases[a].texture->format) +
                        " is not in the index file";
    }
}

void GalleryRecorder::repeated(std::size_t v, std::size_t a, std::size_t earlier) {
    GalleryAtlas* atlas = atlasAt(v, a);
    const GalleryAtlas* before = atlasAt(earlier, a);
    if (atlas != nullptr && before != nullptr) {
        *atlas = *before;
        if (atlas->state == AtlasState::written) {
            showsItsPath(CardPlace {*sectionOf_.at(v), a}, false);
        }
    }
}

void GalleryRecorder::showsItsPath(CardPlace place, bool replacesOthers) {
    GalleryAtlas& atlas = page_.sections[place.section].atlases[place.atlas];
    std::vector<CardPlace>& cards = cardsOfPath_[pathKey(atlas.pngPath)];
    if (replacesOthers) {
        const GallerySection& by = page_.sections[place.section];
        for (const CardPlace& earlier : cards) {
            GalleryAtlas& replaced = page_.sections[earlier.section].atlases[earlier.atlas];
            replaced.state = AtlasState::replaced;
            replaced.reason = "its PNG was replaced by the atlas of the same path in " + by.groupName + " / " +
                              by.subGroupName;
            // Its thumbnail, at the same path under "Gallery", was replaced too.
            replaced.thumbnailPath.clear();
        }
        cards.clear();
    }
    cards.push_back(place);
}

std::optional<std::string> GalleryRecorder::writePage(OutputFolder& folder, std::string endReason) {
    for (GallerySection& section : page_.sections) {
        for (GalleryAtlas& atlas : section.atlases) {
            if (atlas.state == AtlasState::notReached) {
                atlas.reason = "the run ended before this atlas";
            }
        }
    }
    page_.endReason = std::move(endReason);
    const std::string html = renderGalleryPage(page_);
    const PathList path = PathList::fromText("Gallery.html");
    return folder.writeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()));
}

std::string GalleryRecorder::whyTheRunEnded(const std::exception_ptr& end) {
    try {
        std::rethrow_exception(end);
    } catch (const ExitRequested&) {
        return "the answer 0 at an unlisted format";
    } catch (const RunAborted& abort) {
        std::string reason;
        for (const std::string& line : abort.lines()) {
            reason += (reason.empty() ? "" : " ") + line.substr(std::min(line.find_first_not_of('\t'), line.size()));
        }
        return reason;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "the run was ended";
    }
}
