#include "atlas/unpackAtlases.h"

#include <algorithm>
#include <exception>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "atlas/AtlasPlan.h"
#include "atlas/GalleryRecorder.h"
#include "atlas/LeadClaims.h"
#include "atlas/OrderedWorkPool.h"
#include "atlas/OutputBudget.h"
#include "atlas/decodeAtlasFile.h"
#include "atlas/reportDecodeOutcome.h"
#include "core/FatalError.h"
#include "core/printableName.h"
#include "core/withMemoryFor.h"
#include "description/loadTextureFormatIndex.h"
#include "package/PackageRange.h"
#include "package/extractPacket.h"
#include "package/writePacketFiles.h"
#include "platform/Deflate.h"
#include "platform/FileSystem.h"

namespace {

// `folder` followed by the components of a path inside a packet.
PathList underFolder(const PathList& folder, const StringBuffer& name) {
    PathList path;
    path.copyFrom(folder);
    path.appendSplit(name.view());
    return path;
}

std::string subGroupLabel(std::uint32_t index, const SubGroupInfo& info) {
    return "subgroup " + std::to_string(index) + " (" + printableName(nameText(info.name)) + ")";
}

// Asks whether to skip an atlas whose format code the index file does not
// list. True to skip; false to end the run (an answer of 0, or no answer).
bool skipUnlistedAtlas(Console& console, const AtlasOutputSettings& settings, std::uint32_t formatCode) {
    const std::string question = "\t\t\t  pass this atlas ? input 1 to continue, or input 0 to exit";
    console.ownLine("\t\t\t\a UnKnown TextureFormat Index : " + std::to_string(formatCode));
    console.line(question);
    if (settings.skipUnknown) {
        return true;
    }
    // A reply that is not a number gets the question again, so that the
    // user at a terminal does not take the wait for a hang.
    return console.readInteger([&] { console.line(question); }).value_or(0) != 0;
}

DecodeOutcome failedOutcome(const std::exception& error) {
    DecodeOutcome outcome;
    outcome.failureReason = error.what();
    return outcome;
}

// A packet's inflated blocks and the memory they hold against the pool's budget.
struct OpenedPacket {
    PacketBlocks blocks;
    MemoryCharge charge;
};
using SharedPacket = std::shared_ptr<const OpenedPacket>;

// An atlas decoded and encoded as PNG, waiting to be written in its turn.
struct EncodedAtlas {
    DecodeOutcome outcome;
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> thumbnail; // the gallery's, when it is made
    MemoryCharge charge;
};

// An atlas's result, handed from the worker that encodes it to the calling
// thread. The worker fills `value` and then sets `ready`; the calling thread
// reads `value` once it sees `ready`, and waits through the pool
// (OrderedWorkPool::waitForResults). A promise would do the same, but
// setting one makes a system call for every atlas, whoever waits.
struct EncodedSlot {
    bool expected = false; // the pool encodes this atlas
    std::atomic<bool> ready {false};
    EncodedAtlas value;

