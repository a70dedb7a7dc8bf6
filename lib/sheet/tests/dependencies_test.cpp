// Precedents of formula cells and the dependency graph: single cells, narrow
// and wide areas, 3-D references, defined names (relative, recursive), range
// operators, shared formulas, parallel extraction and volatile classification.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/recalc.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/names.h"
#include "sheet/workbook/workbook.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;

void put_formula(Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col, std::string_view text) {
    sheet_set_cell(workbook.sheets[sheet], row, col,
                   CellEntry(FormulaContent{Value{}, formula_from_expr(parse_or_fail(text))}));
}

PrecedentRef cell_ref(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    return PrecedentRef{PrecedentKind::Cell, sheet, row, col, row, col};
}

PrecedentRef area_ref(std::uint32_t sheet, std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2) {
    return PrecedentRef{PrecedentKind::Area, sheet, r1, c1, r2, c2};
}

std::vector<SheetCell> dependents(const DependencyGraph& graph, SheetCell cell) {
    std::vector<SheetCell> out;
    dependents_of(graph, cell, out);
    return out;
}

Workbook three_sheets() {
    Workbook workbook = workbook_new_default();
    workbook.sheets.push_back(sheet_new("Sheet2"));
    workbook.sheets.push_back(sheet_new("Sheet3"));
    return workbook;
}

TEST(Dependencies, FormulaPrecedentsByKind) {
    Workbook workbook = three_sheets();
    workbook.names.push_back(defined_name_new("Rate", std::nullopt, parse_or_fail("=Sheet1!$B$1")));
    workbook.names.push_back(defined_name_new("Left", std::nullopt, parse_or_fail("=B1")));
    workbook.names.push_back(defined_name_new("Ping", std::nullopt, parse_or_fail("=Pong+A9")));
    workbook.names.push_back(defined_name_new("Pong", std::nullopt, parse_or_fail("=Ping+B9")));
    struct Case {
        std::string formula;
        std::vector<PrecedentRef> expected;
    };
    const std::vector<Case> cases = {
        {"=A1+Sheet2!B2", {cell_ref(0, 0, 0), cell_ref(1, 1, 1)}},
        {"=SUM(C3:A1)", {area_ref(0, 0, 0, 2, 2)}},
        {"=SUM(A:A)", {area_ref(0, 0, 0, kLastRow, 0)}},
        {"=SUM(1:1)", {area_ref(0, 0, 0, 0, kLastCol)}},
        {"=SUM(Sheet1:Sheet3!A1)", {cell_ref(0, 0, 0), cell_ref(1, 0, 0), cell_ref(2, 0, 0)}},
        {"=SUM(Sheet1:Sheet4!A1)", {}},
        {"=Nowhere!A1", {}},
        {"=A1#", {cell_ref(0, 0, 0)}},
        {"=Rate*2", {cell_ref(0, 0, 1)}},
        // Used in C5, the relative B1 reads D5.
        {"=Left", {cell_ref(0, 4, 3)}},
        // The names' relative A9 and B9 move by C5's row and column too.
        {"=Ping", {cell_ref(0, 12, 3), cell_ref(0, 12, 2)}},
        {"=SUM(A1:INDEX(B:B,5))",
         {cell_ref(0, 0, 0), area_ref(0, 0, 1, kLastRow, 1), area_ref(0, 0, 0, kLastRow, 1)}},
    };
    for (const Case& c : cases) {
        std::vector<PrecedentRef> got = formula_precedents_at(workbook, 0, 4, 2, parse_or_fail(c.formula));
        std::vector<PrecedentRef> expected = c.expected;
        auto less = [](const PrecedentRef& a, const PrecedentRef& b) {
            return std::tie(a.kind, a.sheet, a.first_row, a.first_col, a.last_row, a.last_col) <
                   std::tie(b.kind, b.sheet, b.first_row, b.first_col, b.last_row, b.last_col);
        };
        std::sort(got.begin(), got.end(), less);
        std::sort(expected.begin(), expected.end(), less);
        EXPECT_EQ(got, expected) << c.formula;
    }
}

