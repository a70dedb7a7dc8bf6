// Precedent extraction: which cells and areas a formula cell reads. Defined
// names are followed into their formulas (each once per cell, at most 15
// deep), range operators give their bounding areas, and lists of 20,000 or
// more cells are split over up to eight threads.
#include <algorithm>
#include <exception>
#include <string>
#include <thread>
#include <unordered_set>

#include "base/threads.h"
#include "sheet/formula/formula.h"
#include "sheet/value/ascii_text.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/direct_formula.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/names.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

constexpr std::uint32_t kMaxNameDepth = 15;
constexpr std::uint32_t kMaxRangeOperandDepth = 8;

PrecedentRef area_ref(std::uint32_t sheet, std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2) {
    return PrecedentRef{PrecedentKind::Area, sheet, std::min(r1, r2), std::min(c1, c2), std::max(r1, r2),
                        std::max(c1, c2)};
}

// The area a Range node covers: whole columns span every row, whole rows every column.
CellRange range_node_area(const ExprRange& range) {
    switch (range.kind) {
        case RangeKind::Cols:
            return CellRange{0, std::min(range.a.col, range.b.col), kLastRow, std::max(range.a.col, range.b.col)};
        case RangeKind::Rows:
            return CellRange{std::min(range.a.row, range.b.row), 0, std::max(range.a.row, range.b.row), kLastCol};
        case RangeKind::Cells:
        default:
            return CellRange{std::min(range.a.row, range.b.row), std::min(range.a.col, range.b.col),
                             std::max(range.a.row, range.b.row), std::max(range.a.col, range.b.col)};
    }
}

// Collects the precedents of one formula cell.
class PrecedentCollector {
public:
    PrecedentCollector(const Workbook& workbook, const WorkbookEvalSource& source, std::uint32_t sheet,
                       std::uint32_t row, std::uint32_t col, std::vector<PrecedentRef>& out)
        : workbook_(workbook), source_(source), sheet_(sheet), row_(row), col_(col), out_(out) {}

    void collect(const FormulaExpr& expr) {
        if (!workbook_.names.empty()) visit_names(expr, 0);
        expr_visit_refs_tables(expr, [this](const FormulaExpr& node) { ref_precedents(node); });
        range_op_precedents(expr, 0);
    }

private:
    // The sheets a reference's sheet text names: none is the formula's
    // sheet; "A:B" every sheet from A to B; a "[book]..." text is one name.
    std::vector<std::uint32_t> sheet_span(const SharedText& sheet_text) const {
        if (!sheet_text) return {sheet_};
        const std::string_view text = *sheet_text;
        const bool external = !text.empty() && text.front() == '[' && text.find(']') != std::string_view::npos;
        const std::size_t colon = external ? std::string_view::npos : text.find(':');
        if (colon == std::string_view::npos) {
            if (auto index = find_name_ci(workbook_.sheets, text)) return {*index};
            return {};
        }
        auto first = find_name_ci(workbook_.sheets, text.substr(0, colon));
        auto last = find_name_ci(workbook_.sheets, text.substr(colon + 1));
        if (!first || !last) return {};
        std::vector<std::uint32_t> span;
        for (std::uint32_t s = std::min(*first, *last); s <= std::max(*first, *last); ++s) span.push_back(s);
        return span;
    }

    std::optional<std::uint32_t> single_sheet(const SharedText& sheet_text) const {
        if (!sheet_text) return sheet_;
        return find_name_ci(workbook_.sheets, *sheet_text);
    }

    void ref_precedents(const FormulaExpr& node) {
        if (const auto* ref = node.get_if<ExprRef>()) {
            for (std::uint32_t s : sheet_span(ref->sheet)) {
                out_.push_back(PrecedentRef{PrecedentKind::Cell, s, ref->addr.row, ref->addr.col, ref->addr.row,
                                            ref->addr.col});
            }
        } else if (const auto* range = node.get_if<ExprRange>()) {
            const CellRange area = range_node_area(*range);
            for (std::uint32_t s : sheet_span(range->sheet)) {
                out_.push_back(area_ref(s, area.first_row, area.first_col, area.last_row, area.last_col));
            }
        } else if (const auto* spill = node.get_if<ExprSpillRef>()) {
            if (auto s = single_sheet(spill->sheet)) {
                out_.push_back(PrecedentRef{PrecedentKind::Cell, *s, spill->addr.row, spill->addr.col,
                                            spill->addr.row, spill->addr.col});
            }
        } else if (node.is<ExprStructured>()) {
            if (auto area = source_.structured_ref_range(sheet_, row_, col_, node)) {
                const CellRange& r = area->range;
                out_.push_back(area_ref(area->sheet, r.first_row, r.first_col, r.last_row, r.last_col));
            }
        }
    }

