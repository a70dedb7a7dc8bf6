// Cell helpers for tests that drive a real Workbook: A1 text to cells, typed
// entries through enter_cell_input and values read back from the sheet.
#include "workbook_cells.h"

#include <gtest/gtest.h>

#include "sheet/access/typed_input.h"
#include "sheet/addr/addr.h"
#include "sheet/value/number_locale.h"

namespace zorv::sheet::testing {

SheetCell at(std::string_view a1, std::uint32_t sheet) {
    auto ref = parse_cell_ref(a1);
    EXPECT_TRUE(ref.has_value()) << a1;
    if (!ref) return SheetCell{sheet, 0, 0};
    return SheetCell{sheet, ref->first, ref->second};
}

void put(Workbook& workbook, std::string_view a1, std::string_view text, std::uint32_t sheet) {
    const SheetCell cell = at(a1, sheet);
    ASSERT_TRUE(enter_cell_input(workbook, sheet, cell.row, cell.col, text).ok()) << a1 << " " << text;
}

Value value_at(const Workbook& workbook, std::string_view a1, std::uint32_t sheet) {
    const SheetCell cell = at(a1, sheet);
    return sheet_value_ref(workbook.sheets[sheet], cell.row, cell.col);
}

double number_at(const Workbook& workbook, std::string_view a1, std::uint32_t sheet) {
    const Value value = value_at(workbook, a1, sheet);
    EXPECT_TRUE(value.is_number()) << a1 << " holds " << value;
    return value.is_number() ? value.as_number() : -1;
}

Workbook dot_workbook() {
    Workbook workbook = workbook_new_default();
    workbook.number_locale = number_locale_dot();
    return workbook;
}

}  // namespace zorv::sheet::testing
