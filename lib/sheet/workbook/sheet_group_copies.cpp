// Grouped-sheet copies: a step on one sheet of a group is repeated on the
// others, each copy carrying over only what the step changes on its own sheet,
// and all copies apply or none does.
#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

#include "sheet/workbook/apply_steps.h"
#include "sheet/workbook/cell_helpers.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/edit_protection.h"

namespace zorv::sheet {

namespace {

bool shared_text_eq(const SharedText& a, const SharedText& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

// `other` with every attribute that differs between `before` and `after` taken from `after`.
CellStyle style_with_changes(const CellStyle& before, const CellStyle& after, CellStyle other) {
#define ZORV_TAKE_IF_CHANGED(field) \
    if (!(before.field == after.field)) other.field = after.field
    if (!shared_text_eq(before.number_format, after.number_format)) other.number_format = after.number_format;
    if (!shared_text_eq(before.font_name, after.font_name)) other.font_name = after.font_name;
    if (!shared_text_eq(before.style_name, after.style_name)) other.style_name = after.style_name;
    ZORV_TAKE_IF_CHANGED(font_scheme);
    ZORV_TAKE_IF_CHANGED(font_size);
    ZORV_TAKE_IF_CHANGED(font_color);
    ZORV_TAKE_IF_CHANGED(font_color_theme);
    ZORV_TAKE_IF_CHANGED(bold);
    ZORV_TAKE_IF_CHANGED(italic);
    ZORV_TAKE_IF_CHANGED(underline);
    ZORV_TAKE_IF_CHANGED(strike);
    ZORV_TAKE_IF_CHANGED(fill_color);
    ZORV_TAKE_IF_CHANGED(fill_color_theme);
    for (int side = 0; side < 4; ++side) {
        ZORV_TAKE_IF_CHANGED(borders[side]);
        ZORV_TAKE_IF_CHANGED(border_color_themes[side]);
    }
    ZORV_TAKE_IF_CHANGED(h_align);
    ZORV_TAKE_IF_CHANGED(v_align);
    ZORV_TAKE_IF_CHANGED(wrap);
    ZORV_TAKE_IF_CHANGED(indent);
    ZORV_TAKE_IF_CHANGED(rotation);
    ZORV_TAKE_IF_CHANGED(unlocked);
    ZORV_TAKE_IF_CHANGED(formula_hidden);
    ZORV_TAKE_IF_CHANGED(checkbox);
#undef ZORV_TAKE_IF_CHANGED
    return other;
}

// The copy of an Edit for another grouped sheet: each change that alters its
// own sheet carries over only what it alters. Interns the styles it needs.
std::optional<Edit> group_edit_for_sheet(Workbook& workbook, const Edit& edit, uint32_t target) {
    const Sheet& own = workbook.sheets[edit.sheet];
    Edit copy{target, {}};
    for (const CellChange& change : edit.changes) {
        const CellEntry* before = sheet_get_cell(own, change.row, change.col);
        const CellEntry* after = change.entry ? &*change.entry : nullptr;
        static const CellContent kNone = NoContent{};
        const CellContent& before_content = before ? before->content : kNone;
        const CellContent& after_content = after ? after->content : kNone;
        const bool content_changed = !cell_contents_equal(before_content, after_content);
        const bool extra_changed = !(cell_extra_of(before) == cell_extra_of(after));
        const uint32_t before_style = before ? before->style : 0;
        const uint32_t after_style = after ? after->style : 0;
        const bool style_changed = before_style != after_style;
        if (!content_changed && !extra_changed && !style_changed) continue;

        const CellEntry* other = sheet_get_cell(workbook.sheets[target], change.row, change.col);
        CellEntry entry = other ? *other : CellEntry{};
        if (content_changed) entry.content = after_content;
        if (extra_changed) cell_entry_set_extra(entry, cell_extra_of(after));
        if (style_changed) {
            CellStyle merged = style_with_changes(style_table_get(workbook.styles, before_style),
                                                  style_table_get(workbook.styles, after_style),
                                                  style_table_get(workbook.styles, entry.style));
            entry.style = style_intern(workbook.styles, std::move(merged));
        }
        std::optional<CellEntry> stored;
        if (!cell_entry_is_empty(entry)) stored = std::move(entry);
        copy.changes.push_back(CellChange{change.row, change.col, std::move(stored)});
    }
    if (copy.changes.empty()) return std::nullopt;
    return copy;
}

Merge group_merge_for_sheet(const Workbook& workbook, const Merge& merge, uint32_t target) {
    const std::vector<CellRange>& own = workbook.sheets[merge.sheet].merged;
    auto holds = [](const std::vector<CellRange>& list, const CellRange& range) {
        return std::find(list.begin(), list.end(), range) != list.end();
    };
    std::vector<CellRange> added;
    for (const CellRange& range : merge.ranges) {
        if (!holds(own, range)) added.push_back(range);
    }
    Merge copy{target, {}};
    for (const CellRange& range : workbook.sheets[target].merged) {
        const bool removed = holds(own, range) && !holds(merge.ranges, range);
        const bool replaced = std::any_of(added.begin(), added.end(),
                                          [&](const CellRange& a) { return a.overlaps(range); });
        if (!removed && !replaced) copy.ranges.push_back(range);
    }
    copy.ranges.insert(copy.ranges.end(), added.begin(), added.end());
    return copy;
}

std::optional<uint32_t> step_sheet(const UndoStep& step) {
    return std::visit(
        [](const auto& payload) -> std::optional<uint32_t> {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Edit> || std::is_same_v<T, InsertRows> ||
                          std::is_same_v<T, DeleteRows> || std::is_same_v<T, InsertCols> ||
                          std::is_same_v<T, DeleteCols> || std::is_same_v<T, ColWidth> ||
                          std::is_same_v<T, RowHeight> || std::is_same_v<T, Merge>) {
                return payload.sheet;
            } else {
                return std::nullopt;
            }
        },
        step.kind);
}

// The copy of a step for one other grouped sheet; none when the kind is not
// repeated or nothing would change there.
std::optional<UndoStep> group_step_for_sheet(Workbook& workbook, const UndoStep& step, uint32_t target) {
    if (const Edit* edit = step.get_if<Edit>()) {
        auto copy = group_edit_for_sheet(workbook, *edit, target);
        if (!copy) return std::nullopt;
        return UndoStep(std::move(*copy));
    }
    if (const Merge* merge = step.get_if<Merge>()) return UndoStep(group_merge_for_sheet(workbook, *merge, target));
    return std::visit(
        [target](const auto& payload) -> std::optional<UndoStep> {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, InsertRows> || std::is_same_v<T, DeleteRows> ||
                          std::is_same_v<T, InsertCols> || std::is_same_v<T, DeleteCols> ||
                          std::is_same_v<T, ColWidth> || std::is_same_v<T, RowHeight>) {
                T copy = payload;
                copy.sheet = target;
                return UndoStep(std::move(copy));
            } else {
                return std::nullopt;
            }
        },
        step.kind);
}

// Applies `steps` in order, collecting inverses; on a failure the inverses
// applied so far are undone and the error returned.
Result<UndoStep> apply_all_or_nothing(Workbook& workbook, std::vector<UndoStep> steps) {
    std::vector<UndoStep> inverses;
    inverses.reserve(steps.size());
    for (UndoStep& step : steps) {
        Result<UndoStep> inverse = workbook_apply_action(workbook, std::move(step));
        if (!inverse.ok()) return roll_back_applied(workbook, std::move(inverses), std::move(inverse).error());
        inverses.push_back(std::move(inverse).value());
    }
    if (inverses.size() == 1) return std::move(inverses.front());
    std::reverse(inverses.begin(), inverses.end());
    return UndoStep(Compound{std::move(inverses)});
}

}  // namespace