    struct SheetArea {
        std::uint32_t sheet;
        CellRange range;
    };

    std::optional<SheetArea> resolve_ref_area(const FormulaExpr& node, std::uint32_t depth) const {
        if (const auto* ref = node.get_if<ExprRef>()) {
            auto s = single_sheet(ref->sheet);
            if (!s) return std::nullopt;
            return SheetArea{*s, CellRange::cell(ref->addr.row, ref->addr.col)};
        }
        if (const auto* range = node.get_if<ExprRange>()) {
            auto s = single_sheet(range->sheet);
            if (!s) return std::nullopt;
            return SheetArea{*s, range_node_area(*range)};
        }
        if (const auto* paren = node.get_if<ExprParen>()) return resolve_ref_area(*paren->inner, depth);
        if (const auto* call = node.get_if<ExprCall>()) {
            if (call->func == fn::Index && !call->args.empty()) return resolve_ref_area(call->args.front(), depth);
            return std::nullopt;
        }
        if (const auto* name = node.get_if<ExprName>()) {
            if (depth >= kMaxRangeOperandDepth || workbook_.names.empty() || !name->name) return std::nullopt;
            const DefinedName* defined = name_lookup(workbook_, sheet_, *name->name);
            if (!defined || !defined->formula) return std::nullopt;
            return resolve_ref_area(*defined->formula, depth + 1);
        }
        return std::nullopt;
    }

    void range_op_precedents(const FormulaExpr& expr, std::uint32_t depth) {
        if (const auto* binary = expr.get_if<ExprBinary>()) {
            if (binary->op == BinaryOp::Range) {
                auto left = resolve_ref_area(*binary->left, depth);
                auto right = resolve_ref_area(*binary->right, depth);
                if (left && right && left->sheet == right->sheet) {
                    out_.push_back(area_ref(left->sheet, std::min(left->range.first_row, right->range.first_row),
                                            std::min(left->range.first_col, right->range.first_col),
                                            std::max(left->range.last_row, right->range.last_row),
                                            std::max(left->range.last_col, right->range.last_col)));
                }
            }
            range_op_precedents(*binary->left, depth);
            range_op_precedents(*binary->right, depth);
        } else if (const auto* unary = expr.get_if<ExprUnary>()) {
            range_op_precedents(*unary->operand, depth);
        } else if (const auto* percent = expr.get_if<ExprPercent>()) {
            range_op_precedents(*percent->operand, depth);
        } else if (const auto* paren = expr.get_if<ExprParen>()) {
            range_op_precedents(*paren->inner, depth);
        } else if (const auto* call = expr.get_if<ExprCall>()) {
            for (const FormulaExpr& arg : call->args) range_op_precedents(arg, depth);
        }
    }

    void visit_names(const FormulaExpr& expr, std::uint32_t depth) {
        expr_visit_names(expr, [this, depth](std::string_view name) { name_precedents(name, depth); });
    }

    // Expands one name: its references count as the formula's, read from
    // the formula's cell when they are relative.
    void name_precedents(std::string_view name, std::uint32_t depth) {
        if (!visited_names_.insert(ascii_lowered(name)).second) return;
        if (workbook_.names.empty()) return;
        const DefinedName* defined = name_lookup(workbook_, sheet_, name);
        if (!defined || !defined->formula) return;
        FormulaExpr expr = *defined->formula;
        if (expr_has_relative_ref(expr)) expr = expr_rebase_relative(std::move(expr), row_, col_);
        if (depth + 1 <= kMaxNameDepth) visit_names(expr, depth + 1);
        expr_visit_refs_tables(expr, [this](const FormulaExpr& node) { ref_precedents(node); });
        range_op_precedents(expr, depth + 1);
    }

