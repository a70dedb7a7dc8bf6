// References to other workbooks in a read XLSX: formulas and defined names
// that name a book by file are relinked to numbered entries of the
// workbook's link list, which the writer and the link commands work from.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "io/xlsx/read/read_xlsx.h"
#include "io/zip/zip_writer.h"
#include "sheet/formula/printer.h"

namespace zorv::io {
namespace {

using Parts = std::map<std::string, std::string>;

Bytes make_package(const Parts& parts) {
    ZipWriter writer;
    for (const auto& [name, text] : parts) zip_add_entry(writer, name, text, true);
    auto bytes = zip_finish(std::move(writer));
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? std::move(bytes).value() : Bytes{};
}

std::string formula_at(const sheet::Workbook& workbook, std::uint32_t row, std::uint32_t col) {
    const sheet::CellEntry* entry = sheet::sheet_get_cell(workbook.sheets.at(0), row, col);
    const auto* formula = entry ? sheet::content_formula(entry->content) : nullptr;
    return formula ? sheet::formula_plain_text(sheet::formula_cell_expr(formula->formula)) : "<none>";
}

TEST(XlsxExternalRefs, BooksNamedByFileAreRelinked) {
    const Parts parts{
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(</Relationships>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="r"><sheets><sheet name="One" sheetId="1" r:id="rId1"/></sheets>)"
         R"(<definedNames><definedName name="Rate">[Rates.xlsx]EUR!$C$1</definedName></definedNames></workbook>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet><sheetData><row r="1">)"
         R"(<c r="A1"><f>[Prices.xlsx]Fruit!A1*2</f><v>4</v></c>)"
         R"(<c r="B1"><f>SUM([Rates.xlsx]EUR!B1:B3)+[prices.xlsx]Veg!C1</f><v>5</v></c>)"
         R"(<c r="C1"><f>A1+B1</f><v>9</v></c>)"
         R"(</row></sheetData></worksheet>)"},
    };
    auto read = read_xlsx(make_package(parts));
    ASSERT_TRUE(read.ok()) << read.message();
    const sheet::Workbook& workbook = *read;
    ASSERT_EQ(workbook.links.size(), 2u);
    EXPECT_EQ(workbook.links[0].name, "Prices.xlsx");
    EXPECT_EQ(workbook.links[0].sheet_names, (std::vector<std::string>{"Fruit", "Veg"}));
    EXPECT_EQ(workbook.links[1].name, "Rates.xlsx");
    EXPECT_EQ(formula_at(workbook, 0, 0), "[1]Fruit!A1*2");
    EXPECT_EQ(formula_at(workbook, 0, 1), "SUM([2]EUR!B1:B3)+[1]Veg!C1");
    EXPECT_EQ(formula_at(workbook, 0, 2), "A1+B1");
    ASSERT_EQ(workbook.names.size(), 1u);
    EXPECT_EQ(sheet::formula_plain_text(*workbook.names[0].formula), "[2]EUR!$C$1");
    // The cached results stay those of the file.
    EXPECT_EQ(sheet::sheet_value_ref(workbook.sheets[0], 0, 1).as_number(), 5);
}

}  // namespace
}  // namespace zorv::io