Error roll_back_applied(Workbook& workbook, std::vector<UndoStep> inverses, Error cause) {
    std::string failures;
    for (auto it = inverses.rbegin(); it != inverses.rend(); ++it) {
        Result<UndoStep> undone = workbook_apply_action(workbook, std::move(*it));
        if (undone.ok()) continue;
        if (!failures.empty()) failures += "; ";
        failures += undone.message();
    }
    if (failures.empty()) return cause;
    workbook.full_recalc_requested = true;
    return make_error(cause.message + "; undoing the changes already made failed (" + failures +
                      "), so the workbook is left partly changed");
}

bool label_widens_to_group(std::string_view label) {
    static constexpr std::string_view kKeys[] = {
        "undo.edit",         "undo.typing",    "undo.paste",       "undo.clear",       "undo.clear_formats",
        "undo.format",       "undo.borders",   "undo.cell_style",  "undo.merge",       "undo.unmerge",
        "undo.insert_rows",  "undo.delete_rows", "undo.insert_cols", "undo.delete_cols", "undo.col_width",
        "undo.row_height",   "undo.hide_rows", "undo.show_rows",   "undo.hide_cols",   "undo.show_cols",
        "undo.page_setup",
    };
    return std::find(std::begin(kKeys), std::end(kKeys), label) != std::end(kKeys);
}

Result<UndoStep> step_for_sheet_group(Workbook& workbook, UndoStep step) {
    if (Compound* compound = step.get_if<Compound>()) {
        std::vector<UndoStep> inverses;
        for (UndoStep& member : compound->steps) {
            Result<UndoStep> inverse = step_for_sheet_group(workbook, std::move(member));
            if (!inverse.ok()) return roll_back_applied(workbook, std::move(inverses), std::move(inverse).error());
            inverses.push_back(std::move(inverse).value());
        }
        std::reverse(inverses.begin(), inverses.end());
        return UndoStep(Compound{std::move(inverses)});
    }
    ZORV_TRY_STATUS(step_check(workbook, step));
    const std::optional<uint32_t> own = step_sheet(step);
    const bool grouped = own && std::find(workbook.sheet_group.begin(), workbook.sheet_group.end(), *own) !=
                                    workbook.sheet_group.end();
    if (!grouped) return workbook_apply_action(workbook, std::move(step));

    std::vector<UndoStep> copies;
    for (uint32_t target : workbook.sheet_group) {
        if (target == *own || target >= workbook.sheets.size()) continue;
        if (auto copy = group_step_for_sheet(workbook, step, target)) copies.push_back(std::move(*copy));
    }
    // A step that protection refuses on any grouped sheet is refused whole:
    // changing only some of the sheets would leave the group inconsistent
    // while the caller is told the edit succeeded.
    if (workbook.enforce_protection) {
        for (const UndoStep& copy : copies) {
            if (!step_allowed_by_protection(workbook, copy)) return protection_refusal(workbook);
        }
    }
    std::vector<UndoStep> steps;
    steps.reserve(copies.size() + 1);
    steps.push_back(std::move(step));
    for (UndoStep& copy : copies) steps.push_back(std::move(copy));
    return apply_all_or_nothing(workbook, std::move(steps));
}

}  // namespace zorv::sheet
