// References into other workbooks by link number: reading the number of a
// sheet text, the tests and collectors the link commands walk formulas with,
// and renumbering after a link is removed.
#include "sheet/formula/link_refs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sheet/formula/printer.h"
#include "sheet/workbook/dependencies.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::parse_or_fail;

TEST(LinkRefs, LinkIndexOfSheetName) {
    struct Case {
        const char* sheet;
        std::optional<std::uint64_t> index;
    };
    const Case cases[] = {
        {"[1]Sheet1", 0},
        {"'[12]Data", 11},
        {"''[3]X", 2},
        {"[+2]S", 1},
        {"[18446744073709551615]S", 18446744073709551614ULL},
        {"[18446744073709551616]S", std::nullopt},  // past 64 bits
        {"[0]Sheet1", std::nullopt},
        {"[]S", std::nullopt},
        {"[x]S", std::nullopt},
        {"[+]S", std::nullopt},
        {"[-1]S", std::nullopt},
        {"Sheet1", std::nullopt},
        {"[1Sheet", std::nullopt},
        {"", std::nullopt},
        {"[Book.xlsx]Sheet1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(link_index_of_sheet_name(c.sheet), c.index) << c.sheet;
}

bool refers(std::string_view formula, std::uint64_t link) {
    bool flag = false;
    const FormulaExpr expr = parse_or_fail(formula);
    expr_visit_refs(expr, [&](const FormulaExpr& node) { ref_refers_to_link(node, link, flag); });
    expr_visit_names(expr, [&](std::string_view name) { name_refers_to_link(name, link, flag); });
    return flag;
}

TEST(LinkRefs, FormulasReferringToALink) {
    EXPECT_TRUE(refers("=[1]Sheet1!A1+1", 0));
    EXPECT_FALSE(refers("=[1]Sheet1!A1+1", 1));
    EXPECT_TRUE(refers("=SUM([2]Data!A1:B5)", 1));
    EXPECT_TRUE(refers("=[3]S!A1#", 2));
    EXPECT_FALSE(refers("=Sheet1!A1+A2", 0));
    // A name defined in the linked workbook.
    EXPECT_TRUE(refers("=[1]!Rate*2", 0));
    EXPECT_FALSE(refers("=[1]!Rate*2", 1));
    EXPECT_FALSE(refers("=Rate*2", 0));
}

TEST(LinkRefs, NamesUsingListedNames) {
    const std::vector<std::string> listed{"tax", "rate"};
    struct Case {
        const char* name;
        bool uses;
    };
    const Case cases[] = {
        {"Rate", true}, {"RATE", true}, {"Sheet1!rate", true}, {"'My Sheet'!RATE", true},
        {"rates", false}, {"Sheet1!rates", false}, {"TAX", true},
    };
    for (const Case& c : cases) {
        bool flag = false;
        name_uses_listed(c.name, listed, flag);
        EXPECT_EQ(flag, c.uses) << c.name;
    }
    bool flag = true;  // an answer already given stays
    name_uses_listed("other", listed, flag);
    EXPECT_TRUE(flag);
}

std::vector<std::string> collected(std::string_view formula, std::uint64_t link, bool include_plain) {
    std::vector<LinkRef> refs;
    expr_visit_refs(parse_or_fail(formula),
                    [&](const FormulaExpr& node) { collect_link_refs(node, link, include_plain, refs); });
    std::vector<std::string> out;
    for (const LinkRef& ref : refs) out.push_back(ref.sheet + "|" + formula_plain_text(ref.ref));
    return out;
}

TEST(LinkRefs, CollectsTheReferencesOfOneLink) {
    using List = std::vector<std::string>;
    const char* formula = "=[1]Sheet1!A1+[2]Sheet1!B1+C1+Other!D1:D4";
    EXPECT_EQ(collected(formula, 0, false), (List{"Sheet1|[1]Sheet1!A1"}));
    EXPECT_EQ(collected(formula, 0, true), (List{"Sheet1|[1]Sheet1!A1", "|C1", "Other|Other!D1:D4"}));
    EXPECT_EQ(collected(formula, 1, false), (List{"Sheet1|[2]Sheet1!B1"}));
    EXPECT_EQ(collected("='[1]My Sheet'!A1:B2", 0, false), (List{"My Sheet|'[1]My Sheet'!A1:B2"}));
}

TEST(LinkRefs, RenumberAfterALinkIsRemoved) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"[3]Sales", "[2]Sales"},
        {"'[2]My Sheet", "'[1]My Sheet"},
        {"[1]Old", "[1]Old"},
        {"Sheet1", "Sheet1"},
        {"[x]S", "[x]S"},
    };
    for (const Case& c : cases) {
        SharedText sheet = make_shared_text(c.before);
        renumber_link_index(sheet, 0);
        EXPECT_EQ(*sheet, c.after) << c.before;
    }
    SharedText none;
    renumber_link_index(none, 0);
    EXPECT_EQ(none, nullptr);

    FormulaExpr expr = parse_or_fail("=[1]S!A1+[3]S!B1:B2+[2]T!C1#+D1");
    EXPECT_TRUE(expr_renumber_link_index(expr, 1));
    EXPECT_EQ(formula_plain_text(expr), "[1]S!A1+[2]S!B1:B2+[2]T!C1#+D1");
    EXPECT_FALSE(expr_renumber_link_index(expr, 5));
}

}  // namespace
}  // namespace zorv::sheet
