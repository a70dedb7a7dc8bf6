// Rich-text runs: splitting, normalising, carrying runs across edits, and
// reading a cell's runs only while they fit its text.
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/column/cell_rich_runs.h"
#include "sheet/column/column.h"
#include "sheet/style/rich_text.h"

namespace zorv::sheet {
namespace {

RichRun plain(uint64_t len) { RichRun run; run.len = len; return run; }
RichRun bold(uint64_t len, bool on = true) { RichRun run; run.bold = on; run.len = len; return run; }

std::vector<uint64_t> lengths(const RichRuns& runs) {
    std::vector<uint64_t> out;
    for (const RichRun& run : runs) out.push_back(run.len);
    return out;
}

TEST(RichText, SplitAt) {
    EXPECT_EQ(lengths(rich_runs_split_at({}, 10, 3, 7)), (std::vector<uint64_t>{3, 4, 3}));
    const RichRuns runs = {plain(4), bold(6)};
    struct Case { uint64_t a, b; std::vector<uint64_t> expected; };
    const Case cases[] = {
        {4, 4, {4, 6}}, {0, 10, {4, 6}}, {12, 99, {4, 6}}, {2, 6, {2, 2, 2, 4}}, {6, 2, {2, 2, 2, 4}},
    };
    for (const Case& c : cases) {
        const RichRuns split = rich_runs_split_at(runs, 10, c.a, c.b);
        EXPECT_EQ(lengths(split), c.expected) << c.a << "," << c.b;
    }
    const RichRuns split = rich_runs_split_at(runs, 10, 6, 6);
    EXPECT_EQ(split[1].bold, std::optional<bool>(true));
    EXPECT_EQ(split[2].bold, std::optional<bool>(true));
}

TEST(RichText, Merge) {
    auto merged = rich_runs_merge({bold(3), bold(0), bold(4), plain(2)});
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(lengths(*merged), (std::vector<uint64_t>{7, 2}));
    EXPECT_FALSE(rich_runs_merge({plain(5)}).has_value());
    EXPECT_FALSE(rich_runs_merge({plain(2), plain(3)}).has_value());
    auto off = rich_runs_merge({bold(5, false)});
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->size(), 1u);

    RichRun nan_a = plain(1), nan_b = plain(1);
    nan_a.size = std::nanf("");
    nan_b.size = std::nanf("");
    auto nan_merged = rich_runs_merge({nan_a, nan_b});
    ASSERT_TRUE(nan_merged.has_value());
    EXPECT_EQ(nan_merged->size(), 2u);
}

TEST(RichText, RemapAcrossEdits) {
    const RichRuns runs = {plain(6), bold(5)};  // "Hello world", "world" bold
    struct Case { const char* new_text; std::vector<uint64_t> expected; };
    const Case cases[] = {
        {"Hello big world", {10, 5}},
        {"Hello worldly", {6, 7}},
        {"Hello wor", {6, 3}},
        {"Say: Hello world", {11, 5}},
        {"Hello world", {6, 5}},
        {"Hello", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        auto remapped = rich_runs_remap(runs, "Hello world", c.new_text);
        if (c.expected.empty()) {
            EXPECT_FALSE(remapped.has_value()) << c.new_text;
            continue;
        }
        ASSERT_TRUE(remapped.has_value()) << c.new_text;
        EXPECT_EQ(lengths(*remapped), c.expected) << c.new_text;
        EXPECT_TRUE(rich_runs_fit_text(*remapped, c.new_text));
    }
    auto worldly = rich_runs_remap(runs, "Hello world", "Hello worldly");
    EXPECT_EQ((*worldly)[1].bold, std::optional<bool>(true));
    EXPECT_FALSE(rich_runs_remap({}, "a", "b").has_value());
}

TEST(RichText, RemapKeepsWholeCharacters) {
    // "aé" + bold "ü": é = C3 A9, ü = C3 BC. Changing é to è (C3 A8) shares the
    // lead byte, so the prefix must step back to the character start.
    const std::string old_text = "a\xC3\xA9\xC3\xBC";
    const std::string new_text = "a\xC3\xA8\xC3\xBC";
    const RichRuns runs = {plain(3), bold(2)};
    auto remapped = rich_runs_remap(runs, old_text, new_text);
    ASSERT_TRUE(remapped.has_value());
    EXPECT_EQ(lengths(*remapped), (std::vector<uint64_t>{3, 2}));
    EXPECT_TRUE(rich_runs_fit_text(*remapped, new_text));
}

TEST(RichText, CellRunsOnlyWhenTheyFit) {
    auto with_runs = [](CellContent content, RichRuns runs) {
        CellEntry entry(std::move(content));
        CellExtra extra;
        extra.rich_runs = std::make_shared<const RichRuns>(std::move(runs));
        cell_entry_set_extra(entry, std::move(extra));
        return entry;
    };
    EXPECT_NE(cell_rich_runs(with_runs(Value::text("abcde"), {plain(2), bold(3)})), nullptr);
    EXPECT_EQ(cell_rich_runs(with_runs(Value::text("abcde"), {plain(2), bold(4)})), nullptr);
    EXPECT_EQ(cell_rich_runs(with_runs(Value::number(5), {bold(1)})), nullptr);
    EXPECT_EQ(cell_rich_runs(with_runs(Value::text("\xC3\xA9"), {bold(1), plain(1)})), nullptr);
    EXPECT_EQ(cell_rich_runs(CellEntry(Value::text("x"))), nullptr);
}

}  // namespace
}  // namespace zorv::sheet
