// Reference adjustment for inserted and deleted bands of rows, columns or
// cells. Absolute and relative parts move alike: the data moved, so every
// reference to it follows, whatever its dollar signs say.
#include "sheet/formula/ref_adjust.h"

#include <algorithm>

#include "sheet/addr/addr.h"
#include "sheet/value/ascii_text.h"

namespace zorv::sheet {

namespace {

const SharedText* node_sheet(const FormulaExpr& node) {
    if (const auto* ref = node.get_if<ExprRef>()) return &ref->sheet;
    if (const auto* range = node.get_if<ExprRange>()) return &range->sheet;
    if (const auto* spill = node.get_if<ExprSpillRef>()) return &spill->sheet;
    return nullptr;
}

std::uint32_t& along(CellAddr& addr, ShiftAxis axis) { return axis == ShiftAxis::Rows ? addr.row : addr.col; }
std::uint32_t across(const CellAddr& addr, ShiftAxis axis) {
    return axis == ShiftAxis::Rows ? addr.col : addr.row;
}
std::int64_t grid_last(ShiftAxis axis) { return axis == ShiftAxis::Rows ? kLastRow : kLastCol; }

bool in_span(std::uint32_t lo, std::uint32_t hi, const BandShift& shift) {
    return lo >= shift.span_first && hi <= shift.span_last;
}

// The new position of a single coordinate; -1 when it was deleted or pushed
// past the grid.
std::int64_t move_point(std::int64_t c, const BandShift& shift) {
    const std::int64_t at = shift.at;
    if (shift.count > 0) {
        if (c < at) return c;
        const std::int64_t moved = c + shift.count;
        return moved > grid_last(shift.axis) ? -1 : moved;
    }
    const std::int64_t n = -shift.count;
    if (c < at) return c;
    if (c < at + n) return -1;
    return c - n;
}

// New (start, end) of an interval; false when the whole of it was deleted or
// it was pushed past the grid. An end pushed past the grid is cut to the grid.
}  // namespace

bool band_move_interval(std::int64_t s, std::int64_t e, const BandShift& shift, std::int64_t& s2, std::int64_t& e2) {
    const std::int64_t at = shift.at;
    if (shift.count > 0) {
        s2 = s >= at ? s + shift.count : s;
        e2 = e >= at ? e + shift.count : e;
        if (s2 > grid_last(shift.axis)) return false;
        e2 = std::min(e2, grid_last(shift.axis));
        return true;
    }
    const std::int64_t n = -shift.count;
    if (s >= at && e < at + n) return false;
    s2 = s < at ? s : (s < at + n ? at : s - n);
    e2 = e < at ? e : (e < at + n ? std::max(at - 1, s2) : e - n);
    return true;
}

bool ref_node_on_sheet(const FormulaExpr& node, std::string_view target, std::string_view default_sheet) {
    const SharedText* sheet = node_sheet(node);
    if (!sheet) return false;
    if (*sheet) return ascii_eq_nocase(**sheet, target);
    return ascii_eq_nocase(default_sheet, target);
}

bool ref_adjust_band(FormulaExpr& node, const BandShift& shift) {
    if (shift.count == 0) return false;
    const ShiftAxis axis = shift.axis;
    CellAddr* single = nullptr;
    if (auto* ref = node.get_if<ExprRef>()) single = &ref->addr;
    if (auto* spill = node.get_if<ExprSpillRef>()) single = &spill->addr;
    if (single) {
        const std::uint32_t other = across(*single, axis);
        if (!in_span(other, other, shift)) return false;
        const std::int64_t moved = move_point(along(*single, axis), shift);
        if (moved < 0) {
            node = expr_error(CellError::Ref);
            return true;
        }
        if (moved == along(*single, axis)) return false;
        along(*single, axis) = static_cast<std::uint32_t>(moved);
        return true;
    }
    auto* range = node.get_if<ExprRange>();
    if (!range) return false;
    if (range->kind == RangeKind::Rows && axis != ShiftAxis::Rows) return false;
    if (range->kind == RangeKind::Cols && axis != ShiftAxis::Cols) return false;
    if (range->kind == RangeKind::Cells) {
        const std::uint32_t lo = std::min(across(range->a, axis), across(range->b, axis));
        const std::uint32_t hi = std::max(across(range->a, axis), across(range->b, axis));
        if (!in_span(lo, hi, shift)) return false;
    } else if (!in_span(0, static_cast<std::uint32_t>(axis == ShiftAxis::Rows ? kLastCol : kLastRow), shift)) {
        // Whole rows (columns) follow only a shift that spans every column (row).
        return false;
    }
    const bool a_first = along(range->a, axis) <= along(range->b, axis);
    std::uint32_t& start = a_first ? along(range->a, axis) : along(range->b, axis);
    std::uint32_t& end = a_first ? along(range->b, axis) : along(range->a, axis);
    std::int64_t s2 = 0, e2 = 0;
    if (!band_move_interval(start, end, shift, s2, e2)) {
        node = expr_error(CellError::Ref);
        return true;
    }
    if (s2 == start && e2 == end) return false;
    start = static_cast<std::uint32_t>(s2);
    end = static_cast<std::uint32_t>(e2);
    return true;
}

bool expr_adjust_band(FormulaExpr& expr, std::string_view target, std::string_view default_sheet,
                      const BandShift& shift) {
    bool changed = false;
    expr_visit_refs(expr, [&](FormulaExpr& node) {
        if (ref_node_on_sheet(node, target, default_sheet) && ref_adjust_band(node, shift)) changed = true;
    });
    return changed;
}

}  // namespace zorv::sheet
