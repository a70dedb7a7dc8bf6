// Packages written by our XLSX writer, read by an independent program:
// LibreOffice converts them to CSV, and the values must come back equal.
#include "io/xlsx/write/xlsx_save.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "io/tests/support/sheet_cells.h"
#include "io/tests/support/temp_dir.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"

namespace zorv::io {
namespace {

namespace fs = std::filesystem;
using sheet::CellEntry;
using sheet::Value;

bool soffice_installed() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Splits CSV text into rows of fields (quoted fields with doubled quotes and
// embedded line feeds, as LibreOffice writes them).
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    bool field_started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"' && !field_started) {
            quoted = true;
            field_started = true;
        } else if (ch == ',') {
            rows.back().push_back(field);
            field.clear();
            field_started = false;
        } else if (ch == '\n' || ch == '\r') {
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            rows.back().push_back(field);
            field.clear();
            field_started = false;
            rows.emplace_back();
        } else {
            field += ch;
            field_started = true;
        }
    }
    if (field_started || !rows.back().empty()) rows.back().push_back(field);
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

class LibreOfficeCsv : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(soffice_installed()) << "LibreOffice (soffice) is missing: run scripts/install-deps.sh";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all("/tmp/zorv-lo-" + std::to_string(::getpid()), ignored);
    }

    // Saves, converts with LibreOffice and gives the CSV rows of the first sheet.
    std::vector<std::vector<std::string>> round_trip(const sheet::Workbook& workbook) {
        auto bytes = write_xlsx(workbook, false, false);
        EXPECT_TRUE(bytes.ok());
        const fs::path xlsx = dir_ / "book.xlsx";
        {
            std::ofstream out(xlsx, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
        // Field separator 44, quote 34, UTF-8 (76), first line 1.
        const std::string command = "soffice -env:UserInstallation=file:///tmp/zorv-lo-" + std::to_string(::getpid()) +
                                    " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" +
                                    dir_.string() + "' '" + xlsx.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(dir_ / "book.csv", std::ios::binary);
        EXPECT_TRUE(in.good()) << "LibreOffice wrote no CSV";
        std::stringstream text;
        text << in.rdbuf();
        return parse_csv(text.str());
    }

    test_support::TempDir temp_{"zorv-xlsx-interop"};
    const fs::path& dir_ = temp_.path();
};

using test_support::put;
using test_support::put_formula;

TEST_F(LibreOfficeCsv, ValuesTextsFormulasAndDatesComeBackEqual) {
    sheet::Workbook workbook = sheet::workbook_new();
    workbook.sheets.push_back(sheet::sheet_new("Daten & <Zahlen>"));
    workbook.sheets.push_back(sheet::sheet_new("Data*"));  // repaired on the way out
    auto& sheet = workbook.sheets[0];
    sheet::CellStyle date_style = sheet::cell_style_default();
    date_style.number_format = sheet::make_shared_text("yyyy-mm-dd");
    const std::uint32_t date = sheet::style_intern(workbook.styles, date_style);

    // Formatting, sizes, panes and merges ride along; LibreOffice must accept them.
    sheet::CellStyle fancy = sheet::cell_style_default();
    fancy.bold = true;
    fancy.fill_color = 0xFFEE00;
    fancy.borders[sheet::BorderBottom] = {0x000000, sheet::BorderLine::Thick};
    fancy.number_format = sheet::make_shared_text("0.0#");
    const std::uint32_t styled = sheet::style_intern(workbook.styles, fancy);
    sheet::axis_set_size(sheet.col_widths, 1, 200.0f);
    sheet::axis_set_size(sheet.row_heights, 2, 40.0f);
    sheet.frozen_rows = 1;
    sheet.merged.push_back({6, 0, 7, 1});

    put(sheet, 0, 0, Value::number(42));
    put(sheet, 0, 1, Value::number(-2.5), styled);
    put(sheet, 0, 2, Value::number(0.1));
    put(sheet, 1, 0, Value::text("a<b & \"c\" 'd'"));
    put(sheet, 1, 1, Value::text("Grüße, 東京 ✓"));
    put(sheet, 1, 2, Value::text("  padded  "));
    put(sheet, 2, 0, Value::boolean(true));
    put(sheet, 2, 1, Value::boolean(false));
    put(sheet, 2, 2, Value::error(sheet::CellError::Na));
    put_formula(sheet, 3, 0, "A1*2", Value::number(84));
    put_formula(sheet, 3, 1, "B2&\"!\"", Value::text("Grüße, 東京 ✓!"));
    put_formula(sheet, 3, 2, "A1>40", Value::boolean(true));
    put(sheet, 4, 0, Value::number(45292), date);  // 2024-01-01
    put(sheet, 4, 1, Value::number(60.0), date);   // 1900-02-29 in the 1900 convention
    put(sheet, 4, 2, Value::text("Total"));
    put(sheet, 5, 2, Value::text("Total"));

    const auto rows = round_trip(workbook);
    const std::vector<std::vector<std::string>> expected = {
        {"42", "-2.5", "0.1"},
        {"a<b & \"c\" 'd'", "Grüße, 東京 ✓", "  padded  "},
        {"TRUE", "FALSE", "#N/A"},
        {"84", "Grüße, 東京 ✓!", "TRUE"},
        {"2024-01-01", "1900-02-28", "Total"},
        {"", "", "Total"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(rows[r], expected[r]) << "row " << r + 1;
    }
}

TEST_F(LibreOfficeCsv, A1904WorkbookShowsTheSameDates) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    workbook.calc_options.date1904 = 1;
    sheet::CellStyle date_style = sheet::cell_style_default();
    date_style.number_format = sheet::make_shared_text("yyyy-mm-dd");
    const std::uint32_t date = sheet::style_intern(workbook.styles, date_style);
    put(workbook.sheets[0], 0, 0, Value::number(45292), date);
    put(workbook.sheets[0], 0, 1, Value::number(45292));
    const auto rows = round_trip(workbook);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"2024-01-01", "45292"}));
}

}  // namespace
}  // namespace zorv::io
