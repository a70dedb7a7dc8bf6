// A text picture of everything a shift can change in a workbook (every
// stored cell with its content, formula text and style, the defined names,
// sizes, outlines and merged ranges), so tests can check that an undo
// brought the whole workbook back.
#pragma once

#include <string>

#include "sheet/workbook/workbook.h"

namespace zorv::sheet::testing {

std::string workbook_snapshot(const Workbook& workbook);

// The formula text of the cell as it reads ("=B5"), or "" when it holds none.
std::string formula_at(const Workbook& workbook, std::string_view a1, std::uint32_t sheet = 0);

}  // namespace zorv::sheet::testing
