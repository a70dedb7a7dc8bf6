// Cells from a table pasted from another program: formulas stay text, exact
// numbers win over rounded texts, styles are interned and listed once.
#include <gtest/gtest.h>

#include "sheet/access/pasted_table.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;

TableCellIn cell(std::uint32_t row, std::uint32_t col, std::string text, std::optional<double> number = std::nullopt,
                 CellStyle style = cell_style_default()) {
    return TableCellIn{number, std::move(text), ClipPos{row, col}, std::move(style)};
}

const CellEntry* entry_at(const ClipCells& clip, std::uint32_t row, std::uint32_t col) {
    for (const auto& [pos, entry] : clip.entries)
        if (pos == ClipPos{row, col}) return &entry;
    return nullptr;
}

TEST(PastedTable, TextsAndExactNumbers) {
    Workbook workbook = dot_workbook();
    const std::vector<TableCellIn> cells = {
        cell(0, 0, "=SUM(A1:A3)"), cell(0, 1, "12.5", 12.5),  cell(0, 2, "12.5", 12.52),
        cell(1, 0, "abc", 7),      cell(1, 1, "3.33", 3.3333333), cell(1, 2, "50%", 0.5),
        cell(2, 0, "hello"),
    };
    const ClipCells clip = clip_cells_from_table(workbook, 3, 3, cells, {100, 200, 300});
    struct Case {
        std::uint32_t row, col;
        Value value;
        const char* format;
    };
    const Case cases[] = {
        {0, 0, Value::text("=SUM(A1:A3)"), "General"}, {0, 1, Value::number(12.5), "General"},
        {0, 2, Value::number(12.52), "General"},       {1, 0, Value::number(7), "General"},
        {1, 1, Value::number(3.3333333), "General"},   {1, 2, Value::number(0.5), "0%"},
        {2, 0, Value::text("hello"), "General"},
    };
    for (const Case& c : cases) {
        const CellEntry* entry = entry_at(clip, c.row, c.col);
        ASSERT_NE(entry, nullptr) << c.row << "," << c.col;
        EXPECT_EQ(cell_entry_value(*entry), c.value) << c.row << "," << c.col;
        EXPECT_EQ(*style_table_get(workbook.styles, entry->style).number_format, c.format) << c.row << "," << c.col;
    }
    EXPECT_EQ(clip.col_sizes, (std::vector<std::uint32_t>{100, 200, 300}));
    EXPECT_EQ(clip.rows, 3u);
    EXPECT_EQ(clip.cols, 3u);
}

TEST(PastedTable, EmptyCellsAndStyles) {
    Workbook workbook = dot_workbook();
    CellStyle filled = cell_style_default();
    filled.fill_color = 0xFFFF00;
    CellStyle bold = cell_style_default();
    bold.bold = true;
    const std::vector<TableCellIn> cells = {
        cell(0, 0, ""),         cell(0, 1, "", std::nullopt, filled), cell(1, 0, "a", std::nullopt, bold),
        cell(1, 1, "b", std::nullopt, bold), cell(2, 0, "c", std::nullopt, bold),
    };
    const ClipCells clip = clip_cells_from_table(workbook, 3, 2, cells, {});
    EXPECT_EQ(entry_at(clip, 0, 0), nullptr);
    const CellEntry* fill_only = entry_at(clip, 0, 1);
    ASSERT_NE(fill_only, nullptr);
    EXPECT_TRUE(std::holds_alternative<NoContent>(fill_only->content));
    EXPECT_EQ(style_table_get(workbook.styles, fill_only->style).fill_color, 0xFFFF00u);
    ASSERT_EQ(clip.styles.size(), 2u);  // the fill and the bold style, each once
    EXPECT_LT(clip.styles[0].first, clip.styles[1].first);
    EXPECT_TRUE(clip.styles[1].second.bold);
    EXPECT_EQ(clip.entries.size(), 4u);
}

TEST(PastedTable, ATableOfNoSizeIsOneCell) {
    Workbook workbook = dot_workbook();
    const ClipCells clip = clip_cells_from_table(workbook, 0, 0, {}, {});
    EXPECT_EQ(clip.rows, 1u);
    EXPECT_EQ(clip.cols, 1u);
    EXPECT_TRUE(clip.entries.empty());
    EXPECT_TRUE(clip.styles.empty());
}

}  // namespace
}  // namespace zorv::sheet
