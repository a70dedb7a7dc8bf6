// The edit road: workbook_edit refuses what read-only state or enforced
// protection forbids, repeats the step on grouped sheets, applies it, records
// macro text while recording, keeps the inverse as the newest undo entry and
// recalculates. Undo and redo apply the stored inverses the same way.
#include "sheet/workbook/edit.h"

#include <algorithm>
#include <string>
#include <utility>

#include "sheet/formula/formula.h"
#include "sheet/workbook/apply_steps.h"
#include "sheet/workbook/recalc_entry.h"

namespace zorv::sheet {

namespace {

bool shared_text_eq(const SharedText& a, const SharedText& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool formula_contents_equal(const FormulaContent& a, const FormulaContent& b) {
    if (!value_exact_eq(a.cached, b.cached)) return false;
    if (!a.formula || !b.formula) return a.formula == b.formula;
    if (a.formula == b.formula) return true;
    return formula_cell_expr(a.formula) == formula_cell_expr(b.formula);
}

bool contents_equal(const CellContent& a, const CellContent& b) {
    if (a.index() != b.index()) return false;
    switch (content_kind(a)) {
        case CellContentKind::None: return true;
        case CellContentKind::Value: return value_exact_eq(std::get<Value>(a), std::get<Value>(b));
        case CellContentKind::Formula:
            return formula_contents_equal(std::get<FormulaContent>(a), std::get<FormulaContent>(b));
        case CellContentKind::Spilled:
            return value_exact_eq(std::get<SpilledContent>(a).value, std::get<SpilledContent>(b).value);
    }
    return false;
}

const CellExtra& extra_of(const CellEntry* entry) {
    static const CellExtra kNoExtra;
    return entry && entry->extra ? *entry->extra : kNoExtra;
}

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
            const CellExtra& old_extra = extra_of(current);
            const CellExtra& new_extra = extra_of(change.entry ? &*change.entry : nullptr);
            if (!contents_equal(old_content, new_content) || !content_parts_equal(old_extra, new_extra)) {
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

// ---- sheet-group copies ----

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
        const bool content_changed = !contents_equal(before_content, after_content);
        const bool extra_changed = !(extra_of(before) == extra_of(after));
        const uint32_t before_style = before ? before->style : 0;
        const uint32_t after_style = after ? after->style : 0;
        const bool style_changed = before_style != after_style;
        if (!content_changed && !extra_changed && !style_changed) continue;

        const CellEntry* other = sheet_get_cell(workbook.sheets[target], change.row, change.col);
        CellEntry entry = other ? *other : CellEntry{};
        if (content_changed) entry.content = after_content;
        if (extra_changed) cell_entry_set_extra(entry, extra_of(after));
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
        if (!inverse.ok()) {
            for (auto it = inverses.rbegin(); it != inverses.rend(); ++it) {
                (void)workbook_apply_action(workbook, std::move(*it));
            }
            return std::move(inverse).error();
        }
        inverses.push_back(std::move(inverse).value());
    }
    if (inverses.size() == 1) return std::move(inverses.front());
    std::reverse(inverses.begin(), inverses.end());
    return UndoStep(Compound{std::move(inverses)});
}

Error refusal(Workbook& workbook, std::string message) {
    workbook.edit_refused = true;
    return make_error(std::move(message));
}

const char kProtectedMessage[] = "the change is not allowed on a protected sheet or workbook";

// The sort line of a recorded sort: R.Sort Key1:=..., Order1:=..., Header:=xlNo ...
std::string sort_record_line(const MacroRecorder& recorder, const Workbook& workbook, const SortRecordSpec& sort) {
    std::string line = recorder_range_ref(recorder, workbook, sort.sheet, sort.range) + ".Sort ";
    std::vector<std::string> parts;
    for (size_t i = 0; i < sort.keys.size(); ++i) {
        const SortRecordKey& key = sort.keys[i];
        const CellRange cell = sort.left_to_right ? CellRange::cell(key.index, sort.range.first_col)
                                                  : CellRange::cell(sort.range.first_row, key.index);
        const std::string n = std::to_string(i + 1);
        parts.push_back("Key" + n + ":=" + recorder_range_ref(recorder, workbook, sort.sheet, cell) + ", Order" +
                        n + ":=" + (key.ascending ? "xlAscending" : "xlDescending"));
    }
    parts.push_back("Header:=xlNo");
    if (sort.match_case) parts.push_back("MatchCase:=True");
    if (sort.left_to_right) parts.push_back("Orientation:=xlLeftToRight");
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) line += ", ";
        line += parts[i];
    }
    return line;
}

