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
    // Walks along a filled block usually come out in storage order already.
    if (std::is_sorted(positions.begin(), positions.end(), cell_pos_storage_less)) return;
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

FlatCellPosSet::FlatCellPosSet(std::size_t expected) {
    // Filled blocks put many cells on one page; a quarter of the cells is a
    // fair first guess at the pages, and the table doubles when needed.
    std::size_t capacity = 16;
    while (capacity < expected / 2) capacity <<= 1;
    table_.assign(capacity, 0);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
}

std::size_t FlatCellPosSet::slot_of(const PageKey& key) const {
    const std::uint64_t h = cell_pos_hash(CellPos{key.sheet, key.block, key.col});
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> shift_);
}

std::size_t FlatCellPosSet::find_page(const PageKey& key) const {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = slot_of(key);; i = (i + 1) & mask) {
        const std::uint32_t entry = table_[i];
        if (entry == 0) return static_cast<std::size_t>(-1);
        if (keys_[entry - 1] == key) return entry - 1;
    }
}

void FlatCellPosSet::grow_table() {
    const std::size_t capacity = table_.size() * 2;
    table_.assign(capacity, 0);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    const std::size_t mask = capacity - 1;
    for (std::size_t page = 0; page < keys_.size(); ++page) {
        std::size_t i = slot_of(keys_[page]);
        while (table_[i] != 0) i = (i + 1) & mask;
        table_[i] = static_cast<std::uint32_t>(page + 1);
    }
}

std::size_t FlatCellPosSet::add_page(const PageKey& key) {
    // Kept at most half full, so probes stay short.
    if ((keys_.size() + 1) * 2 > table_.size()) grow_table();
    const std::size_t mask = table_.size() - 1;
    std::size_t i = slot_of(key);
    while (table_[i] != 0) i = (i + 1) & mask;
    keys_.push_back(key);
    pages_.emplace_back();
    table_[i] = static_cast<std::uint32_t>(keys_.size());
    return keys_.size() - 1;
}

bool FlatCellPosSet::insert(const CellPos& pos) {
    const PageKey key{pos.sheet, pos.col, pos.row >> kPageShift};
    if (last_page_ == static_cast<std::size_t>(-1) || !(last_key_ == key)) {
        std::size_t page = find_page(key);
        if (page == static_cast<std::size_t>(-1)) page = add_page(key);
        last_key_ = key;
        last_page_ = page;
    }
    const std::uint32_t bit = pos.row & ((1u << kPageShift) - 1);
    std::uint64_t& word = pages_[last_page_].bits[bit >> 6];
    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    if (word & mask) return false;
    word |= mask;
    ++size_;
    return true;
}

bool FlatCellPosSet::contains(const CellPos& pos) const {
    const std::size_t page = find_page(PageKey{pos.sheet, pos.col, pos.row >> kPageShift});
    if (page == static_cast<std::size_t>(-1)) return false;
    const std::uint32_t bit = pos.row & ((1u << kPageShift) - 1);
    return (pages_[page].bits[bit >> 6] >> (bit & 63)) & 1;
}

}  // namespace zorv::sheet
