// workbook_apply_action: applies one checked UndoStep and yields its inverse.
// Replacement kinds swap their payload with the workbook's field, so the
// displaced value becomes the inverse without copying. Nothing here
// recalculates; full_recalc_requested is set where the structure changed.
#include <algorithm>
#include <string>
#include <utility>

#include "sheet/workbook/apply_steps.h"
#include "sheet/workbook/band_shift.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/style_refresh.h"

namespace zorv::sheet {

namespace {

Error bad_sheet(uint32_t sheet, const Workbook& workbook) {
    return make_error("the edit names sheet position " + std::to_string(sheet + 1) + " but the workbook has " +
                      std::to_string(workbook.sheets.size()) + " sheet(s)");
}

Status check_sheet(const Workbook& workbook, uint32_t sheet) {
    if (sheet >= workbook.sheets.size()) return bad_sheet(sheet, workbook);
    return {};
}

Error not_available(std::string_view what) {
    return make_error(std::string(what) + " is not available yet");
}

template <typename Field>
void swap_into(Field& field, Field& payload) {
    using std::swap;
    swap(field, payload);
}

void apply_sizes(Axis& axis, std::vector<SizeChange>& sizes) {
    // The inverse sets each index back; listed in reverse so repeats undo right.
    std::vector<SizeChange> previous;
    previous.reserve(sizes.size());
    for (SizeChange& change : sizes) {
        auto it = axis.sizes.find(change.index);
        SizeChange old{change.index, std::nullopt};
        if (it != axis.sizes.end()) old.size = it->second;
        if (change.size) {
            axis_set_size(axis, change.index, *change.size);
        } else {
            axis_clear_size(axis, change.index);
        }
        previous.push_back(old);
    }
    std::reverse(previous.begin(), previous.end());
    sizes = std::move(previous);
}

}  // namespace

Status step_check(const Workbook& workbook, const UndoStep& step) {
    return std::visit(
        [&](const auto& payload) -> Status {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Edit>) {
                ZORV_TRY_STATUS(check_sheet(workbook, payload.sheet));
                for (const CellChange& change : payload.changes) {
                    if (change.row > kLastRow || change.col > kLastCol) {
                        return make_error("the edit names the cell at row " + std::to_string(change.row + 1) +
                                          ", column " + std::to_string(change.col + 1) +
                                          ", which lies beyond the grid");
                    }
                }
                return {};
            } else if constexpr (std::is_same_v<T, ColWidth> || std::is_same_v<T, RowHeight>) {
                ZORV_TRY_STATUS(check_sheet(workbook, payload.sheet));
                const uint32_t limit = std::is_same_v<T, ColWidth> ? kLastCol : kLastRow;
                for (const SizeChange& change : payload.sizes) {
                    if (change.index > limit) return make_error("the size change lies beyond the grid");
                }
                return {};
            } else if constexpr (std::is_same_v<T, InsertRows> || std::is_same_v<T, DeleteRows> ||
                                 std::is_same_v<T, InsertCols> || std::is_same_v<T, DeleteCols>) {
                constexpr bool kRows = std::is_same_v<T, InsertRows> || std::is_same_v<T, DeleteRows>;
                constexpr bool kInsert = std::is_same_v<T, InsertRows> || std::is_same_v<T, InsertCols>;
                return band_step_check(workbook, payload.sheet, kRows, payload.first, payload.count, kInsert);
            } else if constexpr (std::is_same_v<T, InsertRowList> || std::is_same_v<T, DeleteRowList>) {
                ZORV_TRY_STATUS(check_sheet(workbook, payload.sheet));
                return not_available("inserting and deleting lists of rows");
            } else if constexpr (std::is_same_v<T, AddSheet> || std::is_same_v<T, DeleteSheet> ||
                                 std::is_same_v<T, RenameSheet> || std::is_same_v<T, MoveSheet>) {
                return not_available("adding, deleting, renaming and moving sheets");
            } else if constexpr (std::is_same_v<T, Protect>) {
                if (payload.target == ProtectTarget::Sheet) return check_sheet(workbook, payload.sheet);
                return {};
            } else if constexpr (std::is_same_v<T, Freeze> || std::is_same_v<T, Merge> ||
                                 std::is_same_v<T, SheetProps> || std::is_same_v<T, Filter> ||
                                 std::is_same_v<T, Outline> || std::is_same_v<T, EditRanges>) {
                return check_sheet(workbook, payload.sheet);
            } else if constexpr (std::is_same_v<T, Analysis>) {
                if (!payload.models.get()) return make_error("the analysis step carries no record");
                return {};
            } else if constexpr (std::is_same_v<T, CellStyles>) {
                if (!payload.collection.get()) return make_error("the cell-style step carries no collection");
                return {};
            } else if constexpr (std::is_same_v<T, Names>) {
                for (const DefinedName& name : payload.names) {
                    if (!name.formula) return make_error("the defined name \"" + name.name + "\" has no formula");
                }
                return {};
            } else if constexpr (std::is_same_v<T, Compound>) {
                for (const UndoStep& member : payload.steps) ZORV_TRY_STATUS(step_check(workbook, member));
                return {};
            } else {
                return {};
            }
        },
        step.kind);
}

