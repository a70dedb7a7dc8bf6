// Memory per numeric cell: a sheet of 1,000,000 numbers (one column, filled
// in row order as the loaders do) measured three ways and reported as
// counters in bytes per cell: the heap the storage holds (allocator
// accounting), the growth of the resident set, and the storage's own
// arithmetic (blocks, map nodes, entry capacity).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sheet/column/sheet.h"

namespace zorv::sheet {
namespace {

constexpr std::uint32_t kCells = 1000000;
// A map node carries three links and a colour word besides the pair.
constexpr std::size_t kMapNodeOverhead = 32;

std::size_t heap_in_use() { return mallinfo2().uordblks; }

// VmRSS of this process in bytes; 0 when /proc cannot be read.
std::size_t resident_bytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    std::size_t kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            std::sscanf(line + 6, "%zu", &kib);
            break;
        }
    }
    std::fclose(status);
    return kib * 1024;
}

std::size_t storage_bytes(const Sheet& sheet) {
    std::size_t bytes = sheet.columns.capacity() * sizeof(Column);
    for (const Column& column : sheet.columns) {
        for (const auto& [number, block] : column.blocks) {
            bytes += kMapNodeOverhead + sizeof(number) + sizeof(CellBlock);
            bytes += block.entries.capacity() * sizeof(CellEntry);
        }
    }
    return bytes;
}

void BM_NumericCellMemory(benchmark::State& state) {
    double heap = 0, resident = 0, storage = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t heap_before = heap_in_use();
        const std::size_t resident_before = resident_bytes();
        Sheet sheet = sheet_new("S");
        for (std::uint32_t row = 0; row < kCells; ++row)
            sheet_set_cell(sheet, row, 0, CellEntry(Value::number(row * 0.5)));
        heap = static_cast<double>(heap_in_use() - heap_before) / kCells;
        resident = static_cast<double>(resident_bytes() - resident_before) / kCells;
        storage = static_cast<double>(storage_bytes(sheet)) / kCells;
        benchmark::DoNotOptimize(sheet.columns[0].cell_count);
    }
    state.counters["heap_bytes_per_cell"] = heap;
    state.counters["rss_bytes_per_cell"] = resident;
    state.counters["storage_bytes_per_cell"] = storage;
    state.counters["sizeof_CellEntry"] = static_cast<double>(sizeof(CellEntry));
}
BENCHMARK(BM_NumericCellMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zorv::sheet
