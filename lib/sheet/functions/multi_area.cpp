// Multi-area arguments are resolved before a call is dispatched, so the
// functions see only ordinary arguments; and MATCH of a whole array in exact
// mode answers every element from one hash index of the lookup range.
#include "sheet/functions/multi_area.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "sheet/functions/args.h"
#include "sheet/functions/call.h"
#include "sheet/functions/criteria.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/unicode.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {
namespace {

constexpr FunctionId kIndex = fn::Index;
constexpr std::size_t kMaxGathered = 4000000;

bool is_3d_function(FunctionId id) {
    static const std::vector<FunctionId> ids = [] {
        std::vector<FunctionId> out;
        for (std::string_view name :
             {"SUM", "AVERAGE", "MIN", "MAX", "COUNT", "COUNTA", "PRODUCT", "MEDIAN", "STDEV", "VAR", "AND", "OR",
              "XOR", "CONCAT", "SUMSQ", "AVERAGEA", "MAXA", "MINA", "MODE", "STDEVP", "STDEVA", "STDEVPA", "VARP",
              "VARA", "VARPA", "AVEDEV", "DEVSQ", "GEOMEAN", "HARMEAN", "KURT", "SKEW"})
            out.push_back(function_id_from_name(name));
        return out;
    }();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

FunctionId areas_id() {
    static const FunctionId id = function_id_from_name("AREAS");
    return id;
}

// The sheet text of a Ref or Range node, when it names a span of sheets.
const SharedText* span_sheet(const FormulaExpr& node) {
    const SharedText* sheet = nullptr;
    if (const auto* r = node.get_if<ExprRef>()) sheet = &r->sheet;
    else if (const auto* r = node.get_if<ExprRange>()) sheet = &r->sheet;
    if (!sheet || !*sheet || is_external_ref(node)) return nullptr;
    return (*sheet)->find(':') != std::string::npos ? sheet : nullptr;
}

FormulaExpr with_sheet(const FormulaExpr& node, SharedText sheet) {
    FormulaExpr copy = node;
    if (auto* r = copy.get_if<ExprRef>()) r->sheet = std::move(sheet);
    else if (auto* r = copy.get_if<ExprRange>()) r->sheet = std::move(sheet);
    return copy;
}

// Appends the values of one area to a gathered column.
std::optional<CellError> gather_area(EvalContext& ctx, const FormulaExpr& area, std::vector<Value>& out) {
    if (is_external_ref(area)) {
        if (std::optional<Value> v = eval_external_ref(ctx, area)) {
            if (v->is_array()) {
                for (const Value& e : v->as_array()->data) out.push_back(e);
            } else {
                out.push_back(std::move(*v));
            }
            return std::nullopt;
        }
    }
    RefResult ref = eval_reference(ctx, area);
    if (auto* r = std::get_if<RangeRef>(&ref)) {
        CellResult<Matrix> m = range_to_matrix(*ctx.source, r->sheet, r->range);
        if (!m) return m.error();
        for (Value& v : std::move(m).value().data) out.push_back(std::move(v));
        return std::nullopt;
    }
    if (auto* e = std::get_if<CellError>(&ref)) {
        out.push_back(Value::error(*e));
        return std::nullopt;
    }
    Value v = eval_formula_expr(ctx, area);
    if (v.is_array()) {
        for (const Value& e : v.as_array()->data) out.push_back(e);
    } else {
        out.push_back(std::move(v));
    }
    return std::nullopt;
}

// The position of each keyed cell of a one-row or one-column range.
using MatchIndex = std::unordered_map<std::string, std::size_t>;

void match_index_insert(MatchIndex& index, std::string key, std::size_t position) {
    auto [it, inserted] = index.emplace(std::move(key), position);
    if (!inserted && position < it->second) it->second = position;
}

// The Criteria of MATCH's scan: =, the value itself, a pattern for a text
// with wildcards, and no settings (texts are never read as numbers).
Criteria match_pattern(const Value& lookup) {
    Criteria c;
    c.value = lookup;
    if (lookup.is_text() && lookup.as_text().find_first_of("*?") != std::string::npos) {
        std::u32string lower;
        std::string_view t = lookup.as_text();
        std::string low = to_lower_unicode(t);
        for (std::size_t pos = 0; pos < low.size();) {
            std::size_t len = 1;
            lower.push_back(utf8_decode_at(low, pos, len));
            pos += len;
        }
        c.pattern = std::move(lower);
    }
    return c;
}

}  // namespace

CellResult<AreaExpansion> expand_areas(EvalContext& ctx, const FormulaExpr& node, AreaList& areas) {
    if (const auto* p = node.get_if<ExprParen>()) return expand_areas(ctx, *p->inner, areas);
    if (const SharedText* sheet = span_sheet(node)) {
        std::string_view text = **sheet;
        std::size_t colon = text.find(':');
        std::optional<std::uint32_t> a = ctx.source->sheet_index(text.substr(0, colon));
        std::optional<std::uint32_t> b = ctx.source->sheet_index(text.substr(colon + 1));
        if (!a || !b) return CellError::Ref;
        for (std::uint32_t s = std::min(*a, *b); s <= std::max(*a, *b); ++s) {
            std::optional<std::string> name = ctx.source->sheet_name(s);
            if (!name) return CellError::Ref;
            areas.push_back(std::make_shared<const FormulaExpr>(with_sheet(node, make_shared_text(*name))));
        }
        return AreaExpansion::Expanded;
    }
    if (const auto* bin = node.get_if<ExprBinary>(); bin && bin->op == BinaryOp::Union) {
        for (const FormulaExpr* side : {bin->left.get(), bin->right.get()}) {
            CellResult<AreaExpansion> r = expand_areas(ctx, *side, areas);
            if (!r) return r.error();
            if (r.value() == AreaExpansion::NotMultiArea)
                areas.push_back(std::make_shared<const FormulaExpr>(strip_parens(*side)));
        }
        return AreaExpansion::Expanded;
    }
    return AreaExpansion::NotMultiArea;
}

std::optional<Value> eval_multi_area_call(EvalContext& ctx, FunctionId id, ArgList args) {
    std::vector<AreaList> areas(args.size());
    bool any = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        CellResult<AreaExpansion> r = expand_areas(ctx, *args[i], areas[i]);
        if (!r) return Value::error(r.error());
        if (r.value() == AreaExpansion::Expanded) any = true;
        else areas[i].clear();
    }
    if (!any) return std::nullopt;
    auto multi = [&](std::size_t i) { return !areas[i].empty(); };