    bool isReady() const { return ready.load(std::memory_order_acquire); }
};

// Work on a visit done by the pool, reported in the visit's turn.
struct VisitWork {
    std::promise<SharedPacket> opened;
    std::future<SharedPacket> openedResult;             // valid when the pool opens the packet
    std::unique_ptr<EncodedSlot[]> encoded;             // one per planned atlas
    std::vector<std::optional<DecodeOutcome>> outcomes; // as reported, for visits that repeat this one
    std::vector<bool> copyLeftOut;                      // per atlas: its copy in "Temp" is not written yet
    LeadClaims lead;                                    // the first atlases, encoded while the packet inflates
};

// Tasks are ordered by visit, then by step: step 0 opens the packet, step
// n > 0 encodes its atlas n.
constexpr std::uint64_t taskOrder(std::size_t visit, std::size_t step) {
    return (std::uint64_t {visit} << 32U) | step;
}
// A visit's lead (see AtlasStage::runLead) comes after every other task: it
// only takes a thread that nothing else could use.
constexpr std::uint64_t leadOrder(std::size_t visit) { return (std::uint64_t {1} << 63U) | taskOrder(visit, 0); }

// Runs the atlas stage in three parts: the plan (every visit and atlas in run
// order, made before anything happens), the work (inflating packets and
// decoding and encoding atlases, on a fixed pool of threads, ahead of the
// reporting side and never past the point where the run ends for certain)
// and the report: the calling thread prints every line, writes every file
// and removes every extracted copy in run order, so that what a user sees is
// the same whatever the number of threads.
class AtlasStage {
public:
    AtlasStage(Console& console, OutputFolder& folder, const AtlasOutputSettings& settings,
               const TextureFormatIndex& formats, ByteSpan package, const PackageRecords& records)
        : console_(console), folder_(folder), settings_(settings), package_(package), records_(records),
          plan_(planAtlasStage(records, formats,
                               PlanChoices {settings.outputBudget, settings.extractAll, &settings.selection,
                                            !settings.keepExtracted, !settings.skipUnknown, settings.gallery, settings.outputSpent})),
          work_(plan_.visits.size()),
          cutoff_(firstCertainStop()) {
        std::uint64_t largestAtlasPixels = 0;
        for (std::size_t v = 0; v < plan_.visits.size(); ++v) {
            const PlannedVisit& visit = plan_.visits[v];
            VisitWork& work = work_[v];
            work.encoded = std::make_unique<EncodedSlot[]>(visit.atlases.size());
            work.outcomes.resize(visit.atlases.size());
            work.copyLeftOut.resize(visit.atlases.size());
            for (const PlannedAtlas& atlas : visit.atlases) {
                largestAtlasPixels = std::max(largestAtlasPixels, atlas.pixelCharge);
            }
        }
        // Room for two atlases' pixels in flight beside the one being
        // reported, and for many small ones: enough to keep two threads busy,
        // and a bound that does not grow with the threads. The packets'
        // inflated blocks are charged apart, as resident (at most
        // OrderedWorkPool::maxResident packets at once), so that a packet
        // larger than this budget still has its atlases encoded side by side.
        const unsigned jobs = std::max(1U, settings.jobs);
        poolBudget_ = 2U * largestAtlasPixels + poolBudgetBeyondPixels;
        try {
            pool_ = std::make_unique<OrderedWorkPool>(jobs, poolBudget_);
        } catch (const std::system_error& error) {
            throw RunAborted({std::string("Error: the system would not start a worker thread: ") + error.what()},
                             true);
        }
        if (pool_->threadCount() < jobs) {
            console_.line("\tJobs : " + std::to_string(pool_->threadCount()) + " of " + std::to_string(jobs) +
                          ", the system would not start more threads");
        }
        for (std::size_t v = 0; v < plan_.visits.size(); ++v) {
            if (plan_.visits[v].repeats || taskOrder(v, 0) >= cutoff_) {
                continue;
            }
            work_[v].openedResult = work_[v].opened.get_future();
            for (std::size_t a = 0; a < plan_.visits[v].atlases.size(); ++a) {
                work_[v].encoded[a].expected = poolEncodes(v, a);
            }
            submitOpen(v);
        }
        if (settings.gallery) {
            gallery_.emplace(plan_, records_, folder.path());
        }
    }

    AtlasStage(const AtlasStage&) = delete;
    AtlasStage& operator=(const AtlasStage&) = delete;

    bool run() {
        // The lines of atlases whose results are at hand go out together;
        // they are flushed before each wait (see showBeforeWaiting and
        // writeEncoded).
        const Console::Hold hold(console_);
        bool allWritten = true;
        try {
            for (std::size_t v = 0; v < plan_.visits.size(); ++v) {
                if (!reportVisit(v)) {
                    allWritten = false;
                }
            }
        } catch (...) {
            writeGallery(std::current_exception());
            throw;
        }
        return writeGallery() && allWritten;
    }

private:
    // Writes "Gallery.html" when the run makes one; false, said on the
    // console, when it cannot be written.
    bool writeGallery() {
        if (!gallery_) {
            return true;
        }
        if (const auto reason = gallery_->writePage(folder_, "")) {
            console_.line("Cannot Write File : Gallery.html : " + *reason);
            return false;
        }
        return true;
    }
    // The same for a run that ends early with `end`; says nothing, as the
    // reason the run ends is the one to give.
    void writeGallery(const std::exception_ptr& end) noexcept {
        try {
            if (gallery_) {
                (void)gallery_->writePage(folder_, GalleryRecorder::whyTheRunEnded(end));
            }
        } catch (...) {
        }
    }

    static constexpr std::uint64_t poolBudgetBeyondPixels = std::uint64_t {32} << 20;

