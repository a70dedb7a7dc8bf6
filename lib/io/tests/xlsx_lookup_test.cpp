// A workbook opened to look up cells is not recalculated on load and carries
// no dependency graph, yet every cell it is asked for shows what the workbook
// opened for editing shows: formulas with stale cached results, volatile
// references, arrays and spills, and files of other programs alike.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/xlsx/read/read_xlsx.h"
#include "io/zip/zip_writer.h"
#include "sheet/recalc/lookup_recalc.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {
namespace {

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/xlsx/" + name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Formulas whose cached results are all wrong, over single cells and areas.
std::vector<std::uint8_t> stale_package() {
    ZipWriter writer;
    zip_add_entry(writer, "xl/workbook.xml",
                  "<workbook><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>", true);
    zip_add_entry(writer, "xl/_rels/workbook.xml.rels",
                  "<Relationships><Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "</Relationships>",
                  true);
    zip_add_entry(writer, "xl/worksheets/sheet1.xml",
                  "<worksheet><sheetData>"
                  "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1*2</f><v>0</v></c>"
                  "<c r=\"C1\"><f>SUM(A1:A3)</f><v>0</v></c><c r=\"D1\"><f>C1+B1</f><v>0</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f>IF(A2&gt;1,\"big\",\"small\")</f><v>0</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>4</v></c><c r=\"B3\"><f>B1/0</f><v>0</v></c>"
                  "<c r=\"E3\"><f>INDIRECT(\"D1\")*10</f><v>0</v></c></row>"
                  "</sheetData></worksheet>",
                  true);
    return std::move(zip_finish(std::move(writer))).value();
}

sheet::Value value_at(const sheet::Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    const sheet::CellEntry* entry = sheet::sheet_get_cell(workbook.sheets[sheet], row, col);
    return entry ? sheet::cell_entry_value(*entry) : sheet::Value{};
}

// Every formula cell (at most `limit`), looked up alone in a fresh lookup
// load, shows the value of the workbook opened for editing.
void expect_lookups_match(const std::vector<std::uint8_t>& bytes, const std::string& what, std::size_t limit = 300) {
    auto edit = read_xlsx(bytes);
    ASSERT_TRUE(edit.ok()) << what << ": " << edit.message();
    std::size_t checked = 0;
    for (std::uint32_t s = 0; s < edit->sheets.size(); ++s) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> formulas;
        sheet::sheet_for_each_cell(edit->sheets[s], [&](std::uint32_t row, std::uint32_t col, const sheet::CellEntry& entry) {
            if (sheet::content_kind(entry.content) != sheet::CellContentKind::Value &&
                sheet::content_kind(entry.content) != sheet::CellContentKind::None)
                formulas.emplace_back(row, col);
        });
        for (const auto& [row, col] : formulas) {
            if (checked++ >= limit) return;
            auto lookup = read_xlsx(bytes, LoadPurpose::Lookup);
            ASSERT_TRUE(lookup.ok()) << what << ": " << lookup.message();
            sheet::recalc_for_lookup(*lookup, s, sheet::CellRange::cell(row, col));
            EXPECT_EQ(value_at(*edit, s, row, col), value_at(*lookup, s, row, col))
                << what << " sheet " << s << " row " << row << " col " << col;
        }
    }
}

TEST(XlsxLookup, StaleResultsOfTheCellsAskedForAreComputed) {
    const std::vector<std::uint8_t> bytes = stale_package();
    auto lookup = read_xlsx(bytes, LoadPurpose::Lookup);
    ASSERT_TRUE(lookup.ok()) << lookup.message();
    EXPECT_TRUE(lookup->dependency_graph.areas.empty());
    EXPECT_FALSE(sheet::recalc_for_lookup(*lookup, 0, sheet::CellRange::cell(0, 3)));
    EXPECT_EQ(value_at(*lookup, 0, 0, 3), sheet::Value::number(9));  // D1 = C1 + B1 through A1:A3
    EXPECT_TRUE(lookup->dependency_graph.areas.empty());
    expect_lookups_match(bytes, "stale package");
}

TEST(XlsxLookup, AVolatileReferenceComputesTheWholeWorkbook) {
    const std::vector<std::uint8_t> bytes = stale_package();
    auto lookup = read_xlsx(bytes, LoadPurpose::Lookup);
    ASSERT_TRUE(lookup.ok()) << lookup.message();
    // E3 reads D1 through INDIRECT, which no precedent names: every formula
    // is computed, B2 too, which E3 does not read.
    EXPECT_TRUE(sheet::recalc_for_lookup(*lookup, 0, sheet::CellRange::cell(2, 4)));
    EXPECT_EQ(value_at(*lookup, 0, 1, 1), sheet::Value::text(sheet::make_shared_text("big")));
    EXPECT_EQ(value_at(*lookup, 0, 0, 3), sheet::Value::number(9));
}

TEST(XlsxLookup, FilesOfOtherProgramsShowTheSameValues) {
    for (const char* name : {"array_results.xlsx", "dynamic_arrays.xlsx", "implicit_intersection.xlsx",
                             "libreoffice_basic.xlsx", "libreoffice_carried.xlsx", "openpyxl_basic.xlsx",
                             "openpyxl_carried.xlsx", "kept_parts.xlsm"}) {
        const std::vector<std::uint8_t> bytes = fixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        expect_lookups_match(bytes, name);
    }
}

}  // namespace
}  // namespace zorv::io
