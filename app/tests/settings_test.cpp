// settings.txt reading rules, the written form, policies over the user's file,
// and the process-wide values derived from the settings.
#include "app/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/settings/interface_state.h"
#include "app/settings/process_settings.h"
#include "app/tests/support/scoped_env.h"
#include "io/tests/support/temp_dir.h"
#include "i18n/translations.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

TEST(SettingsRead, EmptyTextGivesTheDefaults) {
    Settings read = settings_from_text("");
    EXPECT_EQ(settings_text(read), settings_text(Settings{}));
    EXPECT_EQ(read.theme, Theme::System);
    EXPECT_TRUE(read.vruler);
    EXPECT_EQ(read.status_stats, 7);
    EXPECT_EQ(read.autosave_minutes, 10u);
    EXPECT_FALSE(read.window_size.has_value());
}

TEST(SettingsRead, ValuesFallBackAsTheirKeysSay) {
    struct Case {
        const char* text;
        std::string (*field)(const Settings&);
        const char* expected;
    };
    auto theme = [](const Settings& s) { return std::to_string(static_cast<int>(s.theme)); };
    auto flags = [](const Settings& s) {
        return std::string(s.vruler ? "v" : "-") + (s.toolbar ? "t" : "-");
    };
    auto numbers = [](const Settings& s) {
        return std::to_string(s.vba_font_size) + " " + std::to_string(s.scroll_speed) + " " +
               std::to_string(s.speech_rate) + " " + std::to_string(s.autosave_minutes) + " " +
               std::to_string(s.status_stats);
    };
    auto size = [](const Settings& s) {
        return s.window_size ? std::to_string(s.window_size->first) + "x" + std::to_string(s.window_size->second)
                             : std::string("none");
    };
    const Case cases[] = {
        {"theme=Dark", theme, "2"},
        {"theme=  dark  ", theme, "1"},
        {"theme=light", theme, "0"},
        {"vruler=yes\ntoolbar=no", flags, "-t"},
        {"toolbar=0", flags, "v-"},
        {"vba_font_size=40\nscroll_speed=9\nspeech_rate=0.1\nautosave_minutes=-5\nstatus_stats=300", numbers,
         "13.000000 5.000000 0.500000 10 7"},
        {"vba_font_size=7.5\nscroll_speed=inf\nstatus_stats=+12\nautosave_minutes=+15", numbers,
         "13.000000 1.000000 1.000000 15 12"},
        {"window_size=1280 x 800", size, "1280.000000x800.000000"},
        {"window_size=1280", size, "none"},
        {"window_size=1280x800\nwindow_size=bad", size, "none"},
        {"\xEF\xBB\xBFtheme=dark", theme, "2"},  // a byte-order mark spoils the first key
        {"=dark\ntheme\nThemes=dark\nTHEME=dark", theme, "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.field(settings_from_text(c.text)), c.expected) << c.text;
}

TEST(SettingsRead, Lists) {
    Settings s = settings_from_text(
        "recent_colors=ff0000, zz ,00ff00\n"
        "recent_symbols=a9,2192,1F600,D800,110000,xyz\n"
        "brand_color=#ff0000; ##00ff00,123\n"
        "recent= spaced.xlsx\n"
        "recent=\n"
        "custom_list=a\t b \t\tc\n"
        "custom_list=\t \n"
        "qat=doc\tHome\tFont\tBold\tb\t1\n"
        "qat=doc\tHome\tFont\tBold\tb\n"
        "keybind=doc\tHome\tFont\tBold\tb\t1\tCtrl+B\n"
        "required_property=Owner; ;Client\n");
    EXPECT_EQ(s.recent_colors, (std::vector<std::uint32_t>{0xFF0000, 0x00FF00}));
    EXPECT_EQ(s.recent_symbols, (std::vector<char32_t>{0xA9, 0x2192, 0x1F600}));
    EXPECT_EQ(s.brand_color, (std::vector<std::uint32_t>{0xFF0000, 0x00FF00}));
    ASSERT_EQ(s.recent.size(), 2u);
    EXPECT_EQ(s.recent[0], fs::path(" spaced.xlsx"));
    EXPECT_EQ(s.recent[1], fs::path());
    EXPECT_EQ(s.custom_list, (std::vector<std::vector<std::string>>{{"a", "b", "c"}}));
    ASSERT_EQ(s.qat.size(), 1u);
    EXPECT_TRUE(s.qat[0].doc);
    ASSERT_EQ(s.keybind.size(), 1u);
    EXPECT_TRUE(s.keybind[0].command.doc);
    EXPECT_EQ(s.keybind[0].keys, "Ctrl+B");
    EXPECT_EQ(s.required_property, (std::vector<std::string>{"Owner", "Client"}));
}

TEST(SettingsRead, MacroFileGrants) {
    std::string grant(64, 'a');
    std::string text = "macro_file_grant=" + std::string(63, 'b') + "\n";
    text += "macro_file_grant=" + std::string(64, 'C') + "\n";
    for (int i = 0; i < 510; ++i) text += "macro_file_grant=" + grant + "\n";
    Settings s = settings_from_text(text);
    ASSERT_EQ(s.macro_file_grant.size(), 500u);
    EXPECT_EQ(s.macro_file_grant[0], std::string(64, 'c'));
}

TEST(SettingsWrite, WrittenFormsReadBack) {
    Settings s;
    s.recent_colors = {0xFF0000, 0x00FF00};
    s.recent_symbols = {0xA9, 0x2192, 0x1F600};
    s.window_size = std::pair{1279.6f, 800.2f};
    s.speech_rate = 1.5f;
    s.recent = {fs::path("a\nb.xlsx"), fs::path("/home/u/ok.xlsx")};
    s.user_name = "two\nlines";
    s.custom_list = {{"x\ty", "z"}};
    s.qat = {CommandRef{false, "Home", "Font", "Bold", "b", true}};
    std::string text = settings_text(s);
    EXPECT_NE(text.find("recent_colors=FF0000,00FF00\n"), std::string::npos);
    EXPECT_NE(text.find("recent_symbols=00A9,2192,1F600\n"), std::string::npos);
    EXPECT_NE(text.find("window_size=1280x800\n"), std::string::npos);
    EXPECT_NE(text.find("speech_rate=1.5\n"), std::string::npos);
    EXPECT_NE(text.find("vba_font_size=13\n"), std::string::npos);
    EXPECT_NE(text.find("user_name=two lines\n"), std::string::npos);
    EXPECT_NE(text.find("custom_list=x y\tz\n"), std::string::npos);
    EXPECT_NE(text.find("qat=sheet\tHome\tFont\tBold\tb\t1\n"), std::string::npos);
    EXPECT_EQ(text.find("a\nb.xlsx"), std::string::npos);
    EXPECT_EQ(text.find("renderer="), std::string::npos);
    EXPECT_EQ(text.find("macro_editor_off"), std::string::npos);
    EXPECT_TRUE(text.starts_with("lang=\ntheme=system\ninterface=toolstrip\n"));

    Settings back = settings_from_text(text);
    EXPECT_EQ(settings_text(back), text);
    EXPECT_EQ(back.recent, (std::vector<fs::path>{fs::path("/home/u/ok.xlsx")}));
}

TEST(SettingsPolicies, PolicyReplacesListsAndOverridesScalars) {
    Settings s = settings_from_text("trusted_location=/mine\nlock_files=1\nbrand_font=Mine");
    PolicySettingPairs pairs = {{"trusted_location", {}}, {"lock_files", {"0"}}, {"brand_font", {"Corp A", "Corp B"}}};
    apply_policy_settings(s, pairs);
    EXPECT_TRUE(s.trusted_location.empty());
    EXPECT_FALSE(s.lock_files);
    EXPECT_EQ(s.brand_font, (std::vector<std::string>{"Corp A", "Corp B"}));
}

TEST(SettingsPolicies, WriterKeepsTheUsersLineUnderAPolicy) {
    Settings s;
    s.lock_files = false;  // the policy's value, which must not reach the file
    PolicySettingPairs pairs = {{"lock_files", {"0"}}, {"macros", {"signed"}}};
    std::string existing = "lock_files=1\r\nmacros_enabled=0\nother=1\n";
    std::string text = settings_text_under_policies(s, pairs, existing);
    EXPECT_TRUE(text.ends_with("lock_files=1\nmacros_enabled=0\n")) << text;
    EXPECT_EQ(text.find("lock_files=0"), std::string::npos);
    EXPECT_EQ(text.find("macros_signed_only="), std::string::npos);
    EXPECT_FALSE(line_kept_under_policies(pairs, " lock_files =x"));
    EXPECT_TRUE(line_kept_under_policies(pairs, "macros=ask"));
    EXPECT_TRUE(line_kept_under_policies(pairs, "no equals sign"));
}

class SettingsFile : public ::testing::Test {
protected:
    test_support::TempDir temp_{"zorv-settings"};
    const fs::path& dir_ = temp_.path();
    test_support::ScopedEnv portable_{"ZORVALEN_PORTABLE", "0"};
    test_support::ScopedEnv app_data_{"APPDATA", dir_.string()};
};

TEST_F(SettingsFile, WriteThenLoad) {
    EXPECT_EQ(settings_text(settings_txt_io()), settings_text(Settings{}));  // no file: defaults
    Settings s;
    s.lang = "de";
    s.recent = {fs::path("/tmp/a.xlsx")};
    ASSERT_TRUE(write_settings(s).ok());
    ASSERT_TRUE(fs::exists(dir_ / "zorvalen" / "settings.txt"));
    EXPECT_EQ(settings_txt_io().lang, "de");
    ASSERT_TRUE(save_tui_menu_bar(false).ok());
    Settings again = settings_txt_io();
    EXPECT_FALSE(again.tui_menu_bar);
    EXPECT_EQ(again.recent, s.recent);
}

TEST_F(SettingsFile, WriteThatCannotHappenIsAnError) {
    std::ofstream(dir_ / "zorvalen") << "a file where the data folder belongs";
    Settings s;
    s.lang = "de";
    const Status written = write_settings(s);
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.message().find("cannot be created"), std::string::npos) << written.message();
    EXPECT_FALSE(save_tui_menu_bar(false).ok());
}

TEST_F(SettingsFile, NonUtf8FileGivesDefaults) {
    fs::create_directories(dir_ / "zorvalen");
    std::ofstream(dir_ / "zorvalen" / "settings.txt") << "lang=de\n\xFF\xFE";
    EXPECT_EQ(settings_txt_io().lang, "");
}

TEST(ProxySettings, ProxyTextForms) {
    EXPECT_EQ(proxy_url_from_text(" proxy:8080 "), "http://proxy:8080");
    EXPECT_EQ(proxy_url_from_text("socks5://p:1"), "socks5://p:1");
    EXPECT_EQ(proxy_url_from_text("http=h:1;HTTPS=s:2"), "http://s:2");
    EXPECT_EQ(proxy_url_from_text("ftp=f:1"), std::nullopt);
    EXPECT_EQ(proxy_url_from_text("https="), std::nullopt);
    EXPECT_EQ(proxy_url_from_text("  "), std::nullopt);
}

std::optional<std::string> test_env(const char* name) {
    std::string n = name;
    if (n == "https_proxy") return std::string("  ");
    if (n == "HTTP_PROXY") return std::string("envproxy:3128");
    if (n == "NO_PROXY") return std::string("a.example, b.example");
    return std::nullopt;
}

TEST(ProxySettings, SourcesInOrder) {
    using Values = std::vector<std::pair<std::string, std::vector<std::string>>>;
    Settings s;
    s.proxy = "DIRECT";
    s.proxy_bypass = "extra";
    Values registry = {{"proxyenable", {"1"}}, {"ProxyServer", {"reg:80"}}, {"ProxyOverride", {"<local>;intra"}}};
    ProxyConfig direct = proxy_config_for(s, registry, test_env);
    EXPECT_EQ(direct.proxy, std::nullopt);
    EXPECT_EQ(direct.bypass, (std::vector<std::string>{"extra"}));

    s.proxy = "";
    ProxyConfig from_registry = proxy_config_for(s, registry, test_env);
    EXPECT_EQ(from_registry.proxy, "http://reg:80");
    EXPECT_EQ(from_registry.bypass, (std::vector<std::string>{"intra", "extra"}));

    registry[0].second = {"0"};
    ProxyConfig from_env = proxy_config_for(s, registry, test_env);
    EXPECT_EQ(from_env.proxy, "http://envproxy:3128");
    EXPECT_EQ(from_env.bypass, (std::vector<std::string>{"a.example", "b.example", "extra"}));
}

TEST(ProcessSettings, DetectProxySetsTheSlots) {
    Settings s = settings_from_text(
        "link_security= Block \nfont_substitutes=Arial = Liberation Sans;bad;=x\nbrand_color=#102030\n"
        "templates_folder=  /srv/templates \ncert_roots=/first\n");
    detect_proxy(s);
    EXPECT_EQ(link_security_mode(), LinkSecurity::Block);
    EXPECT_EQ(font_substitutes(), (std::vector<std::pair<std::string, std::string>>{{"arial", "liberation sans"}}));
    ASSERT_TRUE(brand_rules().has_value());
    EXPECT_TRUE(brand_rules()->fonts.empty());
    EXPECT_EQ(shared_templates_folder(), fs::path("/srv/templates"));
    EXPECT_TRUE(proxy_config().has_value());
    s.cert_roots = "/second";
    s.brand_color.clear();
    s.link_security = "ask";
    detect_proxy(s);
    EXPECT_EQ(trusted_roots_folder(), fs::path("/first"));
    EXPECT_FALSE(brand_rules().has_value());
    EXPECT_EQ(link_security_mode(), LinkSecurity::Ask);
}

TEST(InterfaceState, DictionaryForLanguage) {
    std::vector<std::string> installed = {"en_GB", "en_US", "de_DE"};
    EXPECT_EQ(dictionary_for_language("de_AT", installed), "de_DE");
    EXPECT_EQ(dictionary_for_language("de", installed), "de_DE");
    EXPECT_EQ(dictionary_for_language("en", installed), "en_GB");
    EXPECT_EQ(dictionary_for_language("EN_us", installed), "en_US");
    EXPECT_EQ(dictionary_for_language("en-US.UTF-8", installed), "en_US");
    EXPECT_EQ(dictionary_for_language("fr", installed), std::nullopt);
    EXPECT_EQ(dictionary_for_language(".UTF-8", installed), std::nullopt);
}

TEST(InterfaceState, PlanFieldNamesFollowTheLanguage) {
    std::string built_for;
    refresh_plan_field_names(built_for);
    EXPECT_EQ(built_for, "en");
    std::vector<std::string> names = plan_field_names();
    ASSERT_EQ(names.size(), kPlanFieldCount);
    EXPECT_EQ(names[2], "Task");
    EXPECT_EQ(names[41], "Cost/Use");
    set_custom_lists({{"a", "b"}});
    EXPECT_EQ(custom_lists().size(), 1u);
    set_custom_lists({});
    EXPECT_TRUE(custom_lists().empty());
}

}  // namespace
}  // namespace zorv::app