    // What encoding an atlas holds at most: its pixels and about half as much
    // again of PNG. An image that hardly compresses makes PNG data nearly as
    // large as its pixels, so such an atlas may hold about half its pixels'
    // bytes more than it is charged. Charging every atlas for that worst
    // case, which most never reach, left fewer atlases in flight: two jobs
    // ran 1.46 instead of about 1.8 times as fast as one.
    static std::uint64_t atlasCost(const PlannedAtlas& atlas) { return atlas.pixelCharge + atlas.pixelCharge / 2U; }

    // The order of the first task past which the run ends for certain.
    std::uint64_t firstCertainStop() const {
        for (std::size_t v = 0; v < plan_.visits.size(); ++v) {
            const PlannedVisit& visit = plan_.visits[v];
            if (visit.overBudget) {
                return taskOrder(v, 0);
            }
            for (std::size_t a = 0; a < visit.atlases.size(); ++a) {
                if (visit.atlases[a].overBudget) {
                    return taskOrder(v, a + 1U);
                }
            }
        }
        return taskOrder(plan_.visits.size(), 0);
    }

    bool poolEncodes(std::size_t v, std::size_t a) const {
        const PlannedAtlas& atlas = plan_.visits[v].atlases[a];
        return atlas.format != nullptr && taskOrder(v, a + 1U) < cutoff_;
    }

    std::uint64_t packetCost(std::uint32_t k) const {
        const PacketHeader& header = records_.packetHeaders[k];
        std::uint64_t cost = 0;
        if ((header.compressionFlags & compressResourceFlag) != 0) {
            cost += header.resourceDataSize;
        }
        if ((header.compressionFlags & compressAtlasFlag) != 0) {
            cost += header.atlasDataSize;
        }
        return cost;
    }

    void submitOpen(std::size_t v) {
        const std::uint32_t k = plan_.visits[v].subGroup;
        pool_->submitResident(taskOrder(v, 0), packetCost(k), [this, v, k](MemoryCharge charge) {
            VisitWork& work = work_[v];
            if (pastFailedOpening(taskOrder(v, 0))) {
                // An earlier packet could not be opened, and the run ends
                // there: this one would be inflated for nothing.
                work.lead.close();
                work.opened.set_exception(
                    std::make_exception_ptr(std::logic_error("a packet after one that failed to open was reported")));
                return;
            }
            try {
                // Cheap checks first: a bad list should not cost an inflation,
                // and the lead reads the files the list names.
                checkSubGroupPacketFiles(records_, k);
                if (leadHelps(v)) {
                    pool_->submit(leadOrder(v), poolBudget_ / 2U,
                                  [this, v](MemoryCharge leadCharge) { runLead(v, std::move(leadCharge)); });
                }
                std::shared_ptr<const OpenedPacket> opened;
                std::size_t firstOwn = 0; // the atlases before it are the lead's
                {
                    // However the opening ends, the lead takes no more atlases.
                    struct CloseLead {
                        LeadClaims& claims;
                        std::size_t& taken;
                        ~CloseLead() { taken = claims.close(); }
                    } closeLead {work.lead, firstOwn};
                    opened = std::make_shared<const OpenedPacket>(
                        OpenedPacket {openCheckedSubGroupPacket(package_, records_, k), std::move(charge)});
                }
                std::vector<OrderedWorkPool::Submission> encodes;
                encodes.reserve(plan_.visits[v].atlases.size() - firstOwn);
                for (std::size_t a = firstOwn; a < plan_.visits[v].atlases.size(); ++a) {
                    if (poolEncodes(v, a)) {
                        encodes.push_back(encodeTask(v, a, opened));
                    }
                }
                pool_->submitAll(std::move(encodes));
                work.opened.set_value(std::move(opened));
            } catch (...) {
                work.lead.close();
                noteFailedOpening(taskOrder(v, 0));
                work.opened.set_exception(std::current_exception());
            }
        });
    }

    // A packet that cannot be opened ends the run when the report reaches
    // it, so the tasks queued for later packets are of no use from then on.
    // Without this mark, the workers went on inflating up to two more
    // packets of any size while the report caught up with the failure.
    void noteFailedOpening(std::uint64_t order) {
        std::uint64_t earliest = firstFailedOpening_.load(std::memory_order_relaxed);
        while (order < earliest &&
               !firstFailedOpening_.compare_exchange_weak(earliest, order, std::memory_order_relaxed)) {
        }
    }
    bool pastFailedOpening(std::uint64_t order) const {
        return order > firstFailedOpening_.load(std::memory_order_relaxed);
    }

