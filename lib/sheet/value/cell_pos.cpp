// Cell position keys: the rotate-xor-multiply hash, storage-order sorting, and
// the walk from changed cells to every formula cell that must recompute.
#include "sheet/value/cell_pos.h"

#include <algorithm>
#include <bit>

namespace zorv::sheet {

std::uint64_t cell_pos_hash(const CellPos& pos) {
    constexpr std::uint64_t kSeed = 0x517cc1b727220a95ULL;
    std::uint64_t h = 0;
    for (std::uint32_t field : {pos.sheet, pos.row, pos.col}) h = (std::rotl(h, 5) ^ field) * kSeed;
    return h;
}

bool cell_pos_storage_less(const CellPos& a, const CellPos& b) {
    if (a.sheet != b.sheet) return a.sheet < b.sheet;
    if (a.col != b.col) return a.col < b.col;
    return a.row < b.row;
}

void sort_cell_positions(std::vector<CellPos>& positions) {
    std::sort(positions.begin(), positions.end(), cell_pos_storage_less);
}

std::vector<CellPos> dirty_formula_cells(
    std::span<const CellPos> changed, const CellPosSet& volatile_cells,
    const std::function<bool(const CellPos&)>& is_formula_cell,
    const std::function<void(const CellPos&, std::vector<CellPos>&)>& dependents) {
    std::vector<CellPos> starts(changed.begin(), changed.end());
    starts.insert(starts.end(), volatile_cells.begin(), volatile_cells.end());

    CellPosSet visited;
    std::vector<CellPos> work;
    work.reserve(starts.size());
    for (const CellPos& pos : starts) {
        // A changed constant is a starting point, not itself recomputed.
        if (is_formula_cell(pos)) visited.insert(pos);
        work.push_back(pos);
    }
    std::vector<CellPos> direct;
    while (!work.empty()) {
        CellPos pos = work.back();
        work.pop_back();
        direct.clear();
        dependents(pos, direct);
        for (const CellPos& dep : direct)
            if (visited.insert(dep).second) work.push_back(dep);
    }
    std::vector<CellPos> result;
    result.reserve(std::max<std::size_t>(visited.size(), 4));
    result.assign(visited.begin(), visited.end());
    return result;
}

}  // namespace zorv::sheet
