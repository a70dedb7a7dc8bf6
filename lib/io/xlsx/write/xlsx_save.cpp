// The XLSX save entry. Sheet names the format would reject are repaired, and
// a 1904-system workbook has its date serials moved; both on a private copy,
// made only when needed.
#include "io/xlsx/write/xlsx_save.h"

#include <algorithm>

#include "io/xlsx/date_serials.h"
#include "io/xlsx/write/package_write.h"
#include "sheet/format/number_format.h"
#include "sheet/formula/formula.h"
#include "sheet/value/unicode.h"
#include "sheet/workbook/edit.h"

namespace zorv::io {

namespace {

constexpr std::size_t kMaxSheetNameChars = 31;
constexpr std::string_view kForbiddenChars = "[]:*?/\\";

std::string_view trim_apostrophes(std::string_view text) {
    while (!text.empty() && text.front() == '\'') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\'') text.remove_suffix(1);
    return text;
}

// The first `chars` characters of a UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t chars) {
    return text.substr(0, sheet::utf8_byte_offset(text, chars));
}

std::string repaired_name(std::string_view name, std::uint32_t position, const std::vector<std::string>& taken) {
    std::string replaced(name);
    for (char& ch : replaced) {
        if (kForbiddenChars.find(ch) != std::string_view::npos) ch = '_';
    }
    std::string base(sheet::trim_white_space(trim_apostrophes(replaced)));
    if (base.empty()) base = "Sheet" + std::to_string(position + 1);
    for (std::uint64_t n = 1;; ++n) {
        const std::string suffix = n == 1 ? std::string() : " (" + std::to_string(n) + ")";
        std::string_view head = first_chars(base, kMaxSheetNameChars - suffix.size());
        while (!head.empty() && head.back() == '\'') head.remove_suffix(1);
        std::string candidate = std::string(head) + suffix;
        const std::string lower = sheet::to_lower_unicode(candidate);
        if (std::find(taken.begin(), taken.end(), lower) == taken.end()) return candidate;
    }
}

// Points the sheet references of every formula and defined name that name
// `old_name` at `new_name`. Used when the rename edit is not available.
void rename_sheet_in_place(sheet::Workbook& workbook, std::uint32_t position, const std::string& new_name) {
    const std::string old_name = workbook.sheets[position].name;
    const sheet::SharedText renamed = sheet::make_shared_text(new_name);
    bool changed = false;
    const auto retarget = [&](sheet::FormulaExpr& node) {
        sheet::SharedText* sheet_name = nullptr;
        if (auto* ref = node.get_if<sheet::ExprRef>()) sheet_name = &ref->sheet;
        if (auto* range = node.get_if<sheet::ExprRange>()) sheet_name = &range->sheet;
        if (auto* spill = node.get_if<sheet::ExprSpillRef>()) sheet_name = &spill->sheet;
        if (sheet_name && *sheet_name && sheet::text_eq_nocase(**sheet_name, old_name)) {
            *sheet_name = renamed;
            changed = true;
        }
    };
    for (auto& sheet : workbook.sheets) {
        for (auto& column : sheet.columns) {
            for (auto& [number, block] : column.blocks) {
                for (auto& entry : block.entries) {
                    auto* formula = std::get_if<sheet::FormulaContent>(&entry.content);
                    if (!formula || !formula->formula || !formula->formula->expr) continue;
                    sheet::FormulaExpr tree = *formula->formula->expr;
                    changed = false;
                    sheet::expr_visit_refs(tree, retarget);
                    if (!changed) continue;
                    auto record = std::make_shared<sheet::FormulaRecord>(*formula->formula);
                    record->expr = std::make_shared<const sheet::FormulaExpr>(std::move(tree));
                    formula->formula = std::move(record);
                }
            }
        }
    }
    for (auto& name : workbook.names) {
        if (name.scope && sheet::text_eq_nocase(*name.scope, old_name)) name.scope = new_name;
        if (!name.formula) continue;
        sheet::FormulaExpr tree = *name.formula;
        changed = false;
        sheet::expr_visit_refs(tree, retarget);
        if (changed) name.formula = std::make_shared<const sheet::FormulaExpr>(std::move(tree));
    }
    workbook.sheets[position].name = new_name;
}

}  // namespace

bool sheet_name_is_valid(std::string_view name) {
    if (sheet::trim_white_space(name).empty()) return false;
    if (sheet::utf8_char_count(name) > kMaxSheetNameChars) return false;
    if (name.find_first_of(kForbiddenChars) != std::string_view::npos) return false;
    return name.front() != '\'' && name.back() != '\'';
}

std::vector<SheetRename> sheet_name_repairs(const sheet::Workbook& workbook) {
    std::vector<std::string> taken;
    taken.reserve(workbook.sheets.size());
    for (const auto& sheet : workbook.sheets) taken.push_back(sheet::to_lower_unicode(sheet.name));
    std::vector<SheetRename> renames;
    for (std::uint32_t i = 0; i < workbook.sheets.size(); ++i) {
        const std::string& name = workbook.sheets[i].name;
        // Readers keep only the first of two sheets whose names differ in case.
        const bool repeats_earlier = std::find(taken.begin(), taken.begin() + i, taken[i]) != taken.begin() + i;
        if (sheet_name_is_valid(name) && !repeats_earlier) continue;
        std::string repaired = repaired_name(name, i, taken);
        taken[i] = sheet::to_lower_unicode(repaired);
        renames.push_back(SheetRename{i, std::move(repaired)});
    }
    return renames;
}

Result<Bytes> write_xlsx(const sheet::Workbook& workbook, bool macro_enabled, bool template_file) {
    // A package without a sheet is one no reader accepts, ours included.
    if (workbook.sheets.empty()) return make_error("the workbook has no sheets");
    const std::vector<SheetRename> renames = sheet_name_repairs(workbook);
    const bool date1904 = workbook.calc_options.date1904 != 0;
    if (renames.empty() && !date1904) return write_xlsx_parts(workbook, macro_enabled, template_file);

    sheet::Workbook copy = workbook;
    for (const SheetRename& rename : renames) {
        // The rename edit carries the new name into formulas and names; the
        // copy is private, so structure protection does not stop it here.
        const auto applied = sheet::workbook_apply_action(copy, sheet::RenameSheet{rename.name, rename.sheet});
        if (!applied) rename_sheet_in_place(copy, rename.sheet, rename.name);
    }
    if (date1904) shift_date_serials(copy, -k1904ShiftDays);
    return write_xlsx_parts(copy, macro_enabled, template_file);
}

}  // namespace zorv::io
