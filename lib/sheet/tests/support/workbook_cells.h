// Cell helpers for tests that drive a real Workbook through typed input: cells
// named by A1 text, entries made as a user types them, values read back, and
// a new workbook with the dot locale.
#pragma once

#include <cstdint>
#include <string_view>

#include "sheet/value/value.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet::testing {

// The cell at A1 text ("B2") on a sheet; bad text fails the test.
SheetCell at(std::string_view a1, std::uint32_t sheet = 0);
// Enters `text` at the cell as typed input; a refused entry fails the test.
void put(Workbook& workbook, std::string_view a1, std::string_view text, std::uint32_t sheet = 0);
// The stored value of the cell.
Value value_at(const Workbook& workbook, std::string_view a1, std::uint32_t sheet = 0);
// The stored number of the cell; anything else fails the test and gives -1.
double number_at(const Workbook& workbook, std::string_view a1, std::uint32_t sheet = 0);
// A new default workbook whose number locale is the dot locale.
Workbook dot_workbook();

}  // namespace zorv::sheet::testing
