// Policy loading: validation by kind, precedence of sources, lists, folder
// expansion, the policy-file line format and the order of the Linux sources.
#include "app/policy/policy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/policy/policy_sources.h"
#include "app/tests/support/scoped_env.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

const std::string kHklm = "HKLM\\Software\\Policies\\Zorvalen";
const std::string kHkcu = "HKCU\\Software\\Policies\\Zorvalen";

TEST(PolicyTable, ThirtyFourPoliciesInOrder) {
    auto table = policy_table();
    ASSERT_EQ(table.size(), 34u);
    EXPECT_EQ(table[0].name, "MacroSecurity");
    EXPECT_EQ(table[0].setting, "macros");
    EXPECT_EQ(table[26].name, "AllowAIAssistants");
    EXPECT_EQ(table[26].setting, "mcp");
    EXPECT_EQ(table[33].name, "ForbiddenTerms");
}

TEST(PolicyLoad, FirstSourceWinsAndRejectsAreListed) {
    Policies p = policies_from_entries({
        {"MacroSecurity", "ask", kHklm},
        {"MacroSecurity", "disabled", kHkcu},
        {"LockFiles", "maybe", kHklm},
        {"LockFiles", "off", kHkcu},
        {"Colour", "red", "/etc/zorvalen/policy"},
        {" lockfiles ", " Yes ", "/etc/zorvalen/policy"},
    });
    ASSERT_NE(find_policy(p, "MacroSecurity"), nullptr);
    EXPECT_EQ(find_policy(p, "MacroSecurity")->values, (std::vector<std::string>{"ask"}));
    EXPECT_EQ(find_policy(p, "MacroSecurity")->source, kHklm);
    EXPECT_EQ(find_policy(p, "LockFiles")->values, (std::vector<std::string>{"0"}));
    EXPECT_EQ(find_policy(p, "lockfiles"), nullptr);  // lookups are exact
    EXPECT_EQ(p.ignored, (std::vector<std::string>{kHklm + ": LockFiles = maybe", "/etc/zorvalen/policy: Colour"}));
}

TEST(PolicyLoad, ValuesByKind) {
    struct Case {
        const char* name;
        const char* value;
        const char* normalized;  // nullptr: rejected
    };
    const Case cases[] = {
        {"AutosaveMinutes", "120", "120"}, {"AutosaveMinutes", "+05", "5"},   {"AutosaveMinutes", "121", nullptr},
        {"AutosaveMinutes", "-1", nullptr}, {"AutosaveMinutes", "+", nullptr}, {"AutosaveMinutes", "5 min", nullptr},
        {"AutosaveMinutes", "", nullptr},  {"AutosaveMinutes", "99999999999", nullptr},
        {"SignatureLevel", "LTA", "lta"},  {"MacroSecurity", "Signed", "signed"}, {"MacroSecurity", "maybe", nullptr},
        {"LockFiles", "TRUE", "1"},        {"LockFiles", "no", "0"},           {"LockFiles", "", nullptr},
        {"Proxy", "", ""},                 {"Renderer", "GPU", "gpu"},         {"TemplatesFolder", "  ", nullptr},
    };
    for (const Case& c : cases) {
        Policies p = policies_from_entries({{c.name, c.value, "file"}});
        const PolicyValue* value = find_policy(p, c.name);
        if (c.normalized == nullptr) {
            EXPECT_EQ(value, nullptr) << c.name << "=" << c.value;
            EXPECT_EQ(p.ignored.size(), 1u);
        } else {
            ASSERT_NE(value, nullptr) << c.name << "=" << c.value;
            EXPECT_EQ(value->values, (std::vector<std::string>{c.normalized})) << c.name << "=" << c.value;
        }
    }
}

TEST(PolicyLoad, ListsComeWholeFromTheFirstSource) {
    Policies p = policies_from_entries({
        {"BrandColors", "#112233", kHkcu},
        {"BrandColors", "", kHkcu},
        {"BrandColors", "#445566", "file"},
        {"BrandColors", "#778899", kHkcu},
        {"TrustedLocations", "", "file"},
    });
    EXPECT_EQ(find_policy(p, "BrandColors")->values, (std::vector<std::string>{"#112233", "#778899"}));
    ASSERT_NE(find_policy(p, "TrustedLocations"), nullptr);
    EXPECT_TRUE(find_policy(p, "TrustedLocations")->values.empty());
    EXPECT_TRUE(p.ignored.empty());
}