UndoStep apply_checked_step(Workbook& workbook, UndoStep step) {
    return std::visit(
        [&](auto&& payload) -> UndoStep {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Edit>) {
                return apply_cell_edit(workbook, std::move(payload));
            } else if constexpr (std::is_same_v<T, InsertRows>) {
                return apply_insert_rows(workbook, payload);
            } else if constexpr (std::is_same_v<T, DeleteRows>) {
                return apply_delete_rows(workbook, payload);
            } else if constexpr (std::is_same_v<T, InsertCols>) {
                return apply_insert_cols(workbook, payload);
            } else if constexpr (std::is_same_v<T, DeleteCols>) {
                return apply_delete_cols(workbook, payload);
            } else if constexpr (std::is_same_v<T, ColWidth>) {
                apply_sizes(workbook.sheets[payload.sheet].col_widths, payload.sizes);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, RowHeight>) {
                apply_sizes(workbook.sheets[payload.sheet].row_heights, payload.sizes);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Freeze>) {
                Sheet& sheet = workbook.sheets[payload.sheet];
                Freeze inverse{payload.sheet, sheet.pane_top_row, sheet.pane_left_col, sheet.frozen_rows,
                               sheet.frozen_cols};
                sheet.frozen_rows = payload.frozen_rows;
                sheet.frozen_cols = payload.frozen_cols;
                sheet.pane_top_row = payload.frozen_rows == 0 ? 0 : std::min(payload.top_row, payload.frozen_rows - 1);
                sheet.pane_left_col = payload.frozen_cols == 0 ? 0 : std::min(payload.left_col, payload.frozen_cols - 1);
                return inverse;
            } else if constexpr (std::is_same_v<T, Merge>) {
                swap_into(workbook.sheets[payload.sheet].merged, payload.ranges);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, SheetProps>) {
                Sheet& sheet = workbook.sheets[payload.sheet];
                swap_into(sheet.tab_color, payload.tab_color);
                swap_into(sheet.visibility, payload.visibility);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Filter>) {
                swap_into(workbook.sheets[payload.sheet].auto_filter, payload.filter);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Outline>) {
                Sheet& sheet = workbook.sheets[payload.sheet];
                swap_into(payload.rows ? sheet.row_outline : sheet.col_outline, payload.levels);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Protect>) {
                if (payload.target == ProtectTarget::Workbook) {
                    swap_into(workbook.structure_protection, payload.protection);
                } else {
                    swap_into(workbook.sheets[payload.sheet].protection, payload.protection);
                }
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, EditRanges>) {
                swap_into(workbook.sheets[payload.sheet].edit_ranges, payload.ranges);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Analysis>) {
                swap_into(workbook.analysis, *payload.models);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, CellStyles>) {
                swap_into(workbook.named_styles, payload.collection->named_styles);
                swap_into(workbook.theme, payload.collection->theme);
                // The payload now holds the theme that was replaced.
                style_table_refresh(workbook, payload.collection->theme);
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Names>) {
                swap_into(workbook.names, payload.names);
                workbook.full_recalc_requested = true;
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Links>) {
                swap_into(workbook.links, payload.links);
                workbook.full_recalc_requested = true;
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Calc>) {
                swap_into(workbook.calc_options, payload.options);
                if ((workbook.calc_options.manual & 1) == 0) workbook.full_recalc_requested = true;
                return std::move(payload);
            } else if constexpr (std::is_same_v<T, Compound>) {
                for (UndoStep& member : payload.steps) member = apply_checked_step(workbook, std::move(member));
                std::reverse(payload.steps.begin(), payload.steps.end());
                return std::move(payload);
            } else {
                // step_check refuses every other kind before anything is applied.
                return std::move(payload);
            }
        },
        std::move(step.kind));
}

Result<UndoStep> workbook_apply_action(Workbook& workbook, UndoStep step) {
    ZORV_TRY_STATUS(step_check(workbook, step));
    return apply_checked_step(workbook, std::move(step));
}

const char* undo_step_label(const UndoStep& step) {
    static constexpr const char* kLabels[] = {
        "undo.edit",        "undo.insert_rows", "undo.delete_rows", "undo.insert_cols", "undo.delete_cols",
        "undo.insert_rows", "undo.delete_rows", "undo.col_width",   "undo.row_height",  "undo.add_sheet",
        "undo.delete_sheet", "undo.rename_sheet", "undo.freeze",    "undo.merge",       "undo.sheet_props",
        "undo.move_sheet",  "undo.filter",      "undo.group",       "undo.protect",     "undo.edit_ranges",
        "undo.analysis",    "undo.cell_style",  "undo.names",       "undo.break_link",  "undo.calc",
    };
    static_assert(std::size(kLabels) + 1 == std::variant_size_v<UndoStep::Kind>);
    if (const Compound* compound = step.get_if<Compound>()) {
        return compound->steps.empty() ? "undo.edit" : undo_step_label(compound->steps.front());
    }
    return kLabels[step.kind.index()];
}

}  // namespace zorv::sheet