    OrderedWorkPool::Submission encodeTask(std::size_t v, std::size_t a, SharedPacket packet) {
        const PlannedAtlas& atlas = plan_.visits[v].atlases[a];
        return {taskOrder(v, a + 1U), atlasCost(atlas),
                [this, v, a, packet = std::move(packet)](MemoryCharge charge) mutable {
                    if (pastFailedOpening(taskOrder(v, a + 1U))) {
                        EncodedAtlas skipped;
                        skipped.outcome.failureReason = "an earlier packet failed to open";
                        deliver(v, a, std::move(skipped));
                        return;
                    }
                    const PacketFileEntry& entry =
                        records_.packetFileLists[plan_.visits[v].subGroup][plan_.visits[v].atlases[a].entry];
                    // The entry was checked against its block when the packet was opened.
                    const ByteSpan source = packet->blocks.atlasData().subspan(entry.offset, entry.size);
                    EncodedAtlas encoded =
                        encodeAtlas(plan_.visits[v].atlases[a], source, [&packet] { packet.reset(); });
                    encoded.charge = std::move(charge);
                    encoded.charge.shrinkTo(encoded.png.size() + encoded.thumbnail.size());
                    deliver(v, a, std::move(encoded));
                }};
    }

    void deliver(std::size_t v, std::size_t a, EncodedAtlas encoded) {
        EncodedSlot& slot = work_[v].encoded[a];
        slot.value = std::move(encoded);
        slot.ready.store(true, std::memory_order_release);
    }

    // Decodes and encodes one atlas from its texture bytes, which
    // `sourceDone` may let go once the pixels are decoded: a packet's
    // inflated data need not wait for the PNG encoding.
    EncodedAtlas encodeAtlas(const PlannedAtlas& atlas, ByteSpan source, const std::function<void()>& sourceDone) const {
        EncodedAtlas encoded;
        try {
            encoded.outcome =
                encodeAtlasImage(source, ImageSize {atlas.texture->width, atlas.texture->height}, atlas.pixelFormat,
                                 encoded.png, sourceDone, settings_.compression,
                                 settings_.gallery ? &encoded.thumbnail : nullptr);
        } catch (const std::exception& error) {
            encoded.png.clear();
            encoded.outcome = failedOutcome(error);
        }
        return encoded;
    }

    // Whether visit v's packet takes long enough to inflate that its first
    // atlases are worth a lead: with more than one thread, a compressed
    // atlas block of some megabytes and an atlas to encode.
    static constexpr std::uint64_t leadBlockBytes = std::uint64_t {2} << 20;
    bool leadHelps(std::size_t v) const {
        const PlannedVisit& visit = plan_.visits[v];
        const PacketHeader& header = records_.packetHeaders[visit.subGroup];
        if (pool_->threadCount() < 2U || v >= (std::size_t {1} << 31U) ||
            (header.compressionFlags & compressAtlasFlag) == 0 || header.atlasDataSize < leadBlockBytes) {
            return false;
        }
        for (std::size_t a = 0; a < visit.atlases.size(); ++a) {
            if (poolEncodes(v, a)) {
                return true;
            }
        }
        return false;
    }