TEST(PolicyLoad, FolderExpansion) {
    test_support::ScopedEnv kept[] = {
        {"ZORV_TEST_HOME", "/home/x"}, {"ZORV_TEST_UNSET", std::nullopt}, {"ZORV_TEST_REF", std::nullopt}};
    struct Case {
        const char* value;
        const char* expanded;
    };
    const Case cases[] = {
        {"%ZORV_TEST_HOME%/Templates", "/home/x/Templates"},
        {"${ZORV_TEST_HOME}/t", "/home/x/t"},
        {"$ZORV_TEST_HOME/t", "/home/x/t"},
        {"%ZORV_TEST_UNSET%/t", "%ZORV_TEST_UNSET%/t"},
        {"100%", "100%"},
        {"a$", "a$"},
        {"${ZORV_TEST_HOME", "${ZORV_TEST_HOME"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_policy_folder(c.value), c.expanded) << c.value;
    // An inserted value is not scanned again.
    ::setenv("ZORV_TEST_REF", "%ZORV_TEST_HOME%", 1);
    EXPECT_EQ(expand_policy_folder("%ZORV_TEST_REF%"), "%ZORV_TEST_HOME%");
}

TEST(PolicySources, LineFormat) {
    auto entries = parse_policy_lines(
        "\xEF\xBB\xBFLockFiles = 1\r\n"
        "   ; comment\n"
        "# MacroSecurity = ask\n"
        "MacroSecurity=ask=1\r\n"
        "no equals\n"
        "Proxy =\n",
        "/p");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "\xEF\xBB\xBFLockFiles");
    EXPECT_EQ(entries[1].name, "MacroSecurity");
    EXPECT_EQ(entries[1].value, "ask=1");
    EXPECT_EQ(entries[2].value, "");
    EXPECT_EQ(entries[2].source, "/p");
    Policies p = policies_from_entries(entries);
    EXPECT_EQ(find_policy(p, "LockFiles"), nullptr);  // the byte-order mark spoils the name
}

TEST(PolicySources, SystemFileThenConfFilesThenEnvironmentFile) {
    test_support::TempDir temp("zorv-policy");
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "policy.d");
    std::ofstream(dir / "policy") << "MacroSecurity = signed\n";
    std::ofstream(dir / "policy.d" / "b.conf") << "BrandFonts = B\n";
    std::ofstream(dir / "policy.d" / "a.conf") << "BrandFonts = A\n";
    std::ofstream(dir / "policy.d" / "c.txt") << "LockFiles = 0\n";
    std::ofstream(dir / "env.conf") << "MacroSecurity = disabled\nAutosaveMinutes = 3\n";
    std::ofstream(dir / "bad.conf") << "LockFiles = 0\n\xFF";
    std::vector<PolicyEntry> entries;
    {
        test_support::ScopedEnv policy_file("ZORVALEN_POLICY", (dir / "env.conf").string());
        entries = collect_policy_entries_from(dir / "policy", dir / "policy.d");
    }
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].value, "A");
    EXPECT_EQ(entries[2].value, "B");
    Policies p = policies_from_entries(entries);
    EXPECT_EQ(find_policy(p, "MacroSecurity")->values[0], "signed");
    EXPECT_EQ(find_policy(p, "MacroSecurity")->source, (dir / "policy").string());
    EXPECT_EQ(find_policy(p, "BrandFonts")->values, (std::vector<std::string>{"A"}));  // the first file names it
    EXPECT_EQ(find_policy(p, "AutosaveMinutes")->values[0], "3");
    EXPECT_TRUE(read_policy_file(dir / "bad.conf").empty());
    EXPECT_TRUE(read_policy_file(dir / "missing").empty());
}

TEST(PolicySources, NoRegistryOnThisSystem) {
    EXPECT_TRUE(read_registry_policies("HKLM").empty());
}

}  // namespace
}  // namespace zorv::app
