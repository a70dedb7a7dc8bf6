// How references follow cells when rows, columns or a block of cells move
// along one axis: a band of positions is inserted or deleted, and every
// reference to the shifted sheet moves, grows, shrinks or becomes #REF!.
// A cell block shift is the same band limited to a span of the other axis.
#pragma once

#include <cstdint>
#include <string_view>

#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

enum class ShiftAxis : std::uint8_t { Rows = 0, Cols = 1 };

// `count` > 0 inserts `count` positions before `at`; `count` < 0 deletes the
// positions at .. at - count - 1. Only references whose extent along the
// other axis lies inside span_first..span_last follow; whole rows and columns
// use the full span. A reference pushed past the grid's end becomes #REF!.
struct BandShift {
    ShiftAxis axis = ShiftAxis::Rows;
    std::uint32_t at = 0;
    std::int64_t count = 0;
    std::uint32_t span_first = 0;
    std::uint32_t span_last = 0xFFFFFFFFu;
};

// The interval start..end (inclusive) after the shift, by the same rules as
// a range reference; false when all of it was deleted or pushed off the grid.
bool band_move_interval(std::int64_t start, std::int64_t end, const BandShift& shift, std::int64_t& new_start,
                        std::int64_t& new_end);

// Whether a reference node (Ref, Range, SpillRef) points into `target`: its
// own sheet name, or `default_sheet` when it names none, equals `target`
// with ASCII letters compared without case.
bool ref_node_on_sheet(const FormulaExpr& node, std::string_view target, std::string_view default_sheet);

// Adjusts one reference node in place (other nodes are left alone); true when
// it changed. The caller has checked that it points into the shifted sheet.
bool ref_adjust_band(FormulaExpr& node, const BandShift& shift);

// Adjusts every reference of `expr` that points into `target`; true when any
// changed.
bool expr_adjust_band(FormulaExpr& expr, std::string_view target, std::string_view default_sheet,
                      const BandShift& shift);

}  // namespace zorv::sheet
