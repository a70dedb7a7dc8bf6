// Defined names: lookups by text (sheet names and defined names compare
// ignoring ASCII case), the rules for new names, names from labels, and
// changing the names list as one undo step, renaming uses in cell formulas.
#include "sheet/workbook/names.h"

#include <algorithm>
#include <string>
#include <utility>

#include "sheet/format/number_format.h"
#include "sheet/format/value_display.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/formula_editing.h"
#include "sheet/formula/parser.h"
#include "sheet/functions/evaluator.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/unicode.h"
#include "sheet/value/unicode_classes.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/formula_rewrite.h"

namespace zorv::sheet {

namespace {

bool is_ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_name_letter(char32_t c) { return is_ascii_letter(c) || is_unicode_alphabetic(c); }
bool is_name_digit(char32_t c) { return is_ascii_digit(c) || is_unicode_numeric(c); }

// Decodes the character at `pos` and moves `pos` past it.
char32_t utf8_next(std::string_view text, size_t& pos) {
    size_t length = 1;
    const char32_t c = utf8_decode_at(text, pos, length);
    pos += length == 0 ? 1 : length;
    return c;
}

// The sheet part of "Sheet!Name": quotes removed when it is '...', with ''
// inside read as one apostrophe.
std::string unquote_sheet(std::string_view part) {
    if (part.size() >= 2 && part.front() == '\'' && part.back() == '\'') {
        std::string out;
        const std::string_view inner = part.substr(1, part.size() - 2);
        for (size_t i = 0; i < inner.size(); ++i) {
            out += inner[i];
            if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
        }
        return out;
    }
    return std::string(part);
}

bool scopes_equal(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

std::optional<CellRange> expr_rectangle(const FormulaExpr& expr, SharedText& sheet) {
    if (const auto* ref = expr.get_if<ExprRef>()) {
        sheet = ref->sheet;
        return CellRange::cell(ref->addr.row, ref->addr.col);
    }
    if (const auto* range = expr.get_if<ExprRange>()) {
        sheet = range->sheet;
        return CellRange{std::min(range->a.row, range->b.row), std::min(range->a.col, range->b.col),
                         std::max(range->a.row, range->b.row), std::max(range->a.col, range->b.col)};
    }
    return std::nullopt;
}

// Renames Name nodes and calls by name on the operator path; true when any changed.
bool rename_in_expr(FormulaExpr& expr, std::span<const NameTextChange> changes) {
    auto renamed = [&](const SharedText& text) -> const std::string* {
        if (!text) return nullptr;
        for (const NameTextChange& change : changes) {
            if (name_eq_ci(*text, change.first)) return &change.second;
        }
        return nullptr;
    };
    bool changed = false;
    std::visit(
        [&](auto& node) {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, ExprName>) {
                if (const std::string* to = renamed(node.name)) {
                    node.name = make_shared_text(*to);
                    changed = true;
                }
            } else if constexpr (std::is_same_v<T, ExprCall>) {
                if (node.func == kNoFunction) {
                    if (const std::string* to = renamed(node.name)) {
                        node.name = make_shared_text(*to);
                        changed = true;
                    }
                }
                for (FormulaExpr& arg : node.args) changed |= rename_in_expr(arg, changes);
            } else if constexpr (std::is_same_v<T, ExprUnary> || std::is_same_v<T, ExprPercent>) {
                changed |= rename_in_expr(*node.operand, changes);
            } else if constexpr (std::is_same_v<T, ExprBinary>) {
                changed |= rename_in_expr(*node.left, changes);
                changed |= rename_in_expr(*node.right, changes);
            } else if constexpr (std::is_same_v<T, ExprParen>) {
                changed |= rename_in_expr(*node.inner, changes);
            }
        },
        expr.node);
    return changed;
}

}  // namespace

bool operator==(const DefinedName& a, const DefinedName& b) {
    if (a.hidden != b.hidden || a.name != b.name || a.scope != b.scope || a.comment != b.comment) return false;
    if (!a.formula || !b.formula) return a.formula == b.formula;
    return a.formula == b.formula || *a.formula == *b.formula;
}

bool name_eq_ci(std::string_view a, std::string_view b) { return ascii_eq_nocase(a, b); }

std::optional<uint32_t> find_name_ci(const std::vector<Sheet>& sheets, std::string_view name) {
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (name_eq_ci(sheets[i].name, name)) return static_cast<uint32_t>(i);
    }
    const std::string lower = to_lower_unicode(name);
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (to_lower_unicode(sheets[i].name) == lower) return static_cast<uint32_t>(i);
    }
    return std::nullopt;
}