    if (id == kIndex && multi(0)) {
        bool others = false;
        for (std::size_t i = 1; i < args.size(); ++i) others = others || multi(i);
        if (!others) {
            double k = 1;
            if (args.size() >= 4) {
                CellResult<double> n = eval_number_arg(ctx, *args[3]);
                if (!n) return Value::error(n.error());
                k = std::trunc(n.value());
            }
            if (!(k >= 1) || k > static_cast<double>(areas[0].size())) return Value::error(CellError::Ref);
            std::vector<const FormulaExpr*> call{areas[0][static_cast<std::size_t>(k) - 1].get()};
            for (std::size_t i = 1; i < args.size() && i < 3; ++i) call.push_back(args[i]);
            return eval_function_call(ctx, kIndex, call);
        }
    }
    if (id == areas_id() && args.size() == 1) return Value::number(static_cast<double>(areas[0].size()));

    if (is_3d_function(id)) {
        std::vector<const FormulaExpr*> call;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!multi(i)) call.push_back(args[i]);
            else
                for (const auto& a : areas[i]) call.push_back(a.get());
        }
        return dispatch_with_lifting(ctx, id, call);
    }

    std::vector<FormulaExpr> gathered(args.size());
    std::vector<const FormulaExpr*> call(args.begin(), args.end());
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!multi(i)) continue;
        std::vector<Value> values;
        for (const auto& a : areas[i]) {
            if (std::optional<CellError> e = gather_area(ctx, *a, values)) return Value::error(*e);
            if (values.size() > kMaxGathered) return Value::error(CellError::Num);
        }
        if (values.empty()) values.push_back(Value{});
        eval_step_charge_saturating(values.size());
        const std::size_t n = values.size();
        gathered[i] = expr_lit(Value::array(Matrix::from_data(n, 1, std::move(values))));
        call[i] = &gathered[i];
    }
    return dispatch_with_lifting(ctx, id, call);
}

