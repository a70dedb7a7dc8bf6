// Small services feature code asks of the sheet model: the data series of a
// range for the analysis tools, number probes of a column, the test behind
// selecting constants, recolouring styles when the theme changes, the range a
// reference formula denotes, the area an undo step touched, and the latest
// selection for the macros' selection-change event.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/column/column.h"
#include "sheet/column/sheet.h"
#include "sheet/formula/syntax_tree.h"
#include "sheet/style/cell_style.h"

namespace zorv::sheet {

struct Workbook;
struct Theme;
struct UndoStep;

// One series of an analysis tool: one (present, value) per data cell.
struct AnalysisValue {
    bool present = false;
    double value = 0;
    bool operator==(const AnalysisValue&) const = default;
};
struct AnalysisSeries {
    std::vector<AnalysisValue> values;
    std::optional<std::string> label;
};

// Series down the columns of the range (or along its rows with by_rows); the
// first `labels` cells of each series give its label (the first one's display
// text, when not empty) and are not values. Only finite numbers are present;
// texts are not read as numbers. Ranges of more than 1,000,000 cells are
// first clipped to the sheet's used area.
std::vector<AnalysisSeries> series_from_range(const Workbook& workbook, std::uint32_t sheet, const CellRange& range,
                                              bool by_rows, std::uint8_t labels);

// Whether a cell of the column in first_row..last_row holds a number (a
// formula by its cached result); false for an empty span.
bool column_has_number(const Sheet& sheet, std::uint32_t col, std::uint32_t first_row, std::uint32_t last_row);

// Kinds of constants to select: bits of ConstantKinds.
enum ConstantKind : std::uint8_t {
    ConstantNumbers = 1,
    ConstantTexts = 2,
    ConstantLogicals = 4,
    ConstantErrors = 8,
};
using ConstantKinds = std::uint8_t;

// True only for a value cell (no formula) whose value is of a chosen kind.
bool is_constant_of_kinds(ConstantKinds kinds, const CellContent& content);

// Recolours the style's theme-derived colours from the old theme to the new
// one, leaving colours the user changed by hand; a heading or body font that
// still names the old theme's font takes the new theme's. A style of a
// style table changed this way needs style_table_reindex afterwards.
void style_retheme(CellStyle& style, const Theme& old_theme, const Theme& new_theme);

// The sheet name (if the reference has one) and the rectangle of a reference
// formula: one cell or a range with its corners in order; none for anything
// else (a defined name denotes a range exactly when its formula is one).
struct FormulaRange {
    SharedText sheet;  // null: no sheet named
    CellRange range;
};
std::optional<FormulaRange> formula_as_range(const FormulaExpr& expr);

// The sheet and rectangle changed by undo steps so far.
struct ChangedArea {
    std::optional<std::uint32_t> sheet;
    CellRange range;
};
// Widens the area by the cells the step changed on the area's sheet (the
// first changed cell fixes the sheet); grouped steps count each member.
void undo_step_changed_area(const UndoStep& step, ChangedArea& area);

// The latest selection beside the first one seen, for the macros'
// selection-change event.
struct SelectionState {
    std::string sheet_name;
    CellRange selection;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    bool operator==(const SelectionState&) const = default;
};
struct SelectionTracker {
    std::optional<SelectionState> first;
    SelectionState latest;
};
void selection_tracker_update(SelectionTracker& tracker, std::string_view sheet_name, const CellRange& selection,
                              std::uint32_t row, std::uint32_t col);

}  // namespace zorv::sheet