const DefinedName* name_lookup(const Workbook& workbook, uint32_t sheet, std::string_view text) {
    const size_t bang = text.rfind('!');
    if (bang != std::string_view::npos) {
        const std::string sheet_part = unquote_sheet(text.substr(0, bang));
        const std::string_view name_part = text.substr(bang + 1);
        const auto found = find_name_ci(workbook.sheets, sheet_part);
        if (!found) return nullptr;
        const std::string& sheet_name = workbook.sheets[*found].name;
        for (const DefinedName& name : workbook.names) {
            if (name.scope && name_eq_ci(*name.scope, sheet_name) && name_eq_ci(name.name, name_part)) return &name;
        }
        return nullptr;
    }
    if (sheet < workbook.sheets.size()) {
        const std::string& sheet_name = workbook.sheets[sheet].name;
        for (const DefinedName& name : workbook.names) {
            if (name.scope && name_eq_ci(*name.scope, sheet_name) && name_eq_ci(name.name, text)) return &name;
        }
    }
    for (const DefinedName& name : workbook.names) {
        if (!name.scope && name_eq_ci(name.name, text)) return &name;
    }
    return nullptr;
}

std::optional<NamedRange> name_to_range(const Workbook& workbook, uint32_t sheet, std::string_view text) {
    const DefinedName* name = name_lookup(workbook, sheet, text);
    if (!name || !name->formula) return std::nullopt;
    SharedText ref_sheet;
    const auto range = expr_rectangle(*name->formula, ref_sheet);
    if (!range) return std::nullopt;
    NamedRange result{sheet, *range};
    if (name->scope) {
        if (const auto scoped = find_name_ci(workbook.sheets, *name->scope)) result.sheet = *scoped;
    }
    if (ref_sheet) {
        const auto named = find_name_ci(workbook.sheets, *ref_sheet);
        if (!named) return std::nullopt;
        result.sheet = *named;
    }
    return result;
}

std::optional<std::string_view> name_validate(std::string_view text) {
    if (text.empty()) return "names.err_empty";
    if (utf8_char_count(text) > 255) return "names.err_long";
    size_t pos = 0;
    const char32_t first = utf8_next(text, pos);
    if (!(is_name_letter(first) || first == '_' || first == '\\')) return "names.err_start";
    while (pos < text.size()) {
        const char32_t c = utf8_next(text, pos);
        if (!(is_name_letter(c) || is_name_digit(c) || c == '.' || c == '_' || c == '\\')) return "names.err_chars";
    }
    if (name_looks_like_reference(text)) return "names.err_ref";
    const std::string upper = unicode_to_upper(text);
    if (upper == "TRUE" || upper == "FALSE" || upper == "VERDADERO" || upper == "FALSO") return "names.err_ref";
    return std::nullopt;
}

std::optional<std::string> name_from_label(std::string_view label) {
    const std::string_view trimmed = trim_white_space(label);
    std::string name;
    size_t pos = 0;
    while (pos < trimmed.size()) {
        const char32_t c = utf8_next(trimmed, pos);
        if (is_unicode_whitespace(c) || c == '-') {
            name += '_';
        } else if (is_name_letter(c) || is_name_digit(c) || c == '.' || c == '_') {
            utf8_append(name, c);
        }
    }
    if (name.empty()) return std::nullopt;
    size_t first_pos = 0;
    const char32_t first = utf8_next(name, first_pos);
    if (!(is_name_letter(first) || first == '_') || name_looks_like_reference(name)) name.insert(name.begin(), '_');
    if (name_validate(name)) return std::nullopt;
    return name;
}

