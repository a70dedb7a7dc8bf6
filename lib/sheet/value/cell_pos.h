// Cell positions as the recalculation keys them: (sheet, row, column), hashed
// by rotate-xor-multiply, sorted in storage order (sheet, column, row); and the
// gathering of the formula cells an edit can affect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zorv::sheet {

struct CellPos {
    std::uint32_t sheet = 0;
    std::uint32_t row = 0;
    std::uint32_t col = 0;

    bool operator==(const CellPos&) const = default;
};

// h = (rotl(h, 5) ^ field) * 0x517cc1b727220a95 over sheet, row, col from 0.
std::uint64_t cell_pos_hash(const CellPos& pos);

struct CellPosHash {
    std::size_t operator()(const CellPos& pos) const { return static_cast<std::size_t>(cell_pos_hash(pos)); }
};

using CellPosSet = std::unordered_set<CellPos, CellPosHash>;
template <typename V>
using CellPosMap = std::unordered_map<CellPos, V, CellPosHash>;

// A grow-only set of positions kept as bitmap pages of 512 rows of one
// column (one cache line each), found through a flat open-addressing table.
// Walks along filled blocks touch one page for hundreds of cells, so this is
// far cheaper than a node-based set for the large walks (a million cells);
// an isolated cell costs one page.
class FlatCellPosSet {
public:
    explicit FlatCellPosSet(std::size_t expected = 0);
    // Adds the position; false when it was already present.
    bool insert(const CellPos& pos);
    bool contains(const CellPos& pos) const;
    std::size_t size() const { return size_; }

private:
    static constexpr unsigned kPageShift = 9;
    struct PageKey {
        std::uint32_t sheet = 0;
        std::uint32_t col = 0;
        std::uint32_t block = 0;
        bool operator==(const PageKey&) const = default;
    };
    struct Page {
        std::uint64_t bits[8] = {};
    };
    // The page index of `key`, or -1 (as size_t) when it has none.
    std::size_t find_page(const PageKey& key) const;
    std::size_t add_page(const PageKey& key);
    std::size_t slot_of(const PageKey& key) const;
    void grow_table();

    std::vector<PageKey> keys_;
    std::vector<Page> pages_;
    std::vector<std::uint32_t> table_;  // page index + 1; 0 is a free slot
    unsigned shift_ = 0;
    std::size_t size_ = 0;
    // The page of the last insert, the usual one for the next.
    PageKey last_key_;
    std::size_t last_page_ = static_cast<std::size_t>(-1);
};

// Storage order: sheet, then column, then row, ascending.
bool cell_pos_storage_less(const CellPos& a, const CellPos& b);
// Sorts positions in storage order (insertion sort for short runs).
void sort_cell_positions(std::vector<CellPos>& positions);

// The formula cells to recompute after the `changed` positions changed: the
// changed positions that hold formulas, every volatile formula cell, and all
// their transitive dependents, each once (cycles end). `is_formula_cell`
// answers whether a position holds Formula content (false for missing sheets
// or columns); `dependents` appends a position's direct dependents.
std::vector<CellPos> dirty_formula_cells(
    std::span<const CellPos> changed, const CellPosSet& volatile_cells,
    const std::function<bool(const CellPos&)>& is_formula_cell,
    const std::function<void(const CellPos&, std::vector<CellPos>&)>& dependents);

}  // namespace zorv::sheet
