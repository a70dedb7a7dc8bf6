// The table of settings keys as a whole: every written key reads back to the
// value it was written from, the written text keeps its exact form, unknown
// keys are ignored, and each reading rule's fallbacks hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings/settings.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

// A record in which every written key holds something other than its default.
Settings filled_settings() {
    Settings s;
    s.lang = "de";
    s.theme = Theme::Dark;
    s.classic_interface = true;
    s.phone_ui = false;
    s.toolbar = false;
    s.formula_bar = false;
    s.status_stats = 5;
    s.spell_lang = "de-CH";
    s.spell_auto = false;
    s.user_name = "Ana Lucía";
    s.autosave_minutes = 3;
    s.vba_explicit = true;
    s.vba_font_size = 14.5f;
    s.vba_window = true;
    s.vba_colors = "keyword=#0000FF;comment=#008000";
    s.lock_files = false;
    s.speech_voice = "en-GB";
    s.speech_rate = 1.25f;
    s.mini_toolbar = false;
    s.developer_tab = true;
    s.dark_canvas = true;
    s.contrast = true;
    s.sharp_text = true;
    s.vruler = false;
    s.draft_vruler = true;
    s.scroll_speed = 2.5f;
    s.default_asked = true;
    s.window_maximized = true;
    s.window_size = std::pair{1280.0f, 800.0f};
    s.mcp = true;
    s.automation_api = true;
    s.protected_view = false;
    s.tui_menu_bar = false;
    s.gpu_high = true;
    s.system_frame = true;
    s.renderer = "software";
    s.macros_enabled = true;
    s.trusted_location = {fs::path("/srv/trusted"), fs::path("/home/u/macros")};
    s.macro_file_grant = {std::string(64, 'a'), std::string(64, '0')};
    s.trusted_publisher = {"CN=Corp", "CN=Other"};
    s.macro_editor_off = true;
    s.addin = {fs::path("/opt/addin.xlam")};
    s.sign_cert = "/home/u/cert.pem";
    s.tsa_url = "https://tsa.example";
    s.sign_level = "XAdES-T";
    s.sign_source = "pkcs11";
    s.sign_key = "/home/u/key.pem";
    s.pkcs11_module = "/usr/lib/pkcs11.so";
    s.recent_colors = {0xFF0000, 0x00FF00, 0x0000FF};
    s.recent_symbols = {0xA9, 0x2192, 0x1F600};
    s.recent_font = {"DejaVu Sans", "Liberation Serif"};
    s.custom_list = {{"Mon", "Tue", "Wed"}, {"Q1", "Q2"}};
    s.qat = {CommandRef{true, "Home", "Font", "Bold", "b", true}, CommandRef{false, "Data", "Sort", "", "", false}};
    s.keybind = {KeyBinding{CommandRef{false, "Home", "Clip", "Paste", "v", false}, "Ctrl+Shift+V"}};
    s.recent = {fs::path("/home/u/a.xlsx"), fs::path("/home/u/b.odt")};
    s.macros_signed_only = true;
    s.templates_folder = "/home/u/templates";
    s.building_blocks_folder = "/home/u/blocks";
    s.library_folder = "/home/u/library";
    s.only_shared_templates = true;
    s.save_sheet_format = "ods";
    s.save_doc_format = "odt";
    s.dictionaries_folder = "/home/u/dicts";
    s.get_data_off = true;
    s.proxy = "http://proxy:3128";
    s.font_substitutes = "Arial=Liberation Sans";
    s.proxy_bypass = "localhost;*.corp";
    s.sign_in_sites = "https://login.example";
    s.support_email = "help@example.org";
    s.cert_roots = "/etc/ssl/roots.pem";
    return s;
}

