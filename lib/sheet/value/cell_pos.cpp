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

    // The result doubles as the visited list: each cell enters it once, when
    // the visited set first sees it, so the cells come out in walk order.
    std::vector<CellPos> result;
    FlatCellPosSet visited(starts.size() * 2);
    std::vector<CellPos> work;
    work.reserve(starts.size());
    for (const CellPos& pos : starts) {
        // A changed constant is a starting point, not itself recomputed.
        if (is_formula_cell(pos) && visited.insert(pos)) result.push_back(pos);
        work.push_back(pos);
    }
    std::vector<CellPos> direct;
    while (!work.empty()) {
        CellPos pos = work.back();
        work.pop_back();
        direct.clear();
        dependents(pos, direct);
        for (const CellPos& dep : direct) {
            if (visited.insert(dep)) {
                result.push_back(dep);
                work.push_back(dep);
            }
        }
    }
    return result;
}

FlatCellPosSet::FlatCellPosSet(std::size_t expected) { rehash(expected); }

void FlatCellPosSet::rehash(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity <<= 1;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    size_ = 0;
    for (const Slot& slot : old) {
        if (slot.used) insert(slot.pos);
    }
}

std::size_t FlatCellPosSet::probe(const CellPos& pos) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((cell_pos_hash(pos) * 0x9E3779B97F4A7C15ULL) >> shift_);
    while (slots_[i].used && !(slots_[i].pos == pos)) i = (i + 1) & mask;
    return i;
}

bool FlatCellPosSet::insert(const CellPos& pos) {
    // Kept at most half full, so probes stay short.
    if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.size());
    Slot& slot = slots_[probe(pos)];
    if (slot.used) return false;
    slot.pos = pos;
    slot.used = true;
    ++size_;
    return true;
}

bool FlatCellPosSet::contains(const CellPos& pos) const { return slots_[probe(pos)].used; }

}  // namespace zorv::sheet
