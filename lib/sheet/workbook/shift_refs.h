// The reference pass of a shift: when rows, columns or a block of cells of one
// sheet move, every formula cell of the workbook and every defined name that
// points into the moved part is rewritten to follow it. The pass only
// computes the rewrites; the shift that calls it installs them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sheet/formula/ref_adjust.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// One formula cell whose formula the shift rewrites, at its position before
// the shift: the full entry before and after (style, extras, cached result kept).
struct RewrittenCell {
    uint32_t sheet = 0;
    uint32_t row = 0;
    uint32_t col = 0;
    CellEntry before;
    CellEntry after;
};

struct RefPassResult {
    // Sheets in workbook order; within a sheet column by column, rows ascending.
    std::vector<RewrittenCell> cells;
    // The whole list of defined names with their rewrites; none when no name changed.
    std::optional<std::vector<DefinedName>> names;
};

// Computes the rewrites for `shift` of sheet `sheet`. Formula cells of that
// sheet inside `skip` (the cells a deletion removes) are left out.
RefPassResult shift_refs_pass(const Workbook& workbook, uint32_t sheet, const BandShift& shift,
                              const std::optional<CellRange>& skip);

}  // namespace zorv::sheet
