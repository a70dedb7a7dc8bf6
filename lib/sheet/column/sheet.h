// One worksheet: its cells in column storage plus the sheet-level records the
// workbook edits touch (sizes, merges, filter, protection, panes). Every cell
// write goes through sheet_set_cell, which never keeps an empty entry.
#pragma once

#include <cstddef>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/column/axis.h"
#include "sheet/column/column.h"
#include "sheet/column/data_validation.h"
#include "sheet/column/file_extras.h"
#include "sheet/column/sheet_objects.h"
#include "sheet/column/sheet_settings.h"
#include "sheet/column/sheet_table.h"
#include "sheet/protection/protection_hash.h"

namespace zorv::sheet {

// Bits of SheetProtection::allowances: set = users may still do it.
enum ProtectionAllowance : uint16_t {
    AllowSelectLockedCells = 1 << 0,
    AllowSelectUnlockedCells = 1 << 1,
    AllowFormatCells = 1 << 2,
    AllowFormatColumns = 1 << 3,
    AllowFormatRows = 1 << 4,
    AllowInsertColumns = 1 << 5,
    AllowInsertRows = 1 << 6,
    AllowInsertHyperlinks = 1 << 7,
    AllowDeleteColumns = 1 << 8,
    AllowDeleteRows = 1 << 9,
    AllowSort = 1 << 10,
    AllowAutoFilter = 1 << 11,
    AllowPivotTables = 1 << 12,
    AllowObjects = 1 << 13,
    AllowScenarios = 1 << 14,
};

struct SheetProtection {
    uint16_t allowances = AllowSelectLockedCells | AllowSelectUnlockedCells;
    ProtectionHashes hashes;  // verifiers as the file stored them; empty = no password
    bool operator==(const SheetProtection&) const = default;
};

// A range users may edit on a protected sheet: open when it has no password
// or its password was given since the workbook was opened.
struct AllowedEditRange {
    std::string title;
    std::vector<CellRange> ranges;
    ProtectionHashes hashes;  // empty = no password
    // Windows security descriptors of the range as stored (the attribute
    // first when present, then the child elements); kept, never interpreted.
    std::vector<std::string> security_descriptors;
    bool descriptor_attribute = false;  // the first descriptor was an attribute
    bool unlocked = false;
    bool operator==(const AllowedEditRange&) const = default;
};

struct AutoFilter {
    CellRange range;
    std::vector<uint32_t> filter_columns;  // absolute sheet columns that filter
};

// The sheet's settings under one named custom view of the workbook.
struct SheetViewEntry {
    std::string view_name;
    uint32_t pane_top_row = 0;
    uint32_t pane_left_col = 0;
    uint32_t frozen_rows = 0;
    uint32_t frozen_cols = 0;
};

// Whether a sheet's tab shows; a very hidden sheet is shown again only by a macro.
enum class SheetVisibility : uint8_t { Visible = 0, Hidden = 1, VeryHidden = 2 };

struct Sheet {
    std::string name;
    std::optional<std::string> code_name;
    std::vector<Column> columns;  // as long as the highest column written + 1
    Axis col_widths{{}, kDefaultColumnWidth};
    Axis row_heights{{}, kDefaultRowHeight};
    std::map<uint32_t, uint8_t> row_outline;
    std::map<uint32_t, uint8_t> col_outline;
    std::vector<CellRange> merged;
    std::optional<AutoFilter> auto_filter;
    std::optional<SheetProtection> protection;  // none = not protected
    std::vector<AllowedEditRange> edit_ranges;
    std::optional<uint32_t> tab_color;  // 0xRRGGBB
    SheetVisibility visibility = SheetVisibility::Visible;
    uint32_t pane_top_row = 0;
    uint32_t pane_left_col = 0;
    uint32_t frozen_rows = 0;
    uint32_t frozen_cols = 0;
    bool transition_evaluation = false;  // the file's transitionEvaluation
    std::vector<SheetViewEntry> views;   // per custom view, by view name
    // Relationships of the sheet's part kept for the writer, in the order read.
    std::vector<KeptRelationship> kept_relationships;
    // What the reader met in the sheet's part and did not read.
    SkippedContent skipped;
    PageSetup page_setup;
    SheetViewSettings view_settings;
    SheetOutlineFormat outline_format;
    // Data-validation rules in their order; the first that covers a cell decides.
    std::vector<DataValidation> validations;
    std::vector<SheetTable> tables;  // in the sheet's order; the first one wins an overlap
    // Floating objects in drawing order (backmost first).
    std::vector<SheetImage> images;
    std::vector<Chart> charts;
    std::vector<SheetShape> shapes;
};

Sheet sheet_new(std::string name);

// The stored cell at (row, col), or null.
const CellEntry* sheet_get_cell(const Sheet& sheet, uint32_t row, uint32_t col);
CellEntry* sheet_get_cell_mut(Sheet& sheet, uint32_t row, uint32_t col);

// The value of the cell read in place: a formula's cached result, a constant,
// a spilled value; the shared Empty for anything not stored.
const Value& sheet_value_ref(const Sheet& sheet, uint32_t row, uint32_t col);

// Stores the entry at (row, col) and gives back the entry that was there. No
// entry, or an empty one, removes the cell. Positions beyond the grid are
// ignored (nothing stored, none returned), so a stray position can never grow
// the column list past 16,384 columns.
std::optional<CellEntry> sheet_set_cell(Sheet& sheet, uint32_t row, uint32_t col,
                                        std::optional<CellEntry> entry);

// The highest occupied row over all columns and the last column holding a
// cell; none for a sheet without cells.
std::optional<std::pair<uint32_t, uint32_t>> sheet_used_extent(const Sheet& sheet);

// Walk over every stored cell of a sheet: columns ascending, rows ascending
// within a column. Allocation-free.
struct SheetCellsWalk {
    const Sheet* sheet = nullptr;
    size_t col = 0;
    std::map<uint32_t, CellBlock>::const_iterator block;
    uint64_t bits = 0;
    bool in_column = false;
};
struct WalkedCell {
    uint32_t row;
    uint32_t col;
    const CellEntry* entry;
};
SheetCellsWalk sheet_cells(const Sheet& sheet);
std::optional<WalkedCell> column_cells_next(SheetCellsWalk& walk);

// fn(row, col, const CellEntry&) for every stored cell, in walk order.
template <typename Fn>
void sheet_for_each_cell(const Sheet& sheet, Fn&& fn) {
    for (size_t c = 0; c < sheet.columns.size(); ++c) {
        for (const auto& [number, block] : sheet.columns[c].blocks) {
            uint64_t bits = block.bitmap;
            size_t i = 0;
            while (bits) {
                const int bit = std::countr_zero(bits);
                fn(static_cast<uint32_t>((uint64_t{number} << 6) + bit), static_cast<uint32_t>(c),
                   block.entries[i++]);
                bits &= bits - 1;
            }
        }
    }
}

// The formula a new formula cell at (row, col) reading `expr` can share with
// the formula cell above it (one row down) or, failing that, to its left (one
// column across); none when neither matches.
std::optional<Formula> formula_share_with_neighbour(const Sheet& sheet, uint32_t row,
                                                   uint32_t col, const FormulaExpr& expr);

// A formula cell's own tree (the shared tree moved by the cell's offsets) and
// where it stands.
struct CellFormulaExpr {
    FormulaExpr expr;
    uint32_t sheet = 0;
    uint32_t row = 0;
    uint32_t col = 0;
};
// None for a sheet or column that does not exist, or a cell holding no formula.
std::optional<CellFormulaExpr> cell_formula_expr(std::span<const Sheet> sheets, uint32_t sheet,
                                                 uint32_t row, uint32_t col);

}  // namespace zorv::sheet