// The written form of every key, in order; other programs and older versions
// read this file, so it must not drift.
TEST(SettingsTable, WrittenTextKeepsItsForm) {
    const std::string expected =
        "lang=de\n"
        "theme=dark\n"
        "interface=classic\n"
        "phone_ui=0\n"
        "toolbar=0\n"
        "formula_bar=0\n"
        "status_stats=5\n"
        "spell_lang=de-CH\n"
        "spell_auto=0\n"
        "user_name=Ana Lucía\n"
        "autosave_minutes=3\n"
        "vba_explicit=1\n"
        "vba_font_size=14.5\n"
        "vba_window=1\n"
        "vba_colors=keyword=#0000FF;comment=#008000\n"
        "lock_files=0\n"
        "speech_voice=en-GB\n"
        "speech_rate=1.25\n"
        "mini_toolbar=0\n"
        "developer_tab=1\n"
        "dark_canvas=1\n"
        "contrast=1\n"
        "sharp_text=1\n"
        "vruler=0\n"
        "draft_vruler=1\n"
        "scroll_speed=2.5\n"
        "default_asked=1\n"
        "window_maximized=1\n"
        "window_size=1280x800\n"
        "mcp=1\n"
        "automation_api=1\n"
        "protected_view=0\n"
        "tui_menu_bar=0\n"
        "gpu=high\n"
        "system_frame=1\n"
        "renderer=software\n"
        "macros_enabled=1\n"
        "trusted_location=/srv/trusted\n"
        "trusted_location=/home/u/macros\n"
        "macro_file_grant=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
        "macro_file_grant=0000000000000000000000000000000000000000000000000000000000000000\n"
        "trusted_publisher=CN=Corp\n"
        "trusted_publisher=CN=Other\n"
        "macro_editor_off=1\n"
        "addin=/opt/addin.xlam\n"
        "sign_cert=/home/u/cert.pem\n"
        "tsa_url=https://tsa.example\n"
        "sign_level=XAdES-T\n"
        "sign_source=pkcs11\n"
        "sign_key=/home/u/key.pem\n"
        "pkcs11_module=/usr/lib/pkcs11.so\n"
        "recent_colors=FF0000,00FF00,0000FF\n"
        "recent_symbols=00A9,2192,1F600\n"
        "recent_font=DejaVu Sans\n"
        "recent_font=Liberation Serif\n"
        "custom_list=Mon\tTue\tWed\n"
        "custom_list=Q1\tQ2\n"
        "qat=doc\tHome\tFont\tBold\tb\t1\n"
        "qat=sheet\tData\tSort\t\t\t0\n"
        "keybind=sheet\tHome\tClip\tPaste\tv\t0\tCtrl+Shift+V\n"
        "recent=/home/u/a.xlsx\n"
        "recent=/home/u/b.odt\n"
        "macros_signed_only=1\n"
        "templates_folder=/home/u/templates\n"
        "building_blocks_folder=/home/u/blocks\n"
        "library_folder=/home/u/library\n"
        "only_shared_templates=1\n"
        "save_sheet_format=ods\n"
        "save_doc_format=odt\n"
        "dictionaries_folder=/home/u/dicts\n"
        "get_data_off=1\n"
        "proxy=http://proxy:3128\n"
        "font_substitutes=Arial=Liberation Sans\n"
        "proxy_bypass=localhost;*.corp\n"
        "sign_in_sites=https://login.example\n"
        "support_email=help@example.org\n"
        "cert_roots=/etc/ssl/roots.pem\n";
    EXPECT_EQ(settings_text(filled_settings()), expected);
}

TEST(SettingsTable, EveryWrittenKeyReadsBackEqual) {
    const Settings filled = filled_settings();
    const std::string text = settings_text(filled);
    const Settings back = settings_from_text(text);
    EXPECT_EQ(settings_text(back), text);
    EXPECT_TRUE(back == filled);
    // Each written line on its own moves its key away from the default.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::string key = line.substr(0, line.find('='));
        if (key == "lang" && line == "lang=") continue;
        EXPECT_FALSE(settings_from_text(line) == Settings{}) << line;
    }
}

TEST(SettingsTable, UnknownKeysAreIgnoredAndNotWritten) {
    const std::string text = settings_text(filled_settings());
    const Settings with_unknown = settings_from_text("colour=red\n" + text + "Lang=xx\nlang_=yy\n");
    EXPECT_TRUE(with_unknown == settings_from_text(text));
    EXPECT_EQ(settings_text(with_unknown).find("colour"), std::string::npos);
}

TEST(SettingsTable, KeysThatAreOnlyRead) {
    const Settings s = settings_from_text(
        "link_security=PROMPT\nshare_check= Strict \nrequired_property=a; ;b\nbrand_font=F\n"
        "forbidden_term=x;y\nbrand_color=#123456,#1234567;##abcdef\nmacros=signed\n");
    EXPECT_EQ(s.link_security, "prompt");
    EXPECT_EQ(s.share_check, "strict");
    EXPECT_EQ(s.required_property, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.brand_font, (std::vector<std::string>{"F"}));
    EXPECT_EQ(s.forbidden_term, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(s.brand_color, (std::vector<std::uint32_t>{0x123456, 0xABCDEF}));
    EXPECT_TRUE(s.macros_enabled);
    EXPECT_TRUE(s.macros_signed_only);
    const std::string text = settings_text(s);
    for (const char* key : {"link_security=", "share_check=", "required_property=", "brand_font=", "forbidden_term=",
                            "brand_color=", "macros="})
        EXPECT_EQ(text.find(std::string("\n") + key), std::string::npos) << key;
}

}  // namespace
}  // namespace zorv::app