    // The lead of visit v: while another thread inflates the packet's whole
    // atlas block, it reads the same zlib stream front to back on its own
    // (slower, but at once) and encodes the packet's first atlases, which the
    // report needs first, on a thread that would otherwise wait for the
    // inflation. It takes an atlas only once its bytes are read
    // (LeadClaims), so an atlas it claims is encoded just as the packet's
    // own task would encode it, from the same bytes. It stops when the
    // packet is open, at an atlas that lies before the bytes it has read
    // (the stream goes one way), when its charge will not hold the next
    // atlas, and where its reading fails: the packet's opening then reports
    // the damage, and the packet's own tasks encode the rest.
    void runLead(std::size_t v, MemoryCharge charge) noexcept {
        VisitWork& work = work_[v];
        const PlannedVisit& visit = plan_.visits[v];
        if (!work.lead.next()) {
            return; // the packet was opened before a thread was free
        }
        // An atlas claimed is owed to the report, which waits for it,
        // whatever ends the lead.
        std::optional<std::size_t> owed;
        try {
            const std::uint32_t k = visit.subGroup;
            const PacketHeader& header = records_.packetHeaders[k];
            const ByteSpan stream =
                packageRange(package_, std::uint64_t {records_.subGroups[k].packetOffset} + header.atlasDataOffset,
                             header.atlasDataCompressedSize, "atlas data");
            zlibStream::StreamInflater inflater(stream.data(), stream.size());
            std::vector<std::uint8_t> source;
            for (std::optional<std::size_t> next = work.lead.next(); next && *next < visit.atlases.size();
                 next = work.lead.next()) {
                if (pastFailedOpening(taskOrder(v, 0))) {
                    return; // the run ends before this packet
                }
                const std::size_t a = *next;
                if (!poolEncodes(v, a)) {
                    // Not the pool's to encode: passed over by the lead too.
                    if (!work.lead.claim(a)) {
                        return;
                    }
                    continue;
                }
                const PlannedAtlas& atlas = visit.atlases[a];
                const PacketFileEntry& entry = records_.packetFileLists[k][atlas.entry];
                if (entry.offset < inflater.position() ||
                    atlasCost(atlas) + std::max<std::uint64_t>(entry.size, source.capacity()) > charge.bytes()) {
                    return;
                }
                if (!skipTo(inflater, entry.offset, work.lead)) {
                    return;
                }
                source.resize(entry.size);
                if (!inflater.read(source.data(), source.size()) || !work.lead.claim(a)) {
                    return;
                }
                owed = a;
                EncodedAtlas encoded = encodeAtlas(atlas, source, {});
                encoded.charge = charge.split(encoded.png.size() + encoded.thumbnail.size());
                deliver(v, a, std::move(encoded));
                owed.reset();
                pool_->delivered(taskOrder(v, a + 1U));
            }
        } catch (...) {
            // The packet's own tasks encode what the lead did not take.
            if (owed) {
                EncodedAtlas failed;
                failed.outcome.failureReason = "the atlas could not be encoded";
                deliver(v, *owed, std::move(failed));
                pool_->delivered(taskOrder(v, *owed + 1U));
            }
        }
    }

    // Reads the stream on to `position`, a piece at a time, so that a lead
    // that has to pass over many bytes still stops soon once it is closed.
    static bool skipTo(zlibStream::StreamInflater& inflater, std::uint64_t position, const LeadClaims& claims) {
        constexpr std::uint64_t piece = std::uint64_t {1} << 20U;
        while (inflater.position() < position) {
            if (!claims.next()) {
                return false;
            }
            const std::uint64_t step = std::min(piece, position - inflater.position());
            if (!inflater.read(nullptr, static_cast<std::size_t>(step))) {
                return false;
            }
        }
        return true;
    }

    // Lines held by the console are shown before the run waits for a
    // result that is not ready, and before a write that takes a while, so
    // that the console never lags behind the work it names.
    static constexpr std::size_t largeWrite = std::size_t {64} << 10;
    void showBeforeWaiting(const std::future<SharedPacket>& result) {
        if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            console_.flush();
        }
    }

    // How far past atlas `a` of visit v the run waits for results at once:
    // as many as `batchAtlases` encoded by the pool, while their pixels
    // come to no more than `batchBytes`. A batch of large atlases would
    // hold their PNGs back from the disk; one of small ones saves a sleep
    // and a wake for each, which cost as much as writing a small file.
    static constexpr std::size_t batchAtlases = 16;
    static constexpr std::uint64_t batchBytes = std::uint64_t {1} << 20;
    std::size_t batchEnd(std::size_t v, std::size_t a) const {
        const std::vector<PlannedAtlas>& atlases = plan_.visits[v].atlases;
        std::size_t last = a;
        std::uint64_t bytes = atlases[a].pixelCharge;
        for (std::size_t b = a + 1U; b < atlases.size() && b - a <= batchAtlases; ++b) {
            if (!poolEncodes(v, b)) {
                continue;
            }
            bytes += atlases[b].pixelCharge;
            if (bytes > batchBytes) {
                break;
            }
            last = b;
        }
        return last;
    }

    SharedPacket awaitPacket(std::size_t v) {
        VisitWork& work = work_[v];
        if (!work.openedResult.valid()) {
            throw std::logic_error("a packet to extract was never opened");
        }
        pool_->awaiting(taskOrder(v, 0));
        showBeforeWaiting(work.openedResult);
        return work.openedResult.get(); // rethrows the packet's error
    }

