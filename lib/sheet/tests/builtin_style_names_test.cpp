// Built-in cell style names and the recognition of style names from files.
#include "sheet/style/builtin_style_names.h"

#include <gtest/gtest.h>

namespace zorv::sheet {
namespace {

TEST(BuiltinStyleNames, NumbersGiveTheirNames) {
    struct Case {
        uint16_t id;
        const char* name;  // null: no fixed name
    };
    const Case cases[] = {
        {0, "Normal"},         {1, nullptr},          {2, nullptr},   {3, "Comma"},
        {7, "Currency [0]"},   {16, "Heading 1"},     {19, "Heading 4"}, {26, "Good"},
        {28, "Neutral"},       {29, "Accent1"},       {30, "20% - Accent1"}, {33, "Accent2"},
        {52, "60% - Accent6"}, {53, "Explanatory Text"}, {54, nullptr}, {65535, nullptr},
    };
    for (const Case& c : cases) {
        const auto name = builtin_style_name(c.id);
        if (c.name) {
            ASSERT_TRUE(name) << c.id;
            EXPECT_EQ(*name, c.name);
        } else {
            EXPECT_FALSE(name) << c.id;
        }
    }
}

TEST(BuiltinStyleNames, NamesFromFilesResolve) {
    struct Case {
        const char* name;
        std::optional<uint16_t> id;
        StyleNameRef expected;
    };
    const Case cases[] = {
        {"normal", std::nullopt, {"Normal", true, 0}},
        {"  Good  ", std::nullopt, {"Good", true, 26}},
        {"Excel Built-in Neutral", std::nullopt, {"Neutral", true, 28}},
        {"excel built-in Neutral", std::nullopt, {"excel built-in Neutral", false, 0}},
        {"explanatory text", std::nullopt, {"Explanatory Text", true, 53}},
        {"Anything", 3, {"Comma", true, 3}},
        {"heading 2", 1, {"Heading 2", true, 17}},
        {"My Style ", std::nullopt, {"My Style ", false, 0}},
        {"20% - accent3", std::nullopt, {"20% - Accent3", true, 38}},
        {"", std::nullopt, {"", false, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_style_from_name(c.name, c.id), c.expected) << c.name;
}

}  // namespace
}  // namespace zorv::sheet
