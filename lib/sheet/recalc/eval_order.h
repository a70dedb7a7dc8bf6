// The evaluation order of a recalculation pass: cells are evaluated after the
// formula cells they read (static precedents, with area precedents as one
// node each), volatile formulas re-order the pass through read tracking,
// large ready batches evaluate on several threads, and a deadline bounds the
// pass. Cells that cannot be ordered (cycles) go to the cycle handling.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "sheet/value/value.h"
#include "sheet/workbook/dependencies.h"

namespace zorv::sheet {

struct Workbook;

// A pass stops evaluating after this long; the rest goes to stale_cells.
inline constexpr std::chrono::milliseconds kEvalPassTimeLimit{60000};
// Passes of this many cells may evaluate ready batches of kParallelBatchCells
// or more on up to kMaxEvalThreads threads, in chunks of kEvalChunkCells.
inline constexpr std::size_t kParallelPassCells = 20000;
inline constexpr std::size_t kParallelBatchCells = 1024;
inline constexpr unsigned kMaxEvalThreads = 12;
inline constexpr std::size_t kEvalChunkCells = 4;

// Incremented at the start of every pass; caches kept across evaluations
// compare it to notice a new pass.
std::uint64_t evaluation_pass_number();

// Evaluates `cells` (formula cells) in dependency order and stores each
// result through the spill step. `precedents`, when given, are those of
// exactly this list; otherwise they are computed here. Gives the cells whose
// content the spill step wrote or cleared, in that order: the caller re-runs
// their dependents.
std::vector<SheetCell> recalc_order(Workbook& workbook, std::span<const SheetCell> cells,
                                    const FormulaPrecedents* precedents,
                                    std::chrono::milliseconds time_limit = kEvalPassTimeLimit);

// The evaluation of a cell with read tracking found that it read `cell`,
// which is still waiting to be computed.
struct MustWait {
    SheetCell cell;
};
using TrackedResult = std::variant<Value, MustWait>;

// Evaluates `cell` while watching its reads against the pending cells.
TrackedResult eval_cell_tracked(Workbook& workbook, SheetCell cell);

// Replaces the set of pending cells that read tracking watches.
void pending_cells_replace(Workbook& workbook, CellPosSet cells);

// Pairs (source, target) with sources below `count`, grouped by source in
// the order given: targets[offsets[s] .. offsets[s + 1]).
struct Adjacency {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> targets;
};
Adjacency adjacency_from_edges(std::uint32_t count, std::span<const std::pair<std::uint32_t, std::uint32_t>> edges);

}  // namespace zorv::sheet
