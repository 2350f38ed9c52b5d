// Ways to inflate a packet's atlas block, on the largest compressed atlas
// block of a package:
//   bench_inflate PACKAGE INDEXFILE [Google Benchmark options]
// "whole" inflates it in one call with libdeflate into one block, as the
// tool does: into a block mapped afresh for each iteration or into one used
// before. (Within one process the system hands a fresh mapping the pages
// just given back, so the first does not show what a new process pays for
// pages it has never had.) "stream" reads the same zlib stream
// a piece at a time with zlib into one small buffer, as a packet read
// atlas by atlas would; it needs no memory for the whole block.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "bench/benchPackageAtlases.h"
#include "package/PackageRange.h"
#include "package/PackageRecords.h"
#include "platform/Deflate.h"
#include "platform/LargeBlock.h"

namespace {

struct Block {
    ByteSpan stream;
    std::uint32_t size = 0;
};

Block block;

// The largest compressed atlas block of the package.
Block largestAtlasBlock(const BenchPackage& bench) {
    Block largest;
    const PackageRecords& records = bench.records;
    for (std::uint32_t k = 0; k < records.packetHeaders.count(); ++k) {
        const PacketHeader& header = records.packetHeaders[k];
        if ((header.compressionFlags & compressAtlasFlag) == 0 || header.atlasDataSize <= largest.size) {
            continue;
        }
        largest.stream = packageRange(bench.view(),
                                      std::uint64_t {records.subGroups[k].packetOffset} + header.atlasDataOffset,
                                      header.atlasDataCompressedSize, "atlas data");
        largest.size = header.atlasDataSize;
    }
    return largest;
}

void inflateWhole(benchmark::State& state, bool freshMemory) {
    zlibStream::Decompressor decompressor;
    LargeBlock used(block.size);
    for (auto _ : state) {
        LargeBlock fresh;
        if (freshMemory) {
            fresh = LargeBlock(block.size);
        }
        std::uint8_t* out = freshMemory ? fresh.data() : used.data();
        std::size_t produced = 0;
        if (decompressor.zlibDecompress(block.stream.data(), block.stream.size(), out, block.size, produced) !=
                zlibStream::InflateResult::success ||
            produced != block.size) {
            state.SkipWithError("the block does not inflate");
            return;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * block.size);
}

void wholeIntoFreshMemory(benchmark::State& state) { inflateWhole(state, true); }
void wholeIntoMemoryUsedBefore(benchmark::State& state) { inflateWhole(state, false); }

void streamInPieces(benchmark::State& state) {
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        zlibStream::StreamInflater inflater(block.stream.data(), block.stream.size());
        for (std::uint64_t done = 0; done < block.size; done += piece.size()) {
            const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), block.size - done));
            if (!inflater.read(piece.data(), size)) {
                state.SkipWithError("the stream does not inflate");
                return;
            }
        }
        benchmark::DoNotOptimize(piece.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * block.size);
}

BENCHMARK(wholeIntoFreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(wholeIntoMemoryUsedBefore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(streamInPieces)->Arg(16 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_inflate PACKAGE INDEXFILE [benchmark options]\n");
        return 2;
    }
    try {
        static const BenchPackage bench = readBenchPackage(argv[1], argv[2]);
        block = largestAtlasBlock(bench);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_inflate: %s\n", error.what());
        return 1;
    }
    if (block.size == 0) {
        std::fprintf(stderr, "bench_inflate: the package has no compressed atlas block\n");
        return 1;
    }
    std::printf("the largest compressed atlas block: %u bytes from %zu\n", block.size, block.stream.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