    bool reportVisit(std::size_t v) {
        const PlannedVisit& visit = plan_.visits[v];
        const std::uint32_t k = visit.subGroup;
        const SubGroupInfo& info = records_.subGroups[k];
        console_.line("");
        console_.line((visit.holdsAtlases ? "\tNow UnPack This PGSR Because it's Included Atlas Resource : "
                                          : "\tNow UnPack This PGSR : ") +
                      console_.packageName(nameText(info.name)));
        if (visit.repeats) {
            return replayVisit(v, *visit.repeats);
        }
        if (visit.overBudget) {
            // A file list that does not fit its blocks is a damaged package
            // before it is an expensive one.
            checkSubGroupPacketFiles(records_, k);
            passOutputBudget("Extracting the " + std::to_string(visit.extractCharge) + " bytes of files of " +
                           subGroupLabel(k, info),
                       plan_.budget);
        }
        // The packet opened again for the copies of failed atlases is let go
        // with the visit, however it ends.
        struct ReopenedRelease {
            std::optional<PacketBlocks>& blocks;
            ~ReopenedRelease() { blocks.reset(); }
        } const releaseReopened {reopened_};
        bool allWritten = true;
        std::size_t a = 0;
        try {
            {
                const SharedPacket packet = awaitPacket(v);
                // Writing the packet's files under "Temp" may take a while.
                console_.flush();
                const PacketFileList& written =
                    visit.selectedFiles ? *visit.selectedFiles : records_.packetFileLists[k];
                std::vector<bool> mayLeaveOut(written.count(), false);
                for (const PlannedAtlas& atlas : visit.atlases) {
                    mayLeaveOut.at(atlas.listPosition) = atlas.copyOnlyOnFailure;
                }
                std::vector<bool> leftOut;
                try {
                    writePacketFiles(folder_, PathList::fromText("Temp"), packet->blocks.resourceData(),
                                     packet->blocks.atlasData(), written,
                                     recordLabel("subgroup", k, nameText(info.name)), mayLeaveOut, &leftOut);
                } catch (...) {
                    noteCopiesLeftOut(v, leftOut);
                    throw;
                }
                noteCopiesLeftOut(v, leftOut);
            }
            for (; a < visit.atlases.size(); ++a) {
                if (!reportAtlas(v, a)) {
                    allWritten = false;
                }
            }
        } catch (...) {
            // The run ends here: what "Temp" would have held, it holds.
            writeCopiesLeftOut(v, a, std::nothrow);
            throw;
        }
        return allWritten;
    }

    void noteCopiesLeftOut(std::size_t v, const std::vector<bool>& leftOut) {
        for (std::size_t a = 0; a < plan_.visits[v].atlases.size(); ++a) {
            const std::size_t position = plan_.visits[v].atlases[a].listPosition;
            work_[v].copyLeftOut[a] = position < leftOut.size() && leftOut[position];
        }
    }

    // Writes the copies in "Temp" of visit v's atlases from `first` on that
    // were left out, from the packet opened once more: an atlas that was not
    // written as a PNG keeps its copy, as do those the run never reached.
    // The packet is opened again at most once per visit (see reopened_).
    void writeCopiesLeftOut(std::size_t v, std::size_t first, std::size_t end) {
        const std::uint32_t k = plan_.visits[v].subGroup;
        for (std::size_t a = first; a < end; ++a) {
            if (!work_[v].copyLeftOut[a]) {
                continue;
            }
            if (!reopened_) {
                reopened_ = openSubGroupPacket(package_, records_, k);
            }
            const PacketFileEntry& entry = records_.packetFileLists[k][plan_.visits[v].atlases[a].entry];
            const PathList path = underFolder(PathList::fromText("Temp"), entry.name);
            if (const auto reason = folder_.writeFile(path, reopened_->atlasData().subspan(entry.offset, entry.size))) {
                throw RunAborted({"Cannot Write File : " + OutputFolder::shown(path) + " : " + *reason}, true);
            }
            work_[v].copyLeftOut[a] = false;
        }
    }
    void writeCopiesLeftOut(std::size_t v, std::size_t first, std::nothrow_t) noexcept {
        try {
            writeCopiesLeftOut(v, first, plan_.visits[v].atlases.size());
        } catch (...) {
            // The run is ending for another reason, which is the one to give.
        }
    }

    // Prints the atlas's name and size lines; false when the atlas is skipped.
    bool announceAtlas(const PlannedVisit& visit, const PlannedAtlas& atlas) {
        const PacketFileEntry& entry = records_.packetFileLists[visit.subGroup][atlas.entry];
        console_.line("");
        console_.line("\t\t" + console_.packageName(entry.name.view()));
        if (atlas.format == nullptr) {
            if (!skipUnlistedAtlas(console_, settings_, atlas.texture->format)) {
                throw ExitRequested();
            }
            return false;
        }
        console_.line("\t\t\tWidth : " + std::to_string(atlas.texture->width) + " , " + "Height : " +
                      std::to_string(atlas.texture->height) + " , " + "\tTextureFormat : " +
                      std::string(atlas.format->name.view()));
        return true;
    }

