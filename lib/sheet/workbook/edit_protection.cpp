// Protection checks for steps on the edit road. A locked cell keeps its content
// and its lock state; what else may change on a protected sheet follows the
// sheet's allowance bits, and a locked structure forbids sheet-level steps.
#include "sheet/workbook/edit_protection.h"

#include <algorithm>

#include "sheet/workbook/cell_helpers.h"
#include "sheet/workbook/edit.h"

namespace zorv::sheet {

namespace {

// The parts of the extras that belong to the content (rich runs, picture,
// array extent) are part of what a locked cell must keep.
bool content_parts_equal(const CellExtra& a, const CellExtra& b) {
    CellExtra x;
    x.rich_runs = a.rich_runs;
    x.picture = a.picture;
    x.array_extent = a.array_extent;
    CellExtra y;
    y.rich_runs = b.rich_runs;
    y.picture = b.picture;
    y.array_extent = b.array_extent;
    return x == y;
}

bool in_open_edit_range(const Sheet& sheet, uint32_t row, uint32_t col) {
    for (const AllowedEditRange& range : sheet.edit_ranges) {
        if (!range.hashes.empty() && !range.unlocked) continue;
        for (const CellRange& area : range.ranges) {
            if (area.contains(row, col)) return true;
        }
    }
    return false;
}

bool allows(const SheetProtection& protection, uint16_t bit) { return (protection.allowances & bit) != 0; }

// Whether every cell change of an Edit may run on the protected sheet.
bool cell_edits_allowed(const Workbook& workbook, const Sheet& sheet, const Edit& edit,
                        const SheetProtection& protection) {
    for (const CellChange& change : edit.changes) {
        const CellEntry* current = sheet_get_cell(sheet, change.row, change.col);
        if (!current && !change.entry) continue;  // clearing an absent cell
        const uint32_t old_index = current ? current->style : 0;
        const uint32_t new_index = change.entry ? change.entry->style : 0;
        const CellStyle& old_style = style_table_get(workbook.styles, old_index);
        const CellStyle& new_style = style_table_get(workbook.styles, new_index);
        const bool editable = old_style.unlocked || in_open_edit_range(sheet, change.row, change.col);
        if (!editable) {
            static const CellContent kNone = NoContent{};
            const CellContent& old_content = current ? current->content : kNone;
            const CellContent& new_content = change.entry ? change.entry->content : kNone;
            const CellExtra& old_extra = cell_extra_of(current);
            const CellExtra& new_extra = cell_extra_of(change.entry ? &*change.entry : nullptr);
            if (!cell_contents_equal(old_content, new_content) || !content_parts_equal(old_extra, new_extra)) {
                return false;
            }
            // Notes and links of a locked cell are objects of the sheet.
            if (old_extra != new_extra && !allows(protection, AllowObjects)) return false;
        }
        if (old_index != new_index) {
            if (old_style.unlocked != new_style.unlocked || old_style.formula_hidden != new_style.formula_hidden) {
                return false;
            }
            if (!old_style.unlocked && !allows(protection, AllowFormatCells)) return false;
        }
    }
    return true;
}

const SheetProtection* sheet_protection(const Workbook& workbook, uint32_t sheet) {
    if (sheet >= workbook.sheets.size() || !workbook.sheets[sheet].protection) return nullptr;
    return &*workbook.sheets[sheet].protection;
}

bool allowed_by_bit(const Workbook& workbook, uint32_t sheet, uint16_t bit) {
    const SheetProtection* protection = sheet_protection(workbook, sheet);
    return !protection || allows(*protection, bit);
}

}  // namespace

Error protection_refusal(Workbook& workbook) {
    workbook.edit_refused = true;
    return make_error("the change is not allowed on a protected sheet or workbook");
}

bool step_allowed_by_protection(const Workbook& workbook, const UndoStep& step) {
    return std::visit(
        [&](const auto& payload) -> bool {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Edit>) {
                const SheetProtection* protection = sheet_protection(workbook, payload.sheet);
                return !protection ||
                       cell_edits_allowed(workbook, workbook.sheets[payload.sheet], payload, *protection);
            } else if constexpr (std::is_same_v<T, InsertRows> || std::is_same_v<T, InsertRowList>) {
                return allowed_by_bit(workbook, payload.sheet, AllowInsertRows);
            } else if constexpr (std::is_same_v<T, InsertCols>) {
                return allowed_by_bit(workbook, payload.sheet, AllowInsertColumns);
            } else if constexpr (std::is_same_v<T, DeleteRows> || std::is_same_v<T, DeleteRowList>) {
                return allowed_by_bit(workbook, payload.sheet, AllowDeleteRows);
            } else if constexpr (std::is_same_v<T, DeleteCols>) {
                return allowed_by_bit(workbook, payload.sheet, AllowDeleteColumns);
            } else if constexpr (std::is_same_v<T, ColWidth>) {
                return allowed_by_bit(workbook, payload.sheet, AllowFormatColumns);
            } else if constexpr (std::is_same_v<T, RowHeight>) {
                return allowed_by_bit(workbook, payload.sheet, AllowFormatRows);
            } else if constexpr (std::is_same_v<T, Filter>) {
                return allowed_by_bit(workbook, payload.sheet, AllowAutoFilter);
            } else if constexpr (std::is_same_v<T, Merge> || std::is_same_v<T, EditRanges> ||
                                 std::is_same_v<T, Outline>) {
                return sheet_protection(workbook, payload.sheet) == nullptr;
            } else if constexpr (std::is_same_v<T, AddSheet> || std::is_same_v<T, DeleteSheet> ||
                                 std::is_same_v<T, RenameSheet> || std::is_same_v<T, SheetProps> ||
                                 std::is_same_v<T, MoveSheet>) {
                return !workbook.structure_protection.has_value();
            } else if constexpr (std::is_same_v<T, Compound>) {
                const bool has_filter = std::any_of(payload.steps.begin(), payload.steps.end(),
                                                    [](const UndoStep& s) { return s.is<Filter>(); });
                return std::all_of(payload.steps.begin(), payload.steps.end(), [&](const UndoStep& member) {
                    return (has_filter && member.is<RowHeight>()) || step_allowed_by_protection(workbook, member);
                });
            } else {
                return true;
            }
        },
        step.kind);
}

}  // namespace zorv::sheet
