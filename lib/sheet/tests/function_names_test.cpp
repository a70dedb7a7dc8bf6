// Function-name table: ids, canonical names, other names and the lookup that
// ignores case and one "_xlfn." prefix.
#include "sheet/formula/function_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zorv::sheet {
namespace {

TEST(FunctionNames, LookupByAnyAcceptedName) {
    struct Case {
        const char* name;
        FunctionId expected;
    };
    const Case cases[] = {
        {"SUM", 0}, {"sum", 0}, {"Suma", 0}, {"_xlfn.SUM", 0}, {"_XLFN.suma", 0},
        {"_XLFN.", kNoFunction}, {"SORT", 312}, {"_xlws.SORT", kNoFunction},
        {"_xlfn._xlfn.SUM", kNoFunction},
        {"año", 86}, {"AÑO", 86}, {"frac.año", 297}, {"FRAC.AñO", 297},
        {"STDEV.S", 9}, {"STDEV.P", 176}, {"NORMDIST", 213}, {"NORM.DIST", 209},
        {"BINOMDIST", 236}, {"COVARIANCE.P", 193}, {"COVARIANCE.S", 194},
        {"ORG.LIBREOFFICE.FORECAST.ETS.ADD", 199}, {"FORECAST.ETS.ADD", 199},
        {"TRUE", 19}, {"VERDADERO", 19}, {"FALSE", 20}, {"falso", 20},
        {" SUM", kNoFunction}, {"SUM ", kNoFunction}, {"SUM.", kNoFunction}, {"", kNoFunction},
        {"TO_PURE_NUMBER", 502}, {"ISO.CEILING", 151},
    };
    for (const Case& c : cases) EXPECT_EQ(function_id_from_name(c.name), c.expected) << c.name;
}

TEST(FunctionNames, CanonicalNamesAndAliases) {
    EXPECT_EQ(function_name(0), "SUM");
    EXPECT_EQ(function_name(9), "STDEV");
    EXPECT_EQ(function_name(502), "TO_PURE_NUMBER");
    EXPECT_EQ(function_variant_name(482), "GAdd");
    auto aliases = function_aliases(9);
    ASSERT_EQ(aliases.size(), 3u);
    EXPECT_EQ(aliases[0], "DESVEST");
    EXPECT_EQ(aliases[1], "STDEV.S");
    EXPECT_EQ(aliases[2], "DESVEST.M");
    EXPECT_TRUE(function_aliases(2).empty());
    EXPECT_TRUE(function_aliases(502).empty());
}

// Every accepted name is unique and leads back to its own id.
TEST(FunctionNames, TableIsConsistent) {
    std::set<std::string> seen;
    int with_aliases = 0;
    std::size_t alias_count = 0;
    for (int id = 0; id < kFunctionCount; ++id) {
        auto fid = static_cast<FunctionId>(id);
        EXPECT_EQ(function_id_from_name(function_name(fid)), fid) << function_name(fid);
        EXPECT_TRUE(seen.insert(std::string(function_name(fid))).second);
        auto aliases = function_aliases(fid);
        if (!aliases.empty()) ++with_aliases;
        alias_count += aliases.size();
        for (auto alias : aliases) {
            EXPECT_EQ(function_id_from_name(alias), fid) << alias;
            EXPECT_TRUE(seen.insert(std::string(alias)).second) << alias;
        }
    }
    EXPECT_EQ(with_aliases, 401);
    EXPECT_EQ(alias_count, 465u);
}

}  // namespace
}  // namespace zorv::sheet