TEST(Dependencies, GraphIndexesCellsNarrowAndWideAreas) {
    DependencyGraph graph;
    const SheetCell f1{0, 0, 5}, f2{0, 1, 5}, f3{0, 2, 5};
    const std::vector<PrecedentRef> p1{cell_ref(0, 0, 0), area_ref(0, 0, 0, kLastRow, 0)};
    const std::vector<PrecedentRef> p2{cell_ref(0, 0, 0), area_ref(0, 0, 0, 0, kLastCol)};
    const std::vector<PrecedentRef> p3{cell_ref(0, 0, 0), area_ref(0, 0, 0, 8, 31)};
    dependency_graph_add(graph, f1, p1);
    dependency_graph_add(graph, f2, p2);
    dependency_graph_add(graph, f3, p3);

    EXPECT_EQ(graph.wide_areas.size(), 1u);
    EXPECT_EQ(dependents(graph, SheetCell{0, 0, 0}), (std::vector<SheetCell>{f1, f2, f3, f1, f3, f2}));
    EXPECT_EQ(dependents(graph, SheetCell{0, 900000, 0}), (std::vector<SheetCell>{f1}));
    EXPECT_EQ(dependents(graph, SheetCell{0, 0, 16000}), (std::vector<SheetCell>{f2}));
    EXPECT_EQ(dependents(graph, SheetCell{0, 5, 31}), (std::vector<SheetCell>{f3}));
    EXPECT_TRUE(dependents(graph, SheetCell{1, 0, 0}).empty());

    // Removing f2 and f1 leaves f3 alone in the single-dependent form and
    // frees their area records for reuse.
    dependency_graph_remove(graph, f2, p2);
    dependency_graph_remove(graph, f1, p1);
    EXPECT_TRUE(graph.wide_areas.empty());
    ASSERT_TRUE(graph.cell_dependents.contains(SheetCell{0, 0, 0}));
    EXPECT_TRUE(graph.cell_dependents.at(SheetCell{0, 0, 0}).more.empty());
    EXPECT_EQ(dependents(graph, SheetCell{0, 0, 0}), (std::vector<SheetCell>{f3, f3}));
    EXPECT_EQ(graph.free_ids.size(), 2u);
    const std::size_t records = graph.areas.size();
    dependency_graph_add(graph, f1, p1);
    EXPECT_EQ(graph.areas.size(), records);
    EXPECT_EQ(dependents(graph, SheetCell{0, 7, 0}), (std::vector<SheetCell>{f3, f1}));

    dependency_graph_remove(graph, f3, p3);
    dependency_graph_remove(graph, f1, p1);
    EXPECT_TRUE(graph.cell_dependents.empty());
    EXPECT_TRUE(dependents(graph, SheetCell{0, 7, 0}).empty());
}

TEST(Dependencies, SharedFormulaCellsReadTheirOwnMovedReferences) {
    Workbook workbook = workbook_new_default();
    // B2 = A1 shared down 30,000 rows: enough for the parallel extraction.
    const Formula shared = formula_from_expr(parse_or_fail("=A1*2"));
    const std::uint32_t rows = 30000;
    std::vector<SheetCell> cells;
    for (std::uint32_t k = 0; k < rows; ++k) {
        auto record = std::make_shared<FormulaRecord>(FormulaRecord{shared->expr, static_cast<std::int32_t>(k), 0});
        sheet_set_cell(workbook.sheets[0], 1 + k, 1, CellEntry(FormulaContent{Value{}, record}));
        cells.push_back(SheetCell{0, 1 + k, 1});
    }
    cells.push_back(SheetCell{0, 5, 9});  // not a formula cell: no precedents
    const FormulaPrecedents precedents = formula_precedents(workbook, cells);
    std::size_t covered = 0;
    for (const PrecedentLists& chunk : precedents.chunks) covered += chunk.offsets.size() - 1;
    EXPECT_EQ(covered, cells.size());
    for (std::uint32_t k : {0u, 2499u, 2500u, 17777u, rows - 1}) {
        const auto slice = precedent_slice(precedents, k);
        ASSERT_EQ(slice.size(), 1u);
        EXPECT_EQ(slice[0], cell_ref(0, k, 0));
    }
    EXPECT_TRUE(precedent_slice(precedents, rows).empty());

    const DependencyGraph graph = dependency_graph_build(cells, precedents);
    EXPECT_EQ(dependents(graph, SheetCell{0, 1234, 0}), (std::vector<SheetCell>{SheetCell{0, 1235, 1}}));
}

TEST(Dependencies, ClassifiesVolatileAndSubtotalCells) {
    Workbook workbook = workbook_new_default();
    workbook.names.push_back(defined_name_new("Stamp", std::nullopt, parse_or_fail("=NOW()")));
    workbook.names.push_back(defined_name_new("Chained", std::nullopt, parse_or_fail("=Stamp+1")));
    put_formula(workbook, 0, 0, 0, "=NOW()");
    put_formula(workbook, 0, 1, 0, "=Stamp");
    put_formula(workbook, 0, 2, 0, "=Chained");
    put_formula(workbook, 0, 3, 0, "=IF(TRUE,SUBTOTAL(9,B1:B3),0)");
    put_formula(workbook, 0, 4, 0, "=AGGREGATE(9,4,B1:B3)");
    put_formula(workbook, 0, 5, 0, "=A1+1");
    classify_volatile_cells(workbook, collect_formula_cells(workbook.sheets));
    EXPECT_EQ(workbook.volatile_cells, (CellPosSet{SheetCell{0, 0, 0}, SheetCell{0, 1, 0}}));
    EXPECT_EQ(workbook.subtotal_cells, (CellPosSet{SheetCell{0, 3, 0}, SheetCell{0, 4, 0}}));
}

TEST(Dependencies, CollectsFormulaCellsInStorageOrder) {
    Workbook workbook = three_sheets();
    put_formula(workbook, 1, 0, 0, "=1");
    put_formula(workbook, 0, 9, 1, "=1");
    put_formula(workbook, 0, 3, 1, "=1");
    put_formula(workbook, 0, 7, 0, "=1");
    sheet_set_cell(workbook.sheets[0], 0, 0, CellEntry(Value::number(3)));
    EXPECT_EQ(collect_formula_cells(workbook.sheets),
              (std::vector<SheetCell>{{0, 7, 0}, {0, 3, 1}, {0, 9, 1}, {1, 0, 0}}));
}

}  // namespace
}  // namespace zorv::sheet
