// Language texts, the language table, lookups with fallback, placeholders and
// the choice of the current language.
#include "i18n/translations.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zorv::i18n {
namespace {

class CurrentLanguage : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(set_language("en")); }
};

TEST(ParseTranslations, FormatRules) {
    auto map = parse_translations(
        "# comment\r\n"
        "   # indented comment = not a key\r\n"
        "plain = Hello  \r\n"
        "two.lines = first\\nsecond\n"
        "domain = DOMAIN\\user\n"
        "eq = a=b\n"
        "no equals sign\n"
        "empty =\n"
        "dup = one\n"
        "dup = two\n"
        " = empty key\n");
    EXPECT_EQ(map.at("plain"), "Hello");
    EXPECT_EQ(map.at("two.lines"), "first\nsecond");
    EXPECT_EQ(map.at("domain"), "DOMAIN\\user");
    EXPECT_EQ(map.at("eq"), "a=b");
    EXPECT_EQ(map.at("empty"), "");
    EXPECT_EQ(map.at("dup"), "two");
    EXPECT_EQ(map.at(""), "empty key");
    EXPECT_EQ(map.count("# indented comment"), 0u);
    EXPECT_EQ(map.size(), 7u);
}

TEST(LanguageTable, TenLanguagesInOrderWithTheirNames) {
    auto table = language_table();
    ASSERT_EQ(table.size(), 10u);
    const char* codes[] = {"en", "de", "es", "fr", "it", "ja", "ko", "pt", "zh", "zh-Hant"};
    const char* names[] = {"English", "Deutsch", "Español", "Français", "Italiano",
                           "日本語",  "한국어",  "Português", "简体中文", "繁體中文"};
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(table[i].code, codes[i]);
        EXPECT_EQ(table[i].display_name, names[i]);
    }
}

TEST_F(CurrentLanguage, LookupFallsBackToEnglishThenToTheKey) {
    ASSERT_TRUE(set_language("de"));
    EXPECT_EQ(tr("options.lang_system"), "Systemsprache");
    EXPECT_EQ(tr("policy.LockFiles"), "Lock files");  // only English has it
    EXPECT_EQ(tr("no.such.key"), "no.such.key");
    EXPECT_FALSE(tr_opt("no.such.key").has_value());
    EXPECT_EQ(language_lookup(language_table()[1], "policy.LockFiles"), std::nullopt);
    EXPECT_EQ(language_lookup(language_table()[0], "policy.LockFiles"), "Lock files");
}

TEST(TrWith, PlaceholdersInOrder) {
    EXPECT_EQ(fill_placeholders("{n} of {total}", {{"n", "3"}}), "3 of {total}");
    EXPECT_EQ(fill_placeholders("{n} {n}", {{"n", "1"}, {"zzz", "x"}}), "1 1");
    // A value holding a later placeholder is replaced again by the later argument.
    EXPECT_EQ(fill_placeholders("{n} of {x}", {{"n", "{total}"}, {"total", "9"}}), "9 of {x}");
    EXPECT_EQ(tr_with("no.such.{n}", {{"n", "7"}}), "no.such.7");
}

TEST_F(CurrentLanguage, SetLanguageAcceptsCodesAndLocaleNames) {
    struct Case {
        const char* given;
        bool found;
        const char* current;
    };
    const Case cases[] = {
        {"  DE ", true, "de"},        {"pt_BR.UTF-8", true, "pt"},  {"zh_TW", true, "zh-Hant"},
        {"zh-HK", true, "zh-Hant"},   {"zh_MO", true, "zh-Hant"},   {"zh-Hant", true, "zh-Hant"},
        {"zh_CN", true, "zh"},        {"zh-Hans", true, "zh"},      {"zh", true, "zh"},
        {"zh-Hans-TW", true, "zh-Hant"}, {"de_DE@euro", true, "de"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(set_language("en"));
        EXPECT_EQ(set_language(c.given), c.found) << c.given;
        EXPECT_EQ(current_language(), c.current) << c.given;
    }
    for (const char* unknown : {"C", "POSIX", "", "xx_YY"}) {
        ASSERT_TRUE(set_language("fr"));
        EXPECT_FALSE(set_language(unknown)) << unknown;
        EXPECT_EQ(current_language(), "fr");
    }
}

TEST(Normalize, CjkVariant) {
    EXPECT_EQ(cjk_variant("ja_JP.UTF-8"), "jp");
    EXPECT_EQ(cjk_variant("zh_TW"), "tc");
    EXPECT_EQ(cjk_variant("zh"), "sc");
    EXPECT_EQ(cjk_variant("ko"), "kr");
    EXPECT_EQ(cjk_variant("de"), std::nullopt);
    EXPECT_EQ(normalize_language_code("C"), "c");
    EXPECT_EQ(normalize_language_code(".UTF-8"), std::nullopt);
}

TEST_F(CurrentLanguage, EnvironmentSkipsEmptyValues) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(language_from_env(), "it_IT.UTF-8");
    apply_env_language();
    EXPECT_EQ(current_language(), "it");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    EXPECT_EQ(language_from_env(), std::nullopt);
}

TEST(TrimUnicode, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(trim_unicode("\xC2\xA0\xE3\x80\x80 key\t\xE2\x80\xA8"), "key");
    EXPECT_EQ(trim_unicode("\xEF\xBB\xBFkey"), "\xEF\xBB\xBFkey");  // a byte-order mark is no white space
    EXPECT_EQ(trim_unicode("   "), "");
}

}  // namespace
}  // namespace zorv::i18n
