// Test helpers that fill a sheet for the writer tests: a constant cell, and a
// formula cell parsed from its text with the cached result a file would carry.
#pragma once

#include <cstdint>
#include <string_view>

#include "sheet/column/sheet.h"
#include "sheet/value/value.h"

namespace zorv::test_support {

void put(sheet::Sheet& sheet, std::uint32_t row, std::uint32_t col, sheet::Value value, std::uint32_t style = 0);

// A formula that does not parse fails the running test.
void put_formula(sheet::Sheet& sheet, std::uint32_t row, std::uint32_t col, std::string_view text,
                 sheet::Value cached);

}  // namespace zorv::test_support
