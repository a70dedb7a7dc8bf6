// Small cell-store services: display texts of a referenced range with its
// limits, form-control references, row snapshots, list items, plan holidays
// and data-model results as text.
#include <gtest/gtest.h>

#include "sheet/access/cell_store_services.h"
#include "sheet/column/sheet.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;
using testing::put;

TEST(CellStoreServices, DisplayTextsOfARange) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "50%");
    EXPECT_EQ(range_display_texts(workbook, 0, "A1:B2"), (std::vector<std::string>{"50%", "", "", ""}));
    EXPECT_EQ(range_display_texts(workbook, 0, "A1:A5000").size(), 1000u);
    EXPECT_EQ(range_display_texts(workbook, 0, "A1:ZZ1").size(), 100u);
    EXPECT_TRUE(range_display_texts(workbook, 0, "Nowhere!A1").empty());
    EXPECT_TRUE(range_display_texts(workbook, 0, "not a range").empty());
    // A default sheet beyond the last one reads as empty cells.
    EXPECT_EQ(range_display_texts(workbook, 7, "A1"), (std::vector<std::string>{""}));
}

TEST(CellStoreServices, FormControlReferences) {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("It's"));
    struct Case {
        const char* text;
        std::optional<FormRef> ref;
    };
    const Case cases[] = {
        {"==$A$1:$B$3", FormRef{0, CellRange{0, 0, 2, 1}}},
        {"'It''s'!C3", FormRef{1, CellRange{2, 2, 2, 2}}},
        {"it's!B2:A1", FormRef{1, CellRange{0, 0, 1, 1}}},
        {"Other!A1", std::nullopt},
        {"A:A", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(form_ref_resolve(workbook, 0, c.text), c.ref) << c.text;
}

TEST(CellStoreServices, SnapshotsCopyStoredCells) {
    Workbook workbook = dot_workbook();
    put(workbook, "B4", "=1+1");
    RowSnapshot snapshot;
    snapshot_cell(workbook.sheets[0], 3, 1, snapshot);
    snapshot_cell(workbook.sheets[0], 3, 2, snapshot);
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].first, 1u);
    ASSERT_TRUE(snapshot[0].second);
    EXPECT_TRUE(content_is_formula(snapshot[0].second->content));
    EXPECT_EQ(snapshot[1].first, 2u);
    EXPECT_FALSE(snapshot[1].second);
    // The copy stays when the sheet's cell is overwritten.
    put(workbook, "B4", "9");
    EXPECT_TRUE(content_is_formula(snapshot[0].second->content));
}

TEST(CellStoreServices, ListItems) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a, b;;c\nd", {"a", "b", "c", "d"}},
        {"", {}},
        {" ; ,\n", {}},
        {"one item", {"one item"}},
        {"x,\r\ny", {"x", "y"}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(split_list_items(text), items) << text;
}

TEST(CellStoreServices, HolidaysAreAddedOnceAndSorted) {
    std::vector<Holiday> holidays = {{"New Year", 10, 10, 0}, {"Summer", 200, 220, 1}};
    calendar_add_holidays(holidays, {{"Same days", 10, 10, 0},
                                     {"Spring", 100, 101, 0},
                                     {"Spring again", 100, 101, 0},
                                     {"Early", 5, 5, 0},
                                     {"Spring late", 100, 105, 0}});
    std::vector<std::string> names;
    for (const Holiday& h : holidays) names.push_back(h.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Early", "New Year", "Spring", "Spring late", "Summer"}));
}

TEST(CellStoreServices, ModelResultsAsText) {
    EXPECT_EQ(model_value_text(ModelValue(2.5), true), "2,5");
    EXPECT_EQ(model_value_text(ModelValue(2.5), false), "2.5");
    EXPECT_EQ(model_value_text(ModelValue(std::string("East")), true), "East");
    EXPECT_EQ(model_value_text(ModelValue(true), false), "TRUE");
    EXPECT_EQ(model_value_text(ModelValue(ModelError{"#DIV/0!"}), false), "#DIV/0!");
    const ModelEval model = [](std::string_view expression) {
        return expression == "SUM(Sales[Amount])" ? ModelValue(1234.5) : ModelValue(ModelError{"#NAME?"});
    };
    EXPECT_EQ(model_expr_text(model, "SUM(Sales[Amount])", true), "1234,5");
    EXPECT_EQ(model_expr_text(model, "Nothing", false), "#NAME?");
}

}  // namespace
}  // namespace zorv::sheet