// Writes the macro text of an applied step while a macro is being recorded.
void record_step(Workbook& workbook, const UndoStep& inverse, std::string_view label) {
    // The recorder is out of the workbook while it writes, so nothing it
    // calls can see or change it.
    MacroRecorder recorder = std::move(*workbook.recorder);
    workbook.recorder.reset();
    recorder_sync_selection(recorder);
    std::optional<SortRecordSpec> sort = std::move(recorder.sort_spec);
    recorder.sort_spec.reset();
    std::vector<std::string> lines;
    if (sort && label == "undo.sort" && inverse.is<Edit>()) {
        lines.push_back(sort_record_line(recorder, workbook, *sort));
    }
    // Other kinds of steps are written by the sheet-object recorder, which
    // this workbook does not have yet; they record no lines.
    if (lines.size() > kMaxRecordedLinesPerStep) {
        lines.resize(kMaxRecordedLinesPerStep);
        lines.push_back("' ...");
    }
    for (std::string& line : lines) recorder.lines.push_back(std::move(line));
    workbook.recorder = std::move(recorder);
}

void push_undo(Workbook& workbook, UndoStep inverse, std::string_view label) {
    if (workbook.undo.size() >= kMaxUndoEntries) {
        workbook.undo.erase(workbook.undo.begin(),
                            workbook.undo.begin() + static_cast<std::ptrdiff_t>(workbook.undo.size() - kMaxUndoEntries + 1));
    }
    workbook.undo.push_back(UndoEntry{std::move(inverse), std::string(label)});
}

}  // namespace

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

Result<UndoStep> step_for_sheet_group(Workbook& workbook, UndoStep step) {
    if (Compound* compound = step.get_if<Compound>()) {
        std::vector<UndoStep> inverses;
        for (UndoStep& member : compound->steps) {
            Result<UndoStep> inverse = step_for_sheet_group(workbook, std::move(member));
            if (!inverse.ok()) {
                for (auto it = inverses.rbegin(); it != inverses.rend(); ++it) {
                    (void)workbook_apply_action(workbook, std::move(*it));
                }
                return std::move(inverse).error();
            }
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
            if (!step_allowed_by_protection(workbook, copy)) return refusal(workbook, kProtectedMessage);
        }
    }
    std::vector<UndoStep> steps;
    steps.reserve(copies.size() + 1);
    steps.push_back(std::move(step));
    for (UndoStep& copy : copies) steps.push_back(std::move(copy));
    return apply_all_or_nothing(workbook, std::move(steps));
}

Status workbook_edit(Workbook& workbook, UndoStep step, std::string_view label) {
    if (workbook.read_only) return refusal(workbook, "the workbook is open read-only");
    ZORV_TRY_STATUS(step_check(workbook, step));
    if (workbook.enforce_protection && !step_allowed_by_protection(workbook, step)) {
        return refusal(workbook, kProtectedMessage);
    }
    // Project plans would react to the applied step here; this workbook has
    // no plan engine, so no copy of the step is kept for one.
    Result<UndoStep> applied = workbook.sheet_group.size() >= 2 && label_widens_to_group(label)
                                   ? step_for_sheet_group(workbook, std::move(step))
                                   : workbook_apply_action(workbook, std::move(step));
    if (!applied.ok()) return std::move(applied).error();
    UndoStep inverse = std::move(applied).value();
    if (workbook.recorder) record_step(workbook, inverse, label);
    push_undo(workbook, std::move(inverse), label);
    workbook.redo.clear();
    ++workbook.edit_counter;
    workbook_recalculate(workbook);
    return {};
}

namespace {

// Applies the newest entry of `from` and pushes its inverse on `to`.
bool apply_stored_entry(Workbook& workbook, std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
    if (from.empty()) return false;
    // Stored inverses name what their own application produced, so the check
    // only fails when the lists no longer match the workbook; the entry then stays.
    if (!step_check(workbook, from.back().step).ok()) return false;
    UndoEntry entry = std::move(from.back());
    from.pop_back();
    UndoStep inverse = apply_checked_step(workbook, std::move(entry.step));
    to.push_back(UndoEntry{std::move(inverse), std::move(entry.label)});
    workbook_recalculate(workbook);
    return true;
}

}  // namespace

bool workbook_undo(Workbook& workbook) { return apply_stored_entry(workbook, workbook.undo, workbook.redo); }

bool workbook_redo(Workbook& workbook) { return apply_stored_entry(workbook, workbook.redo, workbook.undo); }

void undo_group_last(Workbook& workbook, size_t n, std::string_view label) {
    n = std::min(n, workbook.undo.size());
    if (n <= 1) return;
    Compound compound;
    compound.steps.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        compound.steps.push_back(std::move(workbook.undo.back().step));
        workbook.undo.pop_back();
    }
    workbook.undo.push_back(UndoEntry{UndoStep(std::move(compound)), std::string(label)});
}

}  // namespace zorv::sheet
