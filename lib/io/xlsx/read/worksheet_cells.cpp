// Cells and their formulas. A cell is stored once, with its runs or rich value
// attached before the store; formula texts are parsed with "." as the decimal
// separator, and shared followers are moved copies of their master's tree.
#include "io/xlsx/read/worksheet_cells.h"

#include <algorithm>

#include "io/xlsx/common/reader_routines.h"
#include "io/xlsx/date_serials.h"
#include "io/xlsx/read/rich_text_read.h"
#include "sheet/addr/addr.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/formula/tokenizer.h"
#include "sheet/functions/implicit_intersection.h"
#include "sheet/value/ascii_text.h"
#include "sheet/workbook/cell_helpers.h"

namespace zorv::io {

namespace {

constexpr std::size_t kInternedTextMax = 256;
constexpr std::string_view kComputedValue = "\"COMPUTED_VALUE\"";

enum class SharedMark : std::uint8_t { None, Master, Follower };

// One attribute wanted by a cell: an exact name beats a prefixed one; the first of several wins.
struct WantedAttr {
    std::string_view raw;
    bool present = false;
    bool exact = false;
    void offer(std::string_view name, std::string_view local, std::string_view wanted, std::string_view value) {
        if (name == wanted) {
            if (!exact) raw = value, present = true, exact = true;
        } else if (local == wanted && !present) {
            raw = value, present = true;
        }
    }
};

struct CellAttrs {
    WantedAttr r, s, t, vm, cm;
};

CellAttrs scan_cell_attrs(std::string_view attrs) {
    CellAttrs out;
    std::string_view cursor = attrs;
    while (auto attr = xml_next_attribute(cursor)) {
        const std::string_view name = attr->first;
        const std::string_view local = xml_local_name(name);
        if (local.size() > 2) continue;
        out.r.offer(name, local, "r", attr->second);
        out.s.offer(name, local, "s", attr->second);
        out.t.offer(name, local, "t", attr->second);
        out.vm.offer(name, local, "vm", attr->second);
        out.cm.offer(name, local, "cm", attr->second);
    }
    return out;
}

// Entity-decoded attribute value; the view itself when it holds no "&" or CR.
std::string_view decoded(const WantedAttr& attr, XmlText& store) {
    store = xml_unescape(attr.raw);
    return store.str();
}

std::pair<std::uint32_t, std::uint32_t> cell_position(const CellAttrs& attrs, WorksheetParseState& state) {
    if (attrs.r.present) {
        XmlText store;
        if (auto pos = sheet::parse_cell_ref(decoded(attrs.r, store))) return *pos;
    }
    if (state.piece_mode) state.position_dependent = true;
    return {state.row_cursor, state.col_cursor};
}

std::uint32_t cell_style(const CellAttrs& attrs, const WorksheetContext& context) {
    if (!attrs.s.present || !context.style_map) return 0;
    XmlText store;
    auto index = parse_unsigned_u64(decoded(attrs.s, store));
    if (!index || *index >= context.style_map->size()) return 0;
    return (*context.style_map)[*index];
}

// The text of the element the reader just entered; a view into the source when
// it is plain character data, otherwise decoded into `buffer`.
std::string_view element_text(XmlReader& reader, std::string& buffer) {
    const std::string_view source = reader.source;
    const std::size_t lt = source.find('<', reader.position);
    if (lt != std::string_view::npos && lt + 1 < source.size() && source[lt + 1] == '/') {
        const std::size_t gt = source.find('>', lt);
        if (gt != std::string_view::npos) {
            const std::string_view raw = source.substr(reader.position, lt - reader.position);
            reader.position = gt + 1;
            if (raw.find_first_of("&\r") == std::string_view::npos) return raw;
            buffer = xml_unescape(raw).to_string();
            return buffer;
        }
    }
    buffer = xml_read_text(reader);
    return buffer;
}

sheet::SharedText text_intern(WorksheetParseState& state, std::string_view text) {
    if (text.empty()) return sheet::empty_shared_text();
    if (text.size() > kInternedTextMax) return sheet::make_shared_text(std::string(text));
    if (auto it = state.text_set.find(text); it != state.text_set.end()) return it->second;
    sheet::SharedText shared = sheet::make_shared_text(std::string(text));
    state.text_set.emplace(std::string_view(*shared), shared);
    return shared;
}

sheet::CellContent constant_content(const sheet::Value& value) {
    if (value.is_empty()) return sheet::NoContent{};
    return value;
}

// __xludf.DUMMYFUNCTION with one text literal argument: the literal.
const sheet::SharedText* dummy_function_text(const sheet::FormulaExpr& expr) {
    const auto* call = expr.get_if<sheet::ExprCall>();
    if (!call || call->func != sheet::kNoFunction || !call->name || call->args.size() != 1) return nullptr;
    const std::string& name = *call->name;
    constexpr std::string_view kName = "__xludf.dummyfunction";
    if (!sheet::ascii_eq_nocase(name, kName)) return nullptr;
    const auto* text = call->args[0].get_if<sheet::ExprText>();
    return text && text->text ? &text->text : nullptr;
}

bool has_unknown_function(const sheet::FormulaExpr& expr) {
    if (const auto* call = expr.get_if<sheet::ExprCall>()) {
        if (call->func == sheet::kNoFunction) return true;
        for (const auto& arg : call->args)
            if (has_unknown_function(arg)) return true;
        return false;
    }
    if (const auto* unary = expr.get_if<sheet::ExprUnary>()) return has_unknown_function(*unary->operand);
    if (const auto* binary = expr.get_if<sheet::ExprBinary>())
        return has_unknown_function(*binary->left) || has_unknown_function(*binary->right);
    if (const auto* percent = expr.get_if<sheet::ExprPercent>()) return has_unknown_function(*percent->operand);
    if (const auto* paren = expr.get_if<sheet::ExprParen>()) return has_unknown_function(*paren->inner);
    return false;
}

sheet::FormulaExpr literal_of(const sheet::Value& value) {
    switch (value.tag()) {
        case sheet::ValueTag::Number: return sheet::expr_number(value.as_number());
        case sheet::ValueTag::Text: return sheet::expr_text(value.as_text());
        case sheet::ValueTag::Bool: return sheet::expr_bool(value.as_bool());
        case sheet::ValueTag::Error: return sheet::expr_error(value.as_error());
        default: return sheet::expr_text("");
    }
}

sheet::CellContent formula_content(const sheet::Value& cached, std::shared_ptr<const sheet::FormulaExpr> expr,
                                   bool single_value) {
    auto record = std::make_shared<sheet::FormulaRecord>();
    record->expr = std::move(expr);
    record->single_value = single_value;
    return sheet::FormulaContent{cached, record};
}

struct CellFormula {
    bool has_text = false;
    bool array_mark = false;
    bool array_recorded = false;
    SharedMark shared = SharedMark::None;
    std::uint32_t si = 0;
};

void read_formula_element(XmlReader& reader, std::string_view attrs, bool is_start, bool has_cm, std::uint32_t row,
                          std::uint32_t col, WorksheetParseState& state, CellFormula& formula, std::string& text_out) {
    auto type = xml_attr(attrs, "t");
    if (type && *type == "array") {
        formula.array_mark = true;
        if (!formula.array_recorded) {
            formula.array_recorded = true;
            // The range of an array formula starts at its own cell; one that
            // starts elsewhere would claim another cell's neighbours.
            if (auto ref = xml_attr(attrs, "ref"))
                if (auto range = sheet::parse_range_ref(*ref); range && range->first_row == row && range->first_col == col)
                    state.array_ranges.emplace_back(*range, has_cm ? 0 : 1);
        }
    }
    bool shared = false;
    std::uint32_t si = 0;
    if (type && *type == "shared")
        if (auto text = xml_attr(attrs, "si"))
            if (auto n = parse_unsigned_u32(*text)) shared = true, si = *n;
    std::string decoded_text;
    const std::string_view text = is_start ? element_text(reader, decoded_text) : std::string_view();
    if (shared) {
        formula.shared = text.empty() ? SharedMark::Follower : SharedMark::Master;
        formula.si = si;
    }
    if (!text.empty()) {
        formula.has_text = true;
        text_out.assign(text);
    }
}

// The tree of a formula text: a moved copy of the column's last tree when the
// texts differ only in reference rows, else a parse (remembered for the column).
std::optional<sheet::FormulaExpr> formula_tree(std::string_view text, std::uint32_t row, std::uint32_t col,
                                               CellScratch& scratch) {
    if (col < scratch.formulas_by_col.size()) {
        ColumnFormula& last = scratch.formulas_by_col[col];
        const std::int64_t rows = std::int64_t{row} - last.row;
        // Texts beyond the parser's length limit still go to the parser, which refuses them.
        const bool within_limit = text.size() <= sheet::kMaxFormulaBytes;
        if (last.expr && within_limit && formula_text_is_moved_rows(last.text, text, rows)) {
            sheet::FormulaExpr moved = *last.expr;
            sheet::ref_shift(moved, rows, 0);
            return moved;
        }
    }
    auto parsed = sheet::formula_from_text(text, '.');
    if (!sheet::parse_ok(parsed)) return std::nullopt;
    if (col < sheet::kSheetCols) {
        if (scratch.formulas_by_col.size() <= col) scratch.formulas_by_col.resize(col + 1);
        ColumnFormula& last = scratch.formulas_by_col[col];
        last.text.assign(text);
        last.row = row;
        last.expr = std::make_unique<const sheet::FormulaExpr>(sheet::parsed_expr(parsed));
    }
    return std::move(sheet::parsed_expr(parsed));
}

sheet::CellContent content_from_formula_text(std::string_view text, const sheet::Value& cached,
                                             const CellFormula& formula, std::uint32_t row, std::uint32_t col,
                                             WorksheetParseState& state, CellScratch& scratch) {
    static const sheet::FunctionId kIfError = sheet::function_id_from_name("IFERROR");
    std::optional<sheet::FormulaExpr> tree = formula_tree(text, row, col, scratch);
    if (!tree) {
        state.unreadable_formulas = true;
        return constant_content(cached);
    }
    sheet::FormulaExpr expr = std::move(*tree);

    const sheet::SharedText* wrapped = dummy_function_text(expr);
    bool form_b = false;
    if (!wrapped)
        if (const auto* call = expr.get_if<sheet::ExprCall>();
            call && call->func == kIfError && call->args.size() == 2) {
            wrapped = dummy_function_text(call->args[0]);
            form_b = wrapped != nullptr;
        }
    if (wrapped) {
        // Exported by another program inside a compatibility wrapper.
        if (state.piece_mode) state.position_dependent = true;
        const std::string w = **wrapped;
        if (w == kComputedValue) {
            std::uint8_t flag = 0;
            if (auto left = col > 0 ? state.wrapper_flags.find({row, col - 1}) : state.wrapper_flags.end();
                left != state.wrapper_flags.end())
                flag = left->second;
            else if (auto above = row > 0 ? state.wrapper_flags.find({row - 1, col}) : state.wrapper_flags.end();
                     above != state.wrapper_flags.end())
                flag = above->second;
            state.wrapper_flags[{row, col}] = flag;
            if (flag == 1) return sheet::SpilledContent{cached};
        } else {
            auto inner = sheet::formula_from_text(w, '.');
            if (sheet::parse_ok(inner) && !has_unknown_function(sheet::parsed_expr(inner))) {
                expr = std::move(sheet::parsed_expr(inner));
                state.wrapper_flags[{row, col}] = 1;
            } else {
                state.wrapper_flags[{row, col}] = 0;
                if (!form_b) {
                    std::vector<sheet::FormulaExpr> args;
                    args.push_back(std::move(expr));
                    args.push_back(literal_of(cached));
                    expr = sheet::expr_call(kIfError, std::move(args));
                }
            }
        }
    }
    // Plain formulas from files mean implicit intersection where one value is
    // wanted; array formulas and formulas taken out of another program's
    // compatibility wrapper are kept as written.
    if (!wrapped && !formula.array_mark)
        expr = sheet::expr_implicit_intersect(std::move(expr), sheet::ArgMode::SingleValue);
    auto shared = std::make_shared<const sheet::FormulaExpr>(std::move(expr));
    if (formula.shared == SharedMark::Master) {
        const std::uint64_t cost = text.size() > 256 ? text.size() - 256 : 0;
        state.shared_masters[formula.si] = SharedMaster{shared, row, col, cost};
    }
    return formula_content(cached, std::move(shared), !wrapped && !formula.array_mark);
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// Characters the formula tokenizer reads as part of one word (ASCII only here).
bool is_formula_word_char(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '$' || c == '.' || c == '\\' || c == '_';
}

// A quoted stretch ("text" or 'sheet name', doubled quotes inside) from `at`;
// its length, or 0 when it is not closed.
std::size_t quoted_length(std::string_view text, std::size_t at) {
    const char quote = text[at];
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1 - at;
        }
        ++i;
    }
    return 0;
}

// A word that is a relative-row cell reference: optional "$", one to three
// letters up to XFD, then digits of a row 1 to 1,048,576. Gives the length of
// the part before the digits and the row; nothing for any other word.
std::optional<std::pair<std::size_t, std::uint64_t>> relative_row_ref(std::string_view word) {
    std::size_t i = word.size() > 0 && word[0] == '$' ? 1 : 0;
    const std::size_t letters_at = i;
    std::uint64_t col = 0;
    while (i < word.size() && is_ascii_letter(word[i])) {
        col = col * 26 + static_cast<std::uint64_t>((word[i] | 0x20) - 'a' + 1);
        ++i;
    }
    const std::size_t letters = i - letters_at;
    if (letters == 0 || letters > 3 || col > sheet::kSheetCols) return std::nullopt;
    const std::size_t digits_at = i;
    std::uint64_t row = 0;
    while (i < word.size() && is_ascii_digit(word[i]) && i - digits_at < 8) row = row * 10 + (word[i++] - '0');
    if (i != word.size() || i == digits_at || row < 1 || row > sheet::kSheetRows) return std::nullopt;
    return std::pair{digits_at, row};
}

bool is_plain_number(std::string_view word) {
    bool point = false;
    for (char c : word) {
        if (c == '.' && !point) point = true;
        else if (!is_ascii_digit(c)) return false;
    }
    return true;
}

}  // namespace

