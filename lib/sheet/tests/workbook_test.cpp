// The workbook record: a new workbook's defaults, number conventions from the
// environment, the record helpers, cell and date helpers.
#include "sheet/workbook/workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "sheet/workbook/cell_helpers.h"

namespace zorv::sheet {
namespace {

// Sets or unsets the three locale variables for one test and restores them.
class LocaleEnv {
public:
    LocaleEnv() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~LocaleEnv() {
        for (size_t i = 0; i < 3; ++i) set(kNames[i], saved_[i]);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST(WorkbookNew, Defaults) {
    const Workbook workbook = workbook_new();
    ASSERT_EQ(workbook.styles.styles.size(), 1u);
    EXPECT_EQ(*workbook.styles.styles[0].number_format, "General");
    EXPECT_TRUE(workbook.sheets.empty());
    EXPECT_DOUBLE_EQ(workbook.calc_options.max_change, 0.001);
    EXPECT_EQ(workbook.calc_options.max_iterations, 100u);
    EXPECT_EQ(workbook.calc_options.manual, 0);
    EXPECT_FALSE(workbook.read_only || workbook.enforce_protection || workbook.modified);
    ASSERT_NE(named_style_find(workbook.named_styles, "normal"), nullptr);
    EXPECT_EQ(named_style_find(workbook.named_styles, "NORMAL "), nullptr);
    EXPECT_EQ(workbook.theme.name, "Office");

    const Workbook with_sheet = workbook_new_default();
    ASSERT_EQ(with_sheet.sheets.size(), 1u);
    EXPECT_EQ(with_sheet.sheets[0].name, "Sheet1");
}

TEST(WorkbookNew, NumberConventionsFromTheEnvironment) {
    LocaleEnv env;
    LocaleEnv::set("LC_ALL", std::nullopt);
    LocaleEnv::set("LC_NUMERIC", std::nullopt);
    LocaleEnv::set("LANG", "fr_FR.UTF-8");
    Workbook workbook = workbook_new();
    EXPECT_EQ(workbook.number_locale.decimal_separator, ',');
    EXPECT_EQ(workbook.number_locale.list_separator, ';');

    LocaleEnv::set("LC_ALL", "C");
    LocaleEnv::set("LANG", "de_DE");
    EXPECT_EQ(workbook_new().number_locale.decimal_separator, '.');

    LocaleEnv::set("LC_ALL", "");
    LocaleEnv::set("LC_NUMERIC", "es_ES");
    EXPECT_EQ(workbook_new().number_locale.decimal_separator, ',');
}

TEST(CellWithStyle, KeepsContentAndExtras) {
    EXPECT_FALSE(cell_with_style(nullptr, 0).has_value());
    const auto styled = cell_with_style(nullptr, 5);
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->style, 5u);
    EXPECT_EQ(content_kind(styled->content), CellContentKind::None);

    CellEntry noted(NoContent{}, 3);
    CellExtra extra;
    extra.note = CellNote{"hello", "me", "", {}, false, false, false};
    cell_entry_set_extra(noted, extra);
    const auto kept = cell_with_style(&noted, 0);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->extra);
    EXPECT_EQ(kept->extra->note->text, "hello");
    EXPECT_EQ(kept->style, 0u);
}

TEST(CustomViewDelete, RemovesAndMarksModified) {
    Workbook workbook = workbook_new();
    workbook.custom_views = {CustomView{"A"}, CustomView{"B"}};
    ASSERT_TRUE(custom_view_delete(workbook, 0).ok());
    ASSERT_EQ(workbook.custom_views.size(), 1u);
    EXPECT_EQ(workbook.custom_views[0].name, "B");
    EXPECT_TRUE(workbook.modified);
    EXPECT_FALSE(custom_view_delete(workbook, 5).ok());
}

TEST(ExternalLinkFind, ByNumberNameOrFileName) {
    const std::vector<ExternalLink> links = {{"C:\\data\\Book2.xlsx", {}}, {"Other.xlsx", {}}};
    EXPECT_EQ(external_link_find(links, "2"), 1u);
    EXPECT_EQ(external_link_find(links, "+1"), 0u);
    EXPECT_EQ(external_link_find(links, "3"), std::nullopt);
    EXPECT_EQ(external_link_find(links, "0"), std::nullopt);
    EXPECT_EQ(external_link_find(links, "book2.XLSX"), 0u);
    EXPECT_EQ(external_link_find(links, "other.xlsx"), 1u);
    EXPECT_EQ(external_link_find(links, "99999999999999999999999"), std::nullopt);
}

TEST(CellWithContent, DropsContentBoundExtrasOnlyOnChange) {
    CellEntry entry(Value::number(1), 0);
    CellExtra extra;
    extra.note = CellNote{"n", "", "", {}, false, false, false};
    extra.array_extent = ArrayExtent{2, 2};
    cell_entry_set_extra(entry, extra);

    const auto same = cell_with_content(&entry, Value::number(1));
    ASSERT_TRUE(same && same->extra);
    EXPECT_TRUE(same->extra->array_extent.has_value());
    const auto changed = cell_with_content(&entry, Value::number(2));
    ASSERT_TRUE(changed && changed->extra);
    EXPECT_FALSE(changed->extra->array_extent.has_value());
    EXPECT_TRUE(changed->extra->note.has_value());

    const CellEntry plain(Value::number(1), 0);
    EXPECT_FALSE(cell_with_content(&plain, NoContent{}).has_value());
    const CellEntry styled(Value::number(1), 5);
    const auto emptied = cell_with_content(&styled, NoContent{});
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->style, 5u);
    EXPECT_FALSE(cell_with_content(nullptr, NoContent{}).has_value());
}

TEST(DateSerials, AnchorsAndRollOver) {
    struct Case {
        int64_t y, m, d;
        double serial;
    };
    const Case cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2},    {1900, 3, 1, 61},
        {2000, 1, 1, 36526}, {2024, 2, 29, 45351}, {2024, 13, 1, 45658}, {2024, 3, 0, 45351},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(date_to_serial(c.y, c.m, c.d), c.serial);
    }
    EXPECT_EQ(serial_to_date(45351.75), (CalendarDate{2024, 2, 29}));
    EXPECT_EQ(serial_to_date(-0.5), (CalendarDate{1899, 12, 29}));
    EXPECT_EQ(serial_to_date(std::nan("")), (CalendarDate{1899, 12, 30}));
    EXPECT_EQ(serial_to_date(60), (CalendarDate{1900, 2, 28}));
    // Extreme inputs saturate instead of overflowing.
    EXPECT_GT(serial_to_date(std::numeric_limits<double>::infinity()).year, 1'000'000);
    EXPECT_TRUE(std::isfinite(date_to_serial(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                                             std::numeric_limits<int64_t>::max())));
}

TEST(FormControlKind, WholeNamesIgnoringCase) {
    EXPECT_EQ(form_control_kind("CheckBox"), FormControlKind::CheckBox);
    EXPECT_EQ(form_control_kind("CHECKBOX"), FormControlKind::CheckBox);
    EXPECT_EQ(form_control_kind("gbox"), FormControlKind::GroupBox);
    EXPECT_EQ(form_control_kind("Check"), std::nullopt);
    EXPECT_EQ(form_control_kind("edit"), std::nullopt);
}

}  // namespace
}  // namespace zorv::sheet
