// Defined names: finding a sheet or a name by its text, the rules a new name
// must meet, names made from labels, a name as a sheet range, changing the list
// of names as one undo step (renaming the uses in cell formulas), and the name
// manager's evaluation of formula text and short value preview.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "sheet/addr/addr.h"
#include "sheet/value/number_locale.h"
#include "sheet/value/value.h"
#include "sheet/workbook/defined_name.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// The first sheet whose name equals `name` ignoring ASCII case (same byte
// length), or failing that, equal after full Unicode lower-casing of both.
std::optional<uint32_t> find_name_ci(const std::vector<Sheet>& sheets, std::string_view name);
// Same byte length and equal ignoring ASCII case.
bool name_eq_ci(std::string_view a, std::string_view b);

// The defined name that `text` names, seen from sheet `sheet`: "Sheet!Name"
// finds only a name local to that sheet; a bare name finds the sheet's own
// local name first, then a workbook name.
const DefinedName* name_lookup(const Workbook& workbook, uint32_t sheet, std::string_view text);

struct NamedRange {
    uint32_t sheet = 0;
    CellRange range;
};
// The sheet range a name stands for, when its formula is one cell or range reference.
std::optional<NamedRange> name_to_range(const Workbook& workbook, uint32_t sheet, std::string_view text);

// None when `text` may be used as a name; else the key of the first broken
// rule: "names.err_empty", "names.err_long", "names.err_start",
// "names.err_chars", "names.err_ref".
std::optional<std::string_view> name_validate(std::string_view text);
// A valid name made from a label ("Net - Sales" gives "Net___Sales").
std::optional<std::string> name_from_label(std::string_view label);

DefinedName defined_name_new(std::string_view name, std::optional<std::string> scope, FormulaExpr formula);
// Appends a workbook name for `range` on `sheet_name` ($A$1 or $A$1:$B$2)
// unless `name` is none or already used in any scope.
void names_add_if_absent(std::vector<DefinedName>& names, std::string_view sheet_name,
                         const std::optional<std::string>& name, const CellRange& range);

// Adds or replaces one name (same name and scope), moving it to the end.
Status workbook_put_name(Workbook& workbook, DefinedName name);
// Replaces the whole list as one step "undo.names"; no step when nothing differs.
Status workbook_set_names(Workbook& workbook, std::vector<DefinedName> names);
// (old name, new name) pairs of names whose text changed.
using NameTextChange = std::pair<std::string, std::string>;
// Replaces the list and rewrites the uses of renamed names in cell formulas,
// as one step "undo.names". Cells that shared a formula tree share the
// rewritten one and keep their offsets and single-value flags.
Status workbook_set_names_renaming(Workbook& workbook, std::vector<DefinedName> names,
                                   std::span<const NameTextChange> changes);

// The value of formula text evaluated on `sheet` with no current cell;
// #VALUE! when the text does not parse.
Value workbook_eval_text(const Workbook& workbook, uint32_t sheet, std::string_view text);
// A short text of a value: texts quoted, arrays as {1,2,...} (at most 12
// elements), "LAMBDA", else the General display.
std::string value_preview(const Value& value, const NumberLocale& locale);

}  // namespace zorv::sheet
