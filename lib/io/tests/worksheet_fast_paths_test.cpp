// The short cuts of worksheet reading: formulas of a column that differ only in
// their reference rows take a moved copy of the last tree, which must equal a
// parse of their own text; rows pieces are cut after the first row or cell end
// past the piece threshold, and the sheetData end is found however it arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/xlsx/read/parallel_read.h"
#include "io/xlsx/read/worksheet_cells.h"
#include "io/xlsx/read/worksheet_split.h"
#include "sheet/formula/parser.h"

namespace zorv::io {
namespace {

TEST(FormulaRowsMoved, TextsThatAreMovedCopies) {
    struct Case {
        const char* base;
        const char* text;
        std::int64_t rows;
        bool moved;
    };
    const Case cases[] = {
        {"A1*2+B1", "A2*2+B2", 1, true},
        {"A1*2+B1", "A10*2+B10", 9, true},
        {"A10*2+B10", "A9*2+B9", -1, true},
        {"SUM(A1:A9)/xfd1", "SUM(A2:A10)/xfd2", 1, true},
        {"'My Sheet'!A1+Data!B1", "'My Sheet'!A2+Data!B2", 1, true},
        {"\"A1\"&A1", "\"A1\"&A2", 1, true},
        {"$A1+1.5", "$A2+1.5", 1, true},
        {"A1*2+B1", "A2*2+B1", 1, false},      // one reference did not move
        {"A1*2+B1", "A2*3+B2", 1, false},      // a number changed
        {"\"A1\"&A1", "\"A2\"&A2", 1, false},  // text literals are never moved
        {"A$1+A1", "A$1+A2", 1, false},        // absolute rows: always parsed
        {"Sheet1!A1", "Sheet1!A2", 1, false},
        {"LOG10(A1)", "LOG10(A2)", 1, false},
        {"LOG10 (A1)", "LOG10 (A2)", 1, false},
        {"SUM(1:3)", "SUM(2:4)", 1, false},
        {"A1+A1048576", "A2+A1048577", 1, false},
        {"XFE1", "XFE2", 1, false},
        {"Table1[Col]+A1", "Table1[Col]+A2", 1, false},
        {"1E5+A1", "1E5+A2", 1, false},
        {"A1", "A2 ", 1, false},
        {"A1 ", "A2", 1, false},
        {"\"open", "\"open", 0, false},
        {"\xC3\xA9+A1", "\xC3\xA9+A2", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formula_text_is_moved_rows(c.base, c.text, c.rows), c.moved) << c.base << " -> " << c.text;
}

// Every formula cell of a column read through the short cut equals its own parse.
TEST(FormulaRowsMoved, ReadCellsEqualTheirOwnParse) {
    // Runs of 20 rows share a shape, so most cells take the short cut; the
    // shapes include ones the short cut must leave to the parser.
    auto text_at = [](std::uint32_t shape, std::uint32_t r) {
        const std::string n = std::to_string(r), up = std::to_string(r > 1 ? r - 1 : 1);
        switch (shape % 6) {
            case 0: return "A" + n + "*2+B" + n;
            case 1: return "SUM(A" + up + ":A" + n + ")-$C" + n;
            case 2: return "IF(A" + n + ">0,\"A" + n + "\",B" + up + ")";
            case 3: return "SUM(A$1:A" + n + ")";
            case 4: return std::string("1+2");
            default: return "Data!A" + n + "&'My Sheet'!B" + n;
        }
    };
    std::string rows;
    std::vector<std::string> texts;
    for (std::uint32_t r = 1; r <= 300; ++r) {
        const std::string text = text_at(r / 20, r);
        texts.push_back(text);
        std::string escaped;
        for (char c : text) escaped += c == '"' ? "&quot;" : c == '&' ? "&amp;" : c == '>' ? "&gt;" : std::string(1, c);
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"D" + std::to_string(r) + "\"><f>" + escaped +
                "</f><v>1</v></c></row>";
    }
    const std::string part = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    sheet::Sheet sheet = sheet::sheet_new("S");
    const XlsxStyleMap styles;
    WorksheetContext context;
    context.style_map = &styles;
    ASSERT_FALSE(read_worksheet_text(part, sheet, 1, context).is_error);
    for (std::uint32_t r = 1; r <= 300; ++r) {
        const sheet::CellEntry* entry = sheet::sheet_get_cell(sheet, r - 1, 3);
        ASSERT_NE(entry, nullptr) << r;
        const auto* formula = sheet::content_formula(entry->content);
        ASSERT_NE(formula, nullptr) << r;
        auto parsed = sheet::formula_from_text(texts[r - 1], '.');
        ASSERT_TRUE(sheet::parse_ok(parsed)) << texts[r - 1];
        EXPECT_EQ(*formula->formula->expr, sheet::parsed_expr(parsed)) << "row " << r << ": " << texts[r - 1];
    }
}

struct Split {
    std::vector<WorksheetPieceOut> pieces;
    std::string frame;
};

Split split_in_slices(const std::string& text, std::size_t step) {
    Split out;
    WorksheetSplitter splitter([&](WorksheetPieceOut&& piece) { out.pieces.push_back(std::move(piece)); });
    for (std::size_t at = 0; at < text.size(); at += step) {
        const std::string_view slice = std::string_view(text).substr(at, step);
        splitter.feed(std::span(reinterpret_cast<const std::uint8_t*>(slice.data()), slice.size()));
    }
    splitter.finish();
    out.frame = splitter.frame_text();
    return out;
}

TEST(WorksheetSplitterCuts, PiecesEndAfterTheFirstRowOrCellEndPastTheThreshold) {
    std::string rows;
    std::uint32_t r = 1;
    while (rows.size() < 2 * kPieceThresholdBytes + 1000) {
        const std::string n = std::to_string(r++);
        rows += "<x:row r=\"" + n + "\"><x:c r=\"A" + n + "\"><x:v>" + n + "</x:v></x:c><x:c r=\"B" + n +
                "\" t=\"str\"><x:v>sheetData</x:v></x:c></x:row>";
    }
    const std::string head = "<x:worksheet><x:sheetData>";
    const std::string tail = "</x:sheetData><x:mergeCells/></x:worksheet>";
    const std::string text = head + rows + tail;
    for (const std::size_t step : {std::size_t{1'048'576}, std::size_t{65'537}, std::size_t{7'777'777}}) {
        const Split split = split_in_slices(text, step);
        ASSERT_EQ(split.pieces.size(), 5u) << step;
        EXPECT_FALSE(split.pieces.front().is_rows);
        EXPECT_EQ(split.pieces.front().text, head);
        std::string joined;
        for (std::size_t i = 1; i + 1 < split.pieces.size(); ++i) {
            const std::string& piece = split.pieces[i].text;
            EXPECT_TRUE(split.pieces[i].is_rows);
            joined += piece;
            if (i + 2 < split.pieces.size()) {
                // Past the threshold, and no row or cell end before this one's end is.
                EXPECT_GT(piece.size(), kPieceThresholdBytes);
                EXPECT_TRUE(piece.ends_with("</x:c>") || piece.ends_with("</x:row>")) << i;
                const std::string_view before = std::string_view(piece).substr(0, piece.rfind("</"));
                const std::size_t cell_end = before.rfind("</x:c>"), row_end = before.rfind("</x:row>");
                const std::size_t earlier = cell_end != std::string_view::npos && cell_end > row_end
                                                ? cell_end + 5 : row_end + 7;
                EXPECT_LT(earlier, kPieceThresholdBytes) << i;
            }
        }
        EXPECT_EQ(joined, rows);
        EXPECT_FALSE(split.pieces.back().is_rows);
        EXPECT_EQ(split.frame, head + tail);
    }
}

TEST(WorksheetSplitterCuts, SheetDataEndFoundWithOrWithoutPrefix) {
    for (const std::string prefix : {"", "x:", "long.prefix:"}) {
        const std::string text = "<" + prefix + "worksheet><" + prefix + "sheetData><" + prefix + "row r=\"1\"/></" +
                                 prefix + "sheetData  ><" + prefix + "sheetDataX/></" + prefix + "worksheet>";
        const Split whole = split_in_slices(text, text.size());
        ASSERT_EQ(whole.pieces.size(), 3u) << prefix;
        EXPECT_EQ(whole.pieces[1].text, "<" + prefix + "row r=\"1\"/>");
        for (std::size_t step : {1u, 3u}) {
            const Split sliced = split_in_slices(text, step);
            ASSERT_EQ(sliced.pieces.size(), 3u) << prefix << step;
            EXPECT_EQ(sliced.pieces[1].text, whole.pieces[1].text);
            EXPECT_EQ(sliced.frame, whole.frame);
        }
    }
}

}  // namespace
}  // namespace zorv::io