    bool reportAtlas(std::size_t v, std::size_t a) {
        const PlannedVisit& visit = plan_.visits[v];
        const PlannedAtlas& atlas = visit.atlases[a];
        const PacketFileEntry& entry = records_.packetFileLists[visit.subGroup][atlas.entry];
        if (atlas.overBudget) {
            passOutputBudget("Decoding the atlas " + printableName(entry.name.view()) + " of " +
                           subGroupLabel(visit.subGroup, records_.subGroups[visit.subGroup]) + " (" +
                           std::to_string(atlas.pixelCharge) + " bytes of pixels)",
                       plan_.budget);
        }
        if (!announceAtlas(visit, atlas)) {
            if (gallery_) {
                gallery_->skipped(v, a);
            }
            return true;
        }
        PathList outputPath = underFolder(PathList::fromText("OutPut"), entry.name);
        outputPath.last().append(".png");
        std::vector<std::uint8_t> thumbnail;
        DecodeOutcome outcome = writeEncoded(v, a, outputPath, thumbnail);
        reportDecodeOutcome(console_, outcome);
        // A thumbnail that cannot be written is a file not written: the run
        // goes on, and ends with status 1.
        const bool thumbnailWritten =
            !gallery_ || gallery_->reported(console_, folder_, v, a, outcome, thumbnail);
        if (!outcome.succeeded) {
            console_.flush();
            writeCopiesLeftOut(v, a, a + 1U);
        }
        work_[v].outcomes[a] = std::move(outcome);
        const bool copiesRemoved = !atlas.lastOfName || settings_.keepExtracted || removeDecodedCopies(v, a);
        return work_[v].outcomes[a]->succeeded && thumbnailWritten && copiesRemoved;
    }

    // Once the last atlas of visit v naming the same file as atlas `last` has
    // been handled, the extracted copies have served their purpose: the copy
    // of each atlas written as a PNG is removed, unless it is the very file
    // that must stay: the copy of one of them that failed or was skipped,
    // kept for inspection, or a later file of the packet that is not an
    // atlas, written at the same name. Names that may be one file (letter
    // case, say) are told apart by what the file system holds under them.
    // False, said on the console, when a copy is there and cannot be
    // removed: the run goes on, and ends with status 1.
    bool removeDecodedCopies(std::size_t v, std::size_t last) {
        const std::vector<PlannedAtlas>& atlases = plan_.visits[v].atlases;
        const PacketFileList& files = records_.packetFileLists[plan_.visits[v].subGroup];
        const std::uint32_t first = atlases[last].firstOfName;
        const auto copyOf = [&](std::uint32_t entry) { return underFolder(PathList::fromText("Temp"), files[entry].name); };
        std::vector<platform::FileIdentity> staying;
        if (files[atlases[last].lastFileAtName].type != atlasFileType) {
            if (const auto identity = folder_.identityOf(copyOf(atlases[last].lastFileAtName))) {
                staying.push_back(*identity);
            }
        }
        for (std::size_t b = first; b <= last; ++b) {
            const std::optional<DecodeOutcome>& outcome = work_[v].outcomes[b];
            if (atlases[b].firstOfName == first && !(outcome && outcome->succeeded)) {
                if (const auto identity = folder_.identityOf(copyOf(atlases[b].entry))) {
                    staying.push_back(*identity);
                }
            }
        }
        bool removed = true;
        for (std::size_t b = first; b <= last; ++b) {
            const std::optional<DecodeOutcome>& outcome = work_[v].outcomes[b];
            // A copy left out was never written, and nothing stood at its
            // name: there is nothing to remove.
            if (atlases[b].firstOfName != first || !(outcome && outcome->succeeded) || work_[v].copyLeftOut[b]) {
                continue;
            }
            const PathList copy = copyOf(atlases[b].entry);
            if (!staying.empty()) {
                // A copy that cannot be told apart from the files that stay
                // stays too.
                const auto identity = folder_.identityOf(copy);
                if (!identity || std::find(staying.begin(), staying.end(), *identity) != staying.end()) {
                    continue;
                }
            }
            std::string failure;
            if (!folder_.removeFile(copy, &failure) && !failure.empty()) {
                console_.line("Cannot Remove File : " + OutputFolder::shown(copy) + " : " + failure);
                removed = false;
            }
        }
        return removed;
    }