bool formula_text_is_moved_rows(std::string_view base, std::string_view text, std::int64_t rows) {
    std::size_t i = 0, j = 0;
    while (i < base.size()) {
        const char c = base[i];
        if (static_cast<unsigned char>(c) >= 0x80 || c == '[' || c == ']') return false;
        if (c == '"' || c == '\'') {
            const std::size_t length = quoted_length(base, i);
            if (length == 0 || base.substr(i, length) != text.substr(j, length)) return false;
            i += length, j += length;
            continue;
        }
        if (!is_formula_word_char(c)) {
            if (j >= text.size() || text[j] != c) return false;
            ++i, ++j;
            continue;
        }
        std::size_t base_end = i, text_end = j;
        while (base_end < base.size() && is_formula_word_char(base[base_end])) ++base_end;
        while (text_end < text.size() && is_formula_word_char(text[text_end])) ++text_end;
        const std::string_view base_word = base.substr(i, base_end - i);
        const std::string_view text_word = text.substr(j, text_end - j);
        const char before = i > 0 ? base[i - 1] : ' ';
        const char after = base_end < base.size() ? base[base_end] : ' ';
        const bool has_digit = std::any_of(base_word.begin(), base_word.end(), is_ascii_digit);
        if (!has_digit) {
            if (base_word != text_word) return false;
        } else if (is_ascii_digit(base_word[0]) || base_word[0] == '.') {
            // A number: equal, and not the end of a row range such as 1:3.
            if (!is_plain_number(base_word) || before == ':' || after == ':' || base_word != text_word) return false;
        } else {
            // A reference whose row moves; a word before "(", "!" or "[" is something else.
            std::size_t next = base_end;
            while (next < base.size() && base[next] == ' ') ++next;
            if (after == '!' || after == '[' || (next < base.size() && base[next] == '(')) return false;
            const auto base_ref = relative_row_ref(base_word);
            const auto text_ref = relative_row_ref(text_word);
            if (!base_ref || !text_ref || base_ref->first != text_ref->first) return false;
            if (base_word.substr(0, base_ref->first) != text_word.substr(0, text_ref->first)) return false;
            if (base_word[base_ref->first - 1] == '$') return false;  // an absolute row stays put
            if (static_cast<std::int64_t>(base_ref->second) + rows != static_cast<std::int64_t>(text_ref->second))
                return false;
        }
        i = base_end, j = text_end;
    }
    return j == text.size();
}

