// A workbook opened only to be read carries no dependency graph, yet every
// cell shows what the workbook opened for editing shows: formulas with stale
// cached results, arrays and spills, and files of other programs alike.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/xlsx/read/read_xlsx.h"
#include "io/zip/zip_writer.h"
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
                  "<row r=\"3\"><c r=\"A3\"><v>4</v></c><c r=\"B3\"><f>B1/0</f><v>0</v></c></row>"
                  "</sheetData></worksheet>",
                  true);
    return std::move(zip_finish(std::move(writer))).value();
}

void expect_same_cells(const sheet::Workbook& edit, const sheet::Workbook& read_only, const std::string& what) {
    ASSERT_EQ(edit.sheets.size(), read_only.sheets.size()) << what;
    for (std::size_t s = 0; s < edit.sheets.size(); ++s) {
        std::size_t cells = 0;
        sheet::sheet_for_each_cell(edit.sheets[s], [&](std::uint32_t row, std::uint32_t col, const sheet::CellEntry& entry) {
            ++cells;
            const sheet::CellEntry* other = sheet::sheet_get_cell(read_only.sheets[s], row, col);
            ASSERT_NE(other, nullptr) << what << " sheet " << s << " row " << row << " col " << col;
            EXPECT_EQ(sheet::content_kind(entry.content), sheet::content_kind(other->content)) << what;
            EXPECT_EQ(sheet::cell_entry_value(entry), sheet::cell_entry_value(*other))
                << what << " sheet " << s << " row " << row << " col " << col;
        });
        std::size_t other_cells = 0;
        sheet::sheet_for_each_cell(read_only.sheets[s], [&](std::uint32_t, std::uint32_t, const sheet::CellEntry&) {
            ++other_cells;
        });
        EXPECT_EQ(cells, other_cells) << what;
    }
    EXPECT_EQ(edit.spill_map.size(), read_only.spill_map.size()) << what;
    EXPECT_EQ(edit.stale_cells.size(), read_only.stale_cells.size()) << what;
}

TEST(XlsxReadOnly, StaleResultsAreComputedWithoutAGraph) {
    const std::vector<std::uint8_t> bytes = stale_package();
    auto edit = read_xlsx(bytes);
    auto read_only = read_xlsx(bytes, LoadPurpose::ReadOnly);
    ASSERT_TRUE(edit.ok()) << edit.message();
    ASSERT_TRUE(read_only.ok()) << read_only.message();
    expect_same_cells(*edit, *read_only, "stale package");
    const sheet::CellEntry* d1 = sheet::sheet_get_cell(read_only->sheets[0], 0, 3);
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(sheet::cell_entry_value(*d1), sheet::Value::number(9));
    const sheet::CellEntry* b2 = sheet::sheet_get_cell(read_only->sheets[0], 1, 1);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(sheet::cell_entry_value(*b2), sheet::Value::text(sheet::make_shared_text("big")));
    // The workbook for editing knows who reads A1:A3; the one only read does not.
    EXPECT_FALSE(edit->dependency_graph.areas.empty());
    EXPECT_TRUE(read_only->dependency_graph.areas.empty());
}

TEST(XlsxReadOnly, FilesOfOtherProgramsShowTheSameValues) {
    for (const char* name : {"array_results.xlsx", "dynamic_arrays.xlsx", "implicit_intersection.xlsx",
                             "libreoffice_basic.xlsx", "libreoffice_carried.xlsx", "openpyxl_basic.xlsx",
                             "openpyxl_carried.xlsx", "kept_parts.xlsm"}) {
        const std::vector<std::uint8_t> bytes = fixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        auto edit = read_xlsx(bytes);
        auto read_only = read_xlsx(bytes, LoadPurpose::ReadOnly);
        ASSERT_TRUE(edit.ok()) << name << ": " << edit.message();
        ASSERT_TRUE(read_only.ok()) << name << ": " << read_only.message();
        expect_same_cells(*edit, *read_only, name);
    }
}

}  // namespace
}  // namespace zorv::io