DefinedName defined_name_new(std::string_view name, std::optional<std::string> scope, FormulaExpr formula) {
    DefinedName defined;
    defined.name = std::string(name);
    defined.scope = std::move(scope);
    defined.formula = std::make_shared<const FormulaExpr>(std::move(formula));
    return defined;
}

void names_add_if_absent(std::vector<DefinedName>& names, std::string_view sheet_name,
                         const std::optional<std::string>& name, const CellRange& range) {
    if (!name) return;
    for (const DefinedName& existing : names) {
        if (name_eq_ci(existing.name, *name)) return;
    }
    const SharedText sheet = make_shared_text(std::string(sheet_name));
    const CellAddr a{range.first_row, range.first_col, true, true};
    const CellAddr b{range.last_row, range.last_col, true, true};
    FormulaExpr formula = range.is_single_cell() ? expr_ref(a, sheet) : expr_range(a, b, RangeKind::Cells, sheet);
    names.push_back(defined_name_new(*name, std::nullopt, std::move(formula)));
}

Status workbook_put_name(Workbook& workbook, DefinedName name) {
    std::vector<DefinedName> names;
    names.reserve(workbook.names.size() + 1);
    for (const DefinedName& existing : workbook.names) {
        if (name_eq_ci(existing.name, name.name) && scopes_equal(existing.scope, name.scope)) continue;
        names.push_back(existing);
    }
    names.push_back(std::move(name));
    return workbook_set_names(workbook, std::move(names));
}

Status workbook_set_names(Workbook& workbook, std::vector<DefinedName> names) {
    if (names == workbook.names) return {};
    return workbook_edit(workbook, UndoStep(Names{std::move(names)}), "undo.names");
}

Status workbook_set_names_renaming(Workbook& workbook, std::vector<DefinedName> names,
                                   std::span<const NameTextChange> changes) {
    Compound compound;
    compound.steps.push_back(UndoStep(Names{std::move(names)}));
    if (changes.empty()) return workbook_edit(workbook, UndoStep(std::move(compound)), "undo.names");
    // Only cell formulas are rewritten: the caller's list is taken as it is.
    // A rename never touches references, so each shared tree is rewritten
    // once and the cells keep their offsets and single-value flags.
    const TreeRewrite rename = [&](FormulaExpr& expr, bool, bool& changed) {
        if (rename_in_expr(expr, changes)) changed = true;
    };
    const CellSide no_side = [](uint32_t, uint32_t, uint32_t) { return false; };
    return workbook_edit_rewriting_formulas(workbook, std::move(compound), rename, no_side, "undo.names");
}

Value workbook_eval_text(const Workbook& workbook, uint32_t sheet, std::string_view text) {
    ParseResult parsed = formula_from_text(text, workbook.number_locale.decimal_separator);
    if (!parse_ok(parsed)) return Value::error(CellError::Value);
    const WorkbookEvalSource source(workbook);
    const bool transition = sheet < workbook.sheets.size() && workbook.sheets[sheet].transition_evaluation;
    // No current cell: the text is evaluated as if it stood at A1 of the sheet.
    EvalScopeGuard scope(&source, sheet, 0, 0, workbook.number_locale, transition);
    EvalContext context = make_eval_context(source, sheet, 0, 0, workbook.number_locale);
    return eval_formula_expr(context, parsed_expr(parsed));
}

std::string value_preview(const Value& value, const NumberLocale& locale) {
    if (value.is_text()) return "\"" + value.as_text() + "\"";
    if (value.is_lambda()) return "LAMBDA";
    if (value.is_array()) {
        const Matrix& matrix = *value.as_array();
        const std::string column_separator = locale.decimal_separator == ',' ? ";" : ",";
        std::string text = "{";
        const size_t shown = std::min<size_t>(matrix.data.size(), 12);
        for (size_t i = 0; i < shown; ++i) {
            if (i > 0) text += matrix.cols >= 2 && i % matrix.cols == 0 ? ";" : column_separator;
            text += value_preview(matrix.data[i], locale);
        }
        if (matrix.data.size() > 12) text += "\u2026";
        return text + "}";
    }
    static const NumberFormat general = number_format_compile("General");
    return formatted_text_string(format_value(value, general, locale)).text;
}

}  // namespace zorv::sheet