namespace {

sheet::CellContent content_of_follower(const sheet::Value& cached, const CellFormula& formula, std::uint32_t row,
                                       std::uint32_t col, std::uint32_t style, WorksheetParseState& state) {
    if (auto it = state.shared_masters.find(formula.si); it != state.shared_masters.end()) {
        std::shared_ptr<const sheet::FormulaExpr> expr;
        if (expand_shared_follower(it->second, row, col, state, expr)) return formula_content(cached, std::move(expr), true);
        return constant_content(cached);
    }
    if (state.piece_mode) state.pending_shared.push_back({cached, row, col, formula.si, style});
    return constant_content(cached);
}

void store_cell(sheet::Sheet& sheet, std::uint32_t row, std::uint32_t col, sheet::CellContent content,
                std::uint32_t style, sheet::SharedRichRuns runs, std::shared_ptr<const sheet::CellPicture> picture) {
    const bool no_content = std::holds_alternative<sheet::NoContent>(content);
    if (no_content && style == 0) return;
    sheet::CellEntry entry(std::move(content), style);
    const auto* value = std::get_if<sheet::Value>(&entry.content);
    const bool text_constant = value && value->is_text();
    const bool error_constant = value && value->is_error();
    if ((runs && text_constant) || (picture && error_constant)) {
        sheet::CellExtra extra;
        if (text_constant) extra.rich_runs = std::move(runs);
        if (error_constant) extra.picture = std::move(picture);
        sheet::cell_entry_set_extra(entry, std::move(extra));
    }
    sheet::sheet_set_cell(sheet, row, col, std::move(entry));
}

}  // namespace