std::optional<std::string> lookup_key(const Value& value) {
    switch (value.tag()) {
    case ValueTag::Number: {
        double x = value.as_number();
        if (std::isnan(x)) return std::nullopt;
        if (x == 0) x = 0.0;  // -0 and 0 share a key
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        std::string key = "n";
        key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
        return key;
    }
    case ValueTag::Text: return "t" + to_lower_unicode(value.as_text());
    case ValueTag::Bool: return std::string(value.as_bool() ? "b1" : "b0");
    default: return std::nullopt;
    }
}

std::optional<Value> match_array_index(EvalContext& ctx, ArgList args) {
    Value mode = eval_formula_expr(ctx, *args[2]);
    if (!mode.is_number() || mode.as_number() != 0) return std::nullopt;
    Value lookup = eval_formula_expr(ctx, *args[0]);
    if (!lookup.is_array()) return std::nullopt;
    CellResult<RangeArg> range = eval_range_arg(ctx, *args[1]);
    if (!range) return std::nullopt;
    const RangeArg& view = range.value();
    if (view.height() != 1 && view.width() != 1) return std::nullopt;
    const std::size_t length = view.height() * view.width();

    MatchIndex index;
    if (const auto* r = std::get_if<RangeView>(&view.source)) {
        std::uint64_t visited = 0;
        r->source->for_each_cell(r->sheet, CellRange{r->first_row, r->first_col, r->last_row, r->last_col},
                                 [&](std::uint32_t row, std::uint32_t col, const Value& v) {
                                     ++visited;
                                     if (std::optional<std::string> key = lookup_key(v))
                                         match_index_insert(index, std::move(*key),
                                                            (row - r->first_row) + (col - r->first_col));
                                 });
        eval_step_charge_saturating(std::max<std::uint64_t>(visited, 1));
    } else {
        const Matrix& m = *std::get<std::shared_ptr<const Matrix>>(view.source);
        for (std::size_t i = 0; i < m.data.size(); ++i)
            if (std::optional<std::string> key = lookup_key(m.data[i])) match_index_insert(index, std::move(*key), i);
    }

    // A scan of the range in order, for wildcard and empty lookups.
    auto scan = [&](const Criteria& c) -> Value {
        const auto* r = std::get_if<RangeView>(&view.source);
        for (std::size_t i = 0; i < length; ++i) {
            Value v;
            if (r) {
                if (!eval_step_check()) return Value::error(CellError::Num);
                std::uint32_t row = r->first_row + static_cast<std::uint32_t>(view.height() == 1 ? 0 : i);
                std::uint32_t col = r->first_col + static_cast<std::uint32_t>(view.height() == 1 ? i : 0);
                v = r->source->cell_value(r->sheet, row, col);
            } else {
                v = std::get<std::shared_ptr<const Matrix>>(view.source)->data[i];
            }
            if (criteria_match(c, v)) return Value::number(static_cast<double>(i + 1));
        }
        return Value::error(CellError::Na);
    };

    const Matrix& wanted = *lookup.as_array();
    std::vector<Value> results;
    results.reserve(wanted.data.size());
    for (const Value& w : wanted.data) {
        if (w.is_error()) {
            results.push_back(w);
        } else if (w.is_empty() || (w.is_text() && w.as_text().find_first_of("*?") != std::string::npos)) {
            results.push_back(scan(match_pattern(w)));
        } else if (std::optional<std::string> key = lookup_key(w); key && index.count(*key)) {
            results.push_back(Value::number(static_cast<double>(index[*key] + 1)));
        } else {
            results.push_back(Value::error(CellError::Na));
        }
    }
    eval_step_charge_saturating(results.size());
    return array_to_value(Matrix::from_data(wanted.rows, wanted.cols, std::move(results)));
}

}  // namespace zorv::sheet