    const Workbook& workbook_;
    const WorkbookEvalSource& source_;
    std::uint32_t sheet_;
    std::uint32_t row_;
    std::uint32_t col_;
    std::vector<PrecedentRef>& out_;
    std::unordered_set<std::string> visited_names_;
};

const FormulaContent* formula_at(const Workbook& workbook, const SheetCell& cell) {
    if (cell.sheet >= workbook.sheets.size()) return nullptr;
    const CellEntry* entry = sheet_get_cell(workbook.sheets[cell.sheet], cell.row, cell.col);
    return entry ? content_formula(entry->content) : nullptr;
}

}  // namespace

void expr_visit_names(const FormulaExpr& expr, const std::function<void(std::string_view)>& visit) {
    if (const auto* name = expr.get_if<ExprName>()) {
        if (name->name) visit(*name->name);
    } else if (const auto* call = expr.get_if<ExprCall>()) {
        if (call->func == kNoFunction && call->name) visit(*call->name);
        for (const FormulaExpr& arg : call->args) expr_visit_names(arg, visit);
    } else if (const auto* unary = expr.get_if<ExprUnary>()) {
        expr_visit_names(*unary->operand, visit);
    } else if (const auto* percent = expr.get_if<ExprPercent>()) {
        expr_visit_names(*percent->operand, visit);
    } else if (const auto* paren = expr.get_if<ExprParen>()) {
        expr_visit_names(*paren->inner, visit);
    } else if (const auto* binary = expr.get_if<ExprBinary>()) {
        expr_visit_names(*binary->left, visit);
        expr_visit_names(*binary->right, visit);
    }
}

std::vector<PrecedentRef> formula_precedents_at(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                                std::uint32_t col, const FormulaExpr& expr) {
    std::vector<PrecedentRef> out;
    const WorkbookEvalSource source(workbook);
    PrecedentCollector(workbook, source, sheet, row, col, out).collect(expr);
    return out;
}

PrecedentLists chunk_precedents(const Workbook& workbook, std::span<const SheetCell> cells) {
    PrecedentLists lists;
    lists.offsets.reserve(cells.size() + 1);
    const WorkbookEvalSource source(workbook);
    for (const SheetCell& cell : cells) {
        lists.offsets.push_back(static_cast<std::uint32_t>(lists.refs.size()));
        const FormulaContent* content = formula_at(workbook, cell);
        if (!content || !content->formula || !content->formula->expr) continue;
        const FormulaRecord& record = *content->formula;
        if (is_direct_formula(*record.expr) &&
            direct_formula_precedents(*record.expr, cell.sheet, record.row_offset, record.col_offset, lists.refs)) {
            continue;
        }
        PrecedentCollector collector(workbook, source, cell.sheet, cell.row, cell.col, lists.refs);
        if (record.row_offset != 0 || record.col_offset != 0) {
            FormulaExpr moved = *record.expr;
            ref_shift(moved, record.row_offset, record.col_offset);
            collector.collect(moved);
        } else {
            collector.collect(*record.expr);
        }
    }
    lists.offsets.push_back(static_cast<std::uint32_t>(lists.refs.size()));
    lists.refs.shrink_to_fit();
    return lists;
}

FormulaPrecedents formula_precedents(const Workbook& workbook, std::span<const SheetCell> cells) {
    FormulaPrecedents result;
    const std::size_t n = cells.size();
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    if (n < kParallelPrecedentCells || processors < 2) {
        result.chunk_size = std::max<std::size_t>(n, 1);
        result.chunks.push_back(chunk_precedents(workbook, cells));
        return result;
    }
    const std::size_t threads = std::min(processors, kPrecedentThreads);
    const std::size_t chunk = (n + threads - 1) / threads;
    result.chunk_size = chunk;
    const std::size_t chunk_count = (n + chunk - 1) / chunk;
    result.chunks.resize(chunk_count);
    std::vector<std::exception_ptr> failures(chunk_count);
    run_on_threads(chunk_count, [&](std::size_t k) {
        try {
            const std::size_t begin = k * chunk;
            const std::size_t end = std::min(begin + chunk, n);
            result.chunks[k] = chunk_precedents(workbook, cells.subspan(begin, end - begin));
        } catch (...) {
            failures[k] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    return result;
}

}  // namespace zorv::sheet