namespace {

// Hours, then optional minutes and seconds, as a fraction of a day; trailing
// "Z" marks are ignored. Nothing when the hours are no number.
std::optional<double> day_fraction_of_time(std::string_view time) {
    while (!time.empty() && time.back() == 'Z') time.remove_suffix(1);
    double parts[3] = {};
    std::size_t from = 0;
    for (int i = 0; i < 3 && from <= time.size(); ++i) {
        const std::size_t colon = time.find(':', from);
        const std::string_view piece = time.substr(from, colon == std::string_view::npos ? time.npos : colon - from);
        auto value = parse_decimal(piece);
        if (i == 0 && !value) return std::nullopt;
        parts[i] = value.value_or(0);
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    return (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400;
}

}  // namespace

std::optional<double> parse_xlsx_date_cell(std::string_view text) {
    text = trim_ws(text);
    // A time alone ("10:10:10", "T10:10:10") is the fraction of a day, as
    // writers store a time-only cell.
    if (text.find('-') == std::string_view::npos && text.find(':') != std::string_view::npos)
        return day_fraction_of_time(text.starts_with('T') ? text.substr(1) : text);
    const std::size_t t_at = text.find('T');
    const std::string_view date = text.substr(0, t_at);
    std::int64_t fields[3] = {};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        if (start > date.size()) return std::nullopt;
        const std::size_t dash = date.find('-', start);
        const std::string_view piece = date.substr(start, dash == std::string_view::npos ? date.npos : dash - start);
        auto value = parse_unsigned_u64(piece);
        if (!value || *value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        fields[i] = static_cast<std::int64_t>(*value);
        start = dash == std::string_view::npos ? date.size() + 1 : dash + 1;
    }
    double serial = sheet::date_to_serial(fields[0], fields[1], fields[2]);
    if (t_at != std::string_view::npos) {
        const auto fraction = day_fraction_of_time(text.substr(t_at + 1));
        if (!fraction) return std::nullopt;
        serial += *fraction;
    }
    return serial;
}

bool expand_shared_follower(const SharedMaster& master, std::uint32_t row, std::uint32_t col,
                            WorksheetParseState& state, std::shared_ptr<const sheet::FormulaExpr>& out) {
    const std::uint64_t used = state.expansion_used + master.cost;
    if (used < state.expansion_used || used > kSharedExpansionAllowance) return false;
    state.expansion_used = used;
    sheet::FormulaExpr copy = *master.expr;
    sheet::ref_shift(copy, std::int64_t{row} - master.row, std::int64_t{col} - master.col);
    out = std::make_shared<const sheet::FormulaExpr>(std::move(copy));
    return true;
}

void read_empty_cell(std::string_view attrs, WorksheetParseState& state, sheet::Sheet& sheet,
                     const WorksheetContext& context) {
    const CellAttrs cell = scan_cell_attrs(attrs);
    const auto [row, col] = cell_position(cell, state);
    const std::uint32_t style = cell_style(cell, context);
    if (style != 0) sheet::sheet_set_cell(sheet, row, col, sheet::CellEntry(sheet::NoContent{}, style));
    state.col_cursor = col + 1;
}

void read_cell(XmlReader& reader, std::string_view attrs, WorksheetParseState& state, sheet::Sheet& sheet,
               const WorksheetContext& context, CellScratch& scratch) {
    const CellAttrs cell = scan_cell_attrs(attrs);
    const auto [row, col] = cell_position(cell, state);
    const std::uint32_t style = cell_style(cell, context);
    XmlText type_store;
    const std::string_view type = cell.t.present ? decoded(cell.t, type_store) : std::string_view();
    std::optional<std::uint64_t> vm;
    if (cell.vm.present) {
        XmlText store;
        vm = parse_unsigned_u64(trim_ws(decoded(cell.vm, store)));
    }

    std::optional<std::string_view> value_text;
    std::optional<std::string> inline_text;
    sheet::SharedRichRuns inline_runs;
    CellFormula formula;
    int depth = 1;
    while (depth > 0) {
        XmlEvent event = xml_next_event(reader);
        if (event.index() == 4) break;
        if (auto* start = std::get_if<XmlStart>(&event)) {
            const std::string_view local = xml_local_name(start->name);
            if (local == "v") {
                value_text = element_text(reader, scratch.value);
            } else if (local == "is") {
                const std::size_t mark = reader.position;
                bool plain = false;
                XmlEvent first = xml_next_event(reader);
                if (auto* t = std::get_if<XmlStart>(&first); t && xml_local_name(t->name) == "t") {
                    std::string text = decode_x_escapes(xml_read_text(reader));
                    XmlEvent after = xml_next_event(reader);
                    if (auto* end = std::get_if<XmlEnd>(&after); end && xml_local_name(end->name) == "is") {
                        inline_text = std::move(text);
                        inline_runs = nullptr;
                        plain = true;
                    }
                }
                if (!plain) {
                    reader.position = mark;
                    RichTextRead rich = read_rich_text_runs(reader, context.theme_colors);
                    inline_text = std::move(rich.text);
                    inline_runs = rich.runs ? std::make_shared<const sheet::RichRuns>(std::move(*rich.runs)) : nullptr;
                }
            } else if (local == "f") {
                read_formula_element(reader, start->attrs, true, cell.cm.present, row, col, state, formula,
                                     scratch.formula);
            } else {
                xml_skip_element(reader);
            }
        } else if (auto* empty = std::get_if<XmlEmpty>(&event)) {
            const std::string_view local = xml_local_name(empty->name);
            if (local == "v") value_text = std::string_view();
            else if (local == "f")
                read_formula_element(reader, empty->attrs, false, cell.cm.present, row, col, state, formula,
                                     scratch.formula);
        } else if (std::holds_alternative<XmlEnd>(event)) {
            --depth;
        }
    }

    sheet::Value value;
    sheet::SharedRichRuns runs;
    if (type == "inlineStr") {
        if (inline_text) {
            value = sheet::Value::text(text_intern(state, *inline_text));
            runs = inline_runs;
        }
    } else if (type == "str") {
        if (value_text) value = sheet::Value::text(text_intern(state, *value_text));
    } else if (type == "b") {
        const std::string_view t = value_text ? trim_ws(*value_text) : std::string_view();
        value = sheet::Value::boolean(t == "1" || t == "true");
    } else if (type == "d") {
        if (value_text)
            if (auto serial = parse_xlsx_date_cell(*value_text)) {
                // An ISO date names a day, not a serial: in a 1904 workbook it is
                // held as that system's serial, like every other number of the
                // file, so the workbook-wide date shift treats it alike. A time
                // alone is the same in both systems.
                if (context.date1904 && trim_ws(*value_text).find('-') != std::string_view::npos)
                    *serial -= k1904ShiftDays;
                value = sheet::Value::number(*serial);
            }
    } else if (type == "e") {
        auto code = value_text ? sheet::error_code_from_text(*value_text) : std::nullopt;
        value = sheet::Value::error(code.value_or(sheet::CellError::Na));
    } else if (type == "s") {
        const SharedStringTable* table = context.shared_strings;
        auto index = value_text ? parse_unsigned_u64(trim_ws(*value_text)) : std::nullopt;
        if (index && table && *index < table->texts.size()) {
            value = sheet::Value::text(table->texts[*index]);
            if (*index < table->runs.size()) runs = table->runs[*index];
        }
    } else if (value_text) {
        if (auto number = parse_decimal(trim_ws(*value_text))) value = sheet::Value::number(*number);
    }

    sheet::CellContent content;
    std::shared_ptr<const sheet::CellPicture> picture;
    if (formula.has_text) {
        content = content_from_formula_text(scratch.formula, value, formula, row, col, state, scratch);
    } else if (formula.shared == SharedMark::Follower) {
        content = content_of_follower(value, formula, row, col, style, state);
    } else {
        content = constant_content(value);
        if (vm && *vm >= 1 && context.rich_values && *vm - 1 < context.rich_values->size())
            picture = (*context.rich_values)[*vm - 1];
    }
    if (!std::holds_alternative<sheet::Value>(content)) runs = nullptr;
    store_cell(sheet, row, col, std::move(content), style, std::move(runs), std::move(picture));
    state.col_cursor = col + 1;
}

}  // namespace zorv::io
