// Moving date serials between the 1900 and 1904 systems: only numbers shown
// as dates move, whether constant, cached formula result or spilled value.
#include "io/xlsx/date_serials.h"

#include <gtest/gtest.h>

#include "io/tests/support/sheet_cells.h"
#include "sheet/style/cell_style.h"

namespace zorv::io {
namespace {

using sheet::CellEntry;
using sheet::Value;
using test_support::put;
using test_support::put_formula;

TEST(DateSerials, OnlyNumbersUnderADateFormatMove) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    sheet::CellStyle date_style = sheet::cell_style_default();
    date_style.number_format = sheet::make_shared_text("yyyy-mm-dd hh:mm");
    const std::uint32_t date = sheet::style_intern(workbook.styles, date_style);
    sheet::Sheet& sheet = workbook.sheets[0];
    put(sheet, 0, 0, Value::number(45292.5), date);
    put_formula(sheet, 1, 0, "A1+1", Value::number(45293.5));
    sheet::sheet_set_cell(sheet, 1, 0, [&] {
        CellEntry entry = *sheet::sheet_get_cell(sheet, 1, 0);
        entry.style = date;
        return entry;
    }());
    sheet::sheet_set_cell(sheet, 2, 0, CellEntry(sheet::SpilledContent{Value::number(100)}, date));
    put(sheet, 3, 0, Value::number(45292));          // General: not a date
    put(sheet, 4, 0, Value::text("2024-01-01"), date);  // text stays text

    shift_date_serials(workbook, -k1904ShiftDays);
    EXPECT_EQ(sheet::sheet_value_ref(sheet, 0, 0).as_number(), 43830.5);
    EXPECT_EQ(sheet::sheet_value_ref(sheet, 1, 0).as_number(), 43831.5);
    EXPECT_EQ(sheet::sheet_value_ref(sheet, 2, 0).as_number(), 100 - k1904ShiftDays);
    EXPECT_EQ(sheet::sheet_value_ref(sheet, 3, 0).as_number(), 45292);
    EXPECT_EQ(sheet::sheet_value_ref(sheet, 4, 0).as_text(), "2024-01-01");

    shift_date_serials(workbook, k1904ShiftDays);
    EXPECT_EQ(sheet::sheet_value_ref(sheet, 0, 0).as_number(), 45292.5);
}

TEST(DateSerials, TheFirstSectionDecidesWhetherANumberIsADate) {
    struct Case {
        const char* code;
        bool moves;
    };
    const Case cases[] = {
        {"yyyy\\-mm\\-dd;@", true},          // a text section does not hide the date
        {"[$-409]d\\-mmm\\-yy;@", true},
        {"d/m/yyyy h:mm", true},
        {"mmmm", true},
        {"hh:mm", false},                       // times and durations are the same in both systems
        {"[h]:mm:ss", false},
        {"mm:ss", false},
        {"dddd", false},
        {"0.00;yyyy-mm-dd", false},             // positive numbers are shown as numbers
        {"@", false},
        {"General", false},
    };
    for (const Case& c : cases) {
        sheet::Workbook workbook = sheet::workbook_new_default();
        sheet::CellStyle style = sheet::cell_style_default();
        style.number_format = sheet::make_shared_text(c.code);
        const std::uint32_t index = sheet::style_intern(workbook.styles, style);
        put(workbook.sheets[0], 0, 0, Value::number(0.5), index);
        shift_date_serials(workbook, k1904ShiftDays);
        EXPECT_EQ(sheet::sheet_value_ref(workbook.sheets[0], 0, 0).as_number(), c.moves ? 1462.5 : 0.5) << c.code;
    }
}

}  // namespace
}  // namespace zorv::io