    DecodeOutcome writeEncoded(std::size_t v, std::size_t a, const PathList& outputPath,
                               std::vector<std::uint8_t>& thumbnail) {
        EncodedSlot& slot = work_[v].encoded[a];
        if (!slot.expected) {
            throw std::logic_error("an atlas to write was never encoded");
        }
        pool_->awaiting(taskOrder(v, a + 1U));
        if (!slot.isReady()) {
            console_.flush();
            // Small atlases are waited for in batches: the run sleeps until
            // this one and those up to `last` are ready (or until no more can
            // start before it writes these), not once for each.
            const std::size_t last = batchEnd(v, a);
            const EncodedSlot& lastSlot = work_[v].encoded[last];
            pool_->waitForResults(taskOrder(v, a + 1U), taskOrder(v, last + 1U), [&](bool stalled) {
                return slot.isReady() && (stalled || lastSlot.isReady());
            });
            if (!slot.isReady()) {
                throw std::logic_error("the pool stopped before an atlas was encoded");
            }
        }
        EncodedAtlas encoded = std::move(slot.value);
        if (encoded.png.size() > largeWrite) {
            console_.flush();
        }
        thumbnail = std::move(encoded.thumbnail);
        return writeAtlasImage(folder_, outputPath, encoded.png, std::move(encoded.outcome));
    }

    // A visit whose packet wrote the same files before, with nothing written
    // over them since: the same lines, from the outcomes reported then.
    bool replayVisit(std::size_t v, std::size_t earlier) {
        const PlannedVisit& visit = plan_.visits[v];
        bool allWritten = true;
        for (std::size_t a = 0; a < visit.atlases.size(); ++a) {
            // The card is that of the earlier visit only once this visit has
            // come to the atlas: an answer 0 at its question ends the run
            // with the card not reached, whatever was answered before.
            if (!announceAtlas(visit, visit.atlases[a])) {
                if (gallery_) {
                    gallery_->skipped(v, a);
                }
                continue;
            }
            if (gallery_) {
                gallery_->repeated(v, a, earlier);
            }
            const std::optional<DecodeOutcome>& outcome = work_[earlier].outcomes.at(a);
            if (!outcome) {
                throw std::logic_error("a repeated visit found no earlier outcome");
            }
            reportDecodeOutcome(console_, *outcome);
            allWritten = allWritten && outcome->succeeded;
            work_[v].outcomes[a] = outcome;
        }
        return allWritten;
    }

    Console& console_;
    OutputFolder& folder_;
    const AtlasOutputSettings& settings_;
    ByteSpan package_;
    const PackageRecords& records_;
    const AtlasPlan plan_;
    std::vector<VisitWork> work_;
    const std::uint64_t cutoff_;
    std::uint64_t poolBudget_ = 0;
    // The task order of the earliest packet that failed to open (see
    // noteFailedOpening); the largest order while none has.
    std::atomic<std::uint64_t> firstFailedOpening_ {std::numeric_limits<std::uint64_t>::max()};
    std::optional<GalleryRecorder> gallery_;
    // Last, so that it goes first: its threads use the members above.
    std::unique_ptr<OrderedWorkPool> pool_;
    // The packet of the visit being reported, opened once more for the copies
    // in "Temp" of its atlases that failed: opened at the first such atlas and
    // kept to the visit's end, so that a packet whose atlases all fail is
    // inflated twice in all rather than once more per atlas.
    std::optional<PacketBlocks> reopened_;
};

} // namespace

bool unpackAtlases(Console& console, OutputFolder& folder, const AtlasOutputSettings& settings, ByteSpan package,
                   const PackageRecords& records) {
    std::string indexPath;
    const TextureFormatIndex formats = withMemoryFor("the texture-format index file", [&] {
        return loadTextureFormatIndex(console, settings.indexPath, &indexPath);
    });
    if (settings.chosenIndexPath != nullptr) {
        *settings.chosenIndexPath = indexPath;
    }
    // Read once; the run must not replace it all the same.
    if (const std::optional<platform::FileIdentity> index = fileIdentityOfPath(indexPath)) {
        folder.protect(*index, "the index file being read");
    }
    const std::unique_ptr<AtlasStage> stage = withMemoryFor("the plan of the atlas output", [&] {
        return std::make_unique<AtlasStage>(console, folder, settings, formats, package, records);
    });
    return withMemoryFor("the atlas output", [&] { return stage->run(); });
}
