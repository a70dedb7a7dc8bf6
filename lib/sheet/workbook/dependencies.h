// Precedents of formula cells (which cells and areas a formula reads) and the
// workbook's dependency graph, the reverse index from precedents to the
// formula cells that read them. Single cells are keyed directly; areas are
// indexed per column, except wide ones (33+ columns), which live in one list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sheet/value/cell_pos.h"

namespace zorv::sheet {

struct Workbook;
struct FormulaExpr;

// One cell of a workbook (sheet position, row, column): the currency of the
// recalculation's lists and sets.
using SheetCell = CellPos;

enum class PrecedentKind : std::uint32_t { Cell = 0, Area = 1 };

// One precedent. Areas are normalised (first <= last); a single cell uses
// only first_row and first_col.
struct PrecedentRef {
    PrecedentKind kind = PrecedentKind::Cell;
    std::uint32_t sheet = 0;
    std::uint32_t first_row = 0;
    std::uint32_t first_col = 0;
    std::uint32_t last_row = 0;
    std::uint32_t last_col = 0;

    bool operator==(const PrecedentRef&) const = default;
};

// The precedents of a run of consecutive cells in two flat lists: the refs of
// cell j are refs[offsets[j] .. offsets[j + 1]).
struct PrecedentLists {
    std::vector<std::uint32_t> offsets;
    std::vector<PrecedentRef> refs;
};

// The precedents of a whole cell list, in chunks of `chunk_size` cells.
struct FormulaPrecedents {
    std::vector<PrecedentLists> chunks;
    std::size_t chunk_size = 1;
};

// The precedents of the index-th cell of the list the precedents were made for.
std::span<const PrecedentRef> precedent_slice(const FormulaPrecedents& precedents, std::size_t index);

// Formula cell lists of at least this many cells extract precedents on up to
// kPrecedentThreads threads.
inline constexpr std::size_t kParallelPrecedentCells = 20000;
inline constexpr unsigned kPrecedentThreads = 8;

// Extracts the precedents of `cells` (cells that are not formula cells get
// none); in parallel for large lists.
FormulaPrecedents formula_precedents(const Workbook& workbook, std::span<const SheetCell> cells);
// The precedents of one run of cells, on the calling thread.
PrecedentLists chunk_precedents(const Workbook& workbook, std::span<const SheetCell> cells);
// The precedents of the formula `expr` (as it reads in its cell) standing at
// (sheet, row, col): used by the edit actions when a formula is stored or removed.
std::vector<PrecedentRef> formula_precedents_at(const Workbook& workbook, std::uint32_t sheet,
                                                std::uint32_t row, std::uint32_t col,
                                                const FormulaExpr& expr);

// Calls `visit` with the text of every Name node and of every function called
// by name (not built in), walking operators and call arguments only.
void expr_visit_names(const FormulaExpr& expr, const std::function<void(std::string_view)>& visit);

// One area precedent record of the graph; its position in `areas` is its id.
struct AreaDependency {
    std::uint32_t live = 0;  // 1 in use, 0 free
    std::uint32_t first_row = 0;
    std::uint32_t first_col = 0;
    std::uint32_t last_row = 0;
    std::uint32_t last_col = 0;
    std::uint32_t sheet = 0;
    SheetCell dependent;
};

// The dependents of one precedent cell: the first is held inline, the rest
// (from the second on) turn the entry into `more`, which then holds all.
struct CellDependents {
    SheetCell first;
    std::vector<SheetCell> more;  // empty: `first` is the only dependent
};

// The graph's index from a precedent cell to its dependents: one flat
// open-addressing table (at most half full, deletion by backward shift).
// Runs of 16 consecutive rows of a column hash to consecutive slots, so the
// walks along filled blocks that recalculation makes stay in cache.
class CellDependentsMap {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    bool contains(const SheetCell& key) const { return find(key) != nullptr; }
    // Null when the cell has no dependents.
    const CellDependents* find(const SheetCell& key) const;
    CellDependents* find(const SheetCell& key);
    // The entry of a present key; checked (std::out_of_range) like the standard maps.
    const CellDependents& at(const SheetCell& key) const;
    // Adds `value` under `key` unless present; the entry and whether it was added.
    std::pair<CellDependents*, bool> try_emplace(const SheetCell& key, CellDependents value);
    // Removes the key; false when it was absent.
    bool erase(const SheetCell& key);
    // Makes room for `count` keys without further growth.
    void reserve(std::size_t count);

private:
    struct Slot {
        SheetCell key;
        bool used = false;
        CellDependents value;
    };
    std::size_t home(const SheetCell& key) const;
    // The slot holding `key`, or the free slot where it would go.
    std::size_t probe(const SheetCell& key) const;
    void rebuild(std::size_t capacity);

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    unsigned shift_ = 64;
};

struct SheetColumn {
    std::uint32_t sheet = 0;
    std::uint32_t col = 0;
    bool operator==(const SheetColumn&) const = default;
};
struct SheetColumnHash {
    std::size_t operator()(const SheetColumn& key) const;
};

// Areas of this many columns or more are "wide": kept in one list.
inline constexpr std::uint32_t kWideAreaColumns = 33;

struct DependencyGraph {
    std::vector<AreaDependency> areas;
    std::vector<std::uint32_t> free_ids;
    std::vector<std::uint32_t> wide_areas;
    CellDependentsMap cell_dependents;
    std::unordered_map<SheetColumn, std::vector<std::uint32_t>, SheetColumnHash> column_areas;
    CellPosMap<std::vector<std::uint32_t>> areas_by_dependent;
};

// A new graph holding the precedents of every cell of `cells`.
DependencyGraph dependency_graph_build(std::span<const SheetCell> cells, const FormulaPrecedents& precedents);
// Records the precedents of one formula cell (duplicates are not checked).
void dependency_graph_add(DependencyGraph& graph, SheetCell dependent, std::span<const PrecedentRef> precedents);
// Forgets a formula cell's precedents: its single-cell entries (given again as
// `precedents`) and every area record it owns. Freed ids are reused.
void dependency_graph_remove(DependencyGraph& graph, SheetCell dependent,
                             std::span<const PrecedentRef> precedents);
// Appends the formula cells that read `cell`, directly or through an area
// (a dependent may be appended more than once).
void dependents_of(const DependencyGraph& graph, SheetCell cell, std::vector<SheetCell>& out);

// Whether a formula on `sheet` is volatile: it calls a volatile function or a
// volatile macro function, or (with `through_names`) names a defined name
// whose formula calls a volatile function.
bool formula_is_volatile(const Workbook& workbook, std::uint32_t sheet, const FormulaExpr& expr, bool through_names);

// Rebuilds the workbook's volatile_cells and subtotal_cells from `cells`.
void classify_volatile_cells(Workbook& workbook, std::span<const SheetCell> cells);

}  // namespace zorv::sheet
