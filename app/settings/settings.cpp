// Reading and writing `settings.txt`. Every key has one reading rule (a bad
// value falls back to the default, never fails the load) and one written
// form; keys fixed by a policy keep the user's own line instead of the policy's.
#include "app/settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "app/data_folder.h"
#include "app/policy/policy.h"
#include "i18n/translations.h"
#include "sheet/value/ascii_text.h"
#include "io/safe_write.h"
#include "io/text/utf8.h"

namespace zorv::app {

namespace fs = std::filesystem;

namespace {

using i18n::trim_unicode;

bool on_unless_0(std::string_view value) { return trim_unicode(value) != "0"; }
bool on_only_for_1(std::string_view value) { return trim_unicode(value) == "1"; }

// Unsigned decimal with one optional leading "+", at most `max`.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > max) return std::nullopt;
    }
    return value;
}

std::optional<float> parse_float(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string copy(text);
    if (copy.find_first_of("xXpP") != std::string::npos) return std::nullopt;  // no hexadecimal floats
    char* end = nullptr;
    float value = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::uint32_t> parse_hex(std::string_view text, std::size_t max_digits) {
    if (text.empty() || text.size() > max_digits) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (!is_hex(c)) return std::nullopt;
        int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::vector<std::string_view> split_any(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    while (true) {
        std::size_t at = text.find_first_of(separators);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

// Pieces split at ";", trimmed, empty ones dropped.
void append_semicolon_list(std::vector<std::string>& list, std::string_view value) {
    for (std::string_view piece : split_any(value, ";")) {
        std::string_view trimmed = trim_unicode(piece);
        if (!trimmed.empty()) list.emplace_back(trimmed);
    }
}

std::string one_line(std::string_view text, char replacement = ' ') {
    std::string out(text);
    for (char& c : out)
        if (c == '\n') c = replacement;
    return out;
}

std::string no_tabs_or_breaks(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

std::string float_text(float value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string path_text(const fs::path& path) { return io::utf8_lossy(path.native()); }

std::optional<std::string> read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

// Lines split at LF, a CR before the LF dropped; the last line needs no LF.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

const char* theme_text(Theme theme) {
    switch (theme) {
        case Theme::Light: return "light";
        case Theme::Dark: return "dark";
        case Theme::System: return "system";
    }
    return "system";
}

bool is_policy_list_key(std::string_view key) {
    return key == "addin" || key == "brand_font" || key == "brand_color" || key == "forbidden_term" ||
           key == "trusted_location" || key == "trusted_publisher" || key == "required_property";
}

}  // namespace

std::vector<std::string> split_tab_fields(std::string_view text) {
    std::vector<std::string> fields;
    for (std::string_view piece : split_any(text, "\t")) fields.emplace_back(piece);
    return fields;
}

std::optional<CommandRef> parse_command_ref(const std::vector<std::string>& fields) {
    if (fields.size() != 6) return std::nullopt;
    return CommandRef{fields[0] == "doc", fields[1], fields[2], fields[3], fields[4], fields[5] == "1"};
}

std::vector<std::string> command_ref_parts(const CommandRef& ref) {
    return {ref.doc ? "doc" : "sheet", ref.part1, ref.part2, ref.part3, ref.part4, ref.flag ? "1" : "0"};
}

std::string join_tab_fields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '\t';
        out += no_tabs_or_breaks(fields[i]);
    }
    return out;
}

std::vector<std::string> parse_custom_list(std::string_view value) {
    std::vector<std::string> items;
    for (std::string_view piece : split_any(value, "\t")) {
        std::string_view item = trim_unicode(piece);
        if (!item.empty()) items.emplace_back(item);
    }
    return items;
}

std::optional<std::pair<float, float>> parse_window_size(std::string_view width, std::string_view height) {
    std::optional<float> w = parse_float(trim_unicode(width));
    std::optional<float> h = parse_float(trim_unicode(height));
    if (!w || !h || !std::isfinite(*w) || !std::isfinite(*h)) return std::nullopt;
    return std::pair{*w, *h};
}

void settings_keys(Settings& s, std::string_view key, std::string_view value) {
    std::string_view text = trim_unicode(value);
    if (key == "lang") s.lang = text;
    else if (key == "theme") s.theme = text == "dark" ? Theme::Dark : text == "light" ? Theme::Light : Theme::System;
    else if (key == "interface") s.classic_interface = text == "classic";
    else if (key == "phone_ui") s.phone_ui = on_unless_0(value);
    else if (key == "toolbar") s.toolbar = on_unless_0(value);
    else if (key == "formula_bar") s.formula_bar = on_unless_0(value);
    else if (key == "status_stats") s.status_stats = static_cast<std::uint8_t>(parse_unsigned(text, 255).value_or(7));
    else if (key == "spell_lang") s.spell_lang = text;
    else if (key == "spell_auto") s.spell_auto = on_unless_0(value);
    else if (key == "user_name") s.user_name = text;
    else if (key == "autosave_minutes")
        s.autosave_minutes = static_cast<std::uint32_t>(parse_unsigned(text, 0xFFFFFFFFu).value_or(10));
    else if (key == "vba_explicit") s.vba_explicit = on_only_for_1(value);
    else if (key == "vba_font_size") {
        std::optional<float> size = parse_float(text);
        s.vba_font_size = size && *size >= 8 && *size <= 32 ? *size : 13;
    } else if (key == "vba_window") s.vba_window = on_only_for_1(value);
    else if (key == "vba_colors") {
        // The first 200 characters (code points), not bytes.
        std::size_t count = 0, end = 0;
        while (end < text.size() && count < 200) {
            ++end;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            ++count;
        }
        s.vba_colors = text.substr(0, end);
    } else if (key == "lock_files") s.lock_files = on_unless_0(value);
    else if (key == "speech_voice") s.speech_voice = text;
    else if (key == "speech_rate") {
        std::optional<float> rate = parse_float(text);
        s.speech_rate = rate && !std::isnan(*rate) ? std::clamp(*rate, 0.5f, 2.0f) : 1.0f;
    } else if (key == "mini_toolbar") s.mini_toolbar = on_unless_0(value);
    else if (key == "developer_tab") s.developer_tab = on_only_for_1(value);
    else if (key == "dark_canvas") s.dark_canvas = on_only_for_1(value);
    else if (key == "contrast") s.contrast = on_only_for_1(value);
    else if (key == "sharp_text") s.sharp_text = on_only_for_1(value);
    else if (key == "vruler") s.vruler = on_only_for_1(value);
    else if (key == "draft_vruler") s.draft_vruler = on_only_for_1(value);
    else if (key == "scroll_speed") {
        std::optional<float> speed = parse_float(text);
        s.scroll_speed = speed && std::isfinite(*speed) ? std::clamp(*speed, 0.5f, 5.0f) : 1.0f;
    } else if (key == "default_asked") s.default_asked = on_only_for_1(value);
    else if (key == "window_maximized") s.window_maximized = on_only_for_1(value);
    else if (key == "window_size") {
        std::size_t x = value.find('x');
        s.window_size = x == std::string_view::npos ? std::nullopt
                                                    : parse_window_size(value.substr(0, x), value.substr(x + 1));
    } else if (key == "mcp") s.mcp = on_only_for_1(value);
    else if (key == "automation_api") s.automation_api = on_only_for_1(value);
    else if (key == "protected_view") s.protected_view = on_unless_0(value);
    else if (key == "tui_menu_bar") s.tui_menu_bar = on_unless_0(value);
    else if (key == "gpu") s.gpu_high = text == "high";
    else if (key == "system_frame") s.system_frame = on_only_for_1(value);
    else if (key == "renderer") s.renderer = text;
    else if (key == "macros_enabled") s.macros_enabled = on_only_for_1(value);
    else if (key == "trusted_location") s.trusted_location.emplace_back(std::string(value));
    else if (key == "macro_file_grant") {
        bool all_hex = text.size() == 64;
        for (char c : text) all_hex = all_hex && is_hex(c);
        if (s.macro_file_grant.size() < 500 && all_hex) s.macro_file_grant.push_back(sheet::ascii_lowered(text));
    } else if (key == "trusted_publisher") {
        if (!text.empty()) s.trusted_publisher.emplace_back(text);
    } else if (key == "macro_editor_off") s.macro_editor_off = on_only_for_1(value);
    else if (key == "addin") s.addin.emplace_back(std::string(value));
    else if (key == "sign_cert") s.sign_cert = text;
    else if (key == "tsa_url") s.tsa_url = text;
    else if (key == "sign_level") s.sign_level = text;
    else if (key == "sign_source") s.sign_source = text;
    else if (key == "sign_key") s.sign_key = text;
    else if (key == "pkcs11_module") s.pkcs11_module = text;
    else if (key == "recent_colors") {
        s.recent_colors.clear();
        for (std::string_view piece : split_any(value, ","))
            if (auto color = parse_hex(trim_unicode(piece), 8)) s.recent_colors.push_back(*color);
    } else if (key == "recent_symbols") {
        s.recent_symbols.clear();
        for (std::string_view piece : split_any(value, ",")) {
            auto code = parse_hex(trim_unicode(piece), 8);
            if (code && *code <= 0x10FFFF && (*code < 0xD800 || *code > 0xDFFF))
                s.recent_symbols.push_back(static_cast<char32_t>(*code));
        }
    } else if (key == "recent_font") s.recent_font.emplace_back(text);
    else if (key == "custom_list") {
        std::vector<std::string> items = parse_custom_list(value);
        if (!items.empty()) s.custom_list.push_back(std::move(items));
    } else if (key == "qat") {
        if (auto ref = parse_command_ref(split_tab_fields(value))) s.qat.push_back(std::move(*ref));
    } else if (key == "keybind") {
        std::vector<std::string> fields = split_tab_fields(value);
        if (fields.size() == 7) {
            std::string keys = fields.back();
            fields.pop_back();
            s.keybind.push_back({*parse_command_ref(fields), std::move(keys)});
        }
    } else if (key == "recent") s.recent.emplace_back(std::string(value));
    else if (key == "macros_signed_only") s.macros_signed_only = on_only_for_1(value);
    else if (key == "templates_folder") s.templates_folder = text;
    else if (key == "building_blocks_folder") s.building_blocks_folder = text;
    else if (key == "library_folder") s.library_folder = text;
    else if (key == "only_shared_templates") s.only_shared_templates = on_only_for_1(value);
    else if (key == "save_sheet_format") s.save_sheet_format = text;
    else if (key == "save_doc_format") s.save_doc_format = text;
    else if (key == "dictionaries_folder") s.dictionaries_folder = text;
    else if (key == "get_data_off") s.get_data_off = on_only_for_1(value);
    else if (key == "proxy") s.proxy = text;
    else if (key == "font_substitutes") s.font_substitutes = text;
    else if (key == "proxy_bypass") s.proxy_bypass = text;
    else if (key == "sign_in_sites") s.sign_in_sites = text;
    else if (key == "support_email") s.support_email = text;
    else if (key == "cert_roots") s.cert_roots = text;
    else if (key == "macros") {
        s.macros_enabled = text != "disabled";
        s.macros_signed_only = text == "signed";
    } else if (key == "link_security") s.link_security = sheet::ascii_lowered(text);
    else if (key == "share_check") s.share_check = sheet::ascii_lowered(text);
    else if (key == "required_property") append_semicolon_list(s.required_property, value);
    else if (key == "brand_font") append_semicolon_list(s.brand_font, value);
    else if (key == "forbidden_term") append_semicolon_list(s.forbidden_term, value);
    else if (key == "brand_color") {
        for (std::string_view piece : split_any(value, ";,")) {
            std::string_view color = trim_unicode(piece);
            while (!color.empty() && color.front() == '#') color.remove_prefix(1);
            if (color.size() == 6)
                if (auto rgb = parse_hex(color, 6)) s.brand_color.push_back(*rgb);
        }
    }
}

Settings settings_from_text(std::string_view text) {
    Settings settings;
    for (std::string_view line : text_lines(text)) {
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        settings_keys(settings, trim_unicode(line.substr(0, eq)), line.substr(eq + 1));
    }
    return settings;
}

const PolicySettingPairs& policy_setting_pairs() {
    static std::once_flag once;
    static PolicySettingPairs pairs;
    std::call_once(once, [] {
        for (const PolicyValue& value : policies().in_force)
            pairs.emplace_back(std::string(value.def->setting), value.values);
    });
    return pairs;
}

void apply_policy_settings(Settings& settings, const PolicySettingPairs& pairs) {
    for (const auto& [key, values] : pairs) {
        if (is_policy_list_key(key)) {
            if (key == "addin") settings.addin.clear();
            else if (key == "brand_font") settings.brand_font.clear();
            else if (key == "brand_color") settings.brand_color.clear();
            else if (key == "forbidden_term") settings.forbidden_term.clear();
            else if (key == "trusted_location") settings.trusted_location.clear();
            else if (key == "trusted_publisher") settings.trusted_publisher.clear();
            else if (key == "required_property") settings.required_property.clear();
        }
        for (const std::string& value : values) settings_keys(settings, key, value);
    }
}

void apply_policy_settings(Settings& settings) { apply_policy_settings(settings, policy_setting_pairs()); }

Settings settings_txt_io() {
    Settings settings;
    if (std::optional<fs::path> data = data_dir()) {
        std::optional<std::string> text = read_whole_file(*data / "settings.txt");
        if (text && io::utf8_valid_prefix(std::span(reinterpret_cast<const std::uint8_t*>(text->data()),
                                                    text->size())) == text->size())
            settings = settings_from_text(*text);
    }
    apply_policy_settings(settings);
    return settings;
}

std::string settings_text(const Settings& s) {
    std::string out;
    auto line = [&](std::string_view key, std::string_view value) {
        out.append(key).append("=").append(value).append("\n");
    };
    auto flag = [&](std::string_view key, bool on) { line(key, on ? "1" : "0"); };
    auto text = [&](std::string_view key, std::string_view value) { line(key, one_line(value)); };
    auto paths = [&](std::string_view key, const std::vector<fs::path>& list) {
        for (const fs::path& path : list) {
            std::string value = path_text(path);
            if (value.find('\n') == std::string::npos) line(key, value);
        }
    };
    auto texts = [&](std::string_view key, const std::vector<std::string>& list) {
        for (const std::string& value : list)
            if (value.find('\n') == std::string::npos) line(key, value);
    };

    text("lang", s.lang);
    line("theme", theme_text(s.theme));
    line("interface", s.classic_interface ? "classic" : "toolstrip");
    flag("phone_ui", s.phone_ui);
    flag("toolbar", s.toolbar);
    flag("formula_bar", s.formula_bar);
    line("status_stats", std::to_string(s.status_stats));
    text("spell_lang", s.spell_lang);
    flag("spell_auto", s.spell_auto);
    text("user_name", s.user_name);
    line("autosave_minutes", std::to_string(s.autosave_minutes));
    flag("vba_explicit", s.vba_explicit);
    line("vba_font_size", float_text(s.vba_font_size));
    flag("vba_window", s.vba_window);
    line("vba_colors", s.vba_colors);
    flag("lock_files", s.lock_files);
    text("speech_voice", s.speech_voice);
    line("speech_rate", float_text(s.speech_rate));
    flag("mini_toolbar", s.mini_toolbar);
    flag("developer_tab", s.developer_tab);
    flag("dark_canvas", s.dark_canvas);
    flag("contrast", s.contrast);
    flag("sharp_text", s.sharp_text);
    flag("vruler", s.vruler);
    flag("draft_vruler", s.draft_vruler);
    line("scroll_speed", float_text(s.scroll_speed));
    flag("default_asked", s.default_asked);
    flag("window_maximized", s.window_maximized);
    if (s.window_size)
        line("window_size", std::to_string(std::llround(s.window_size->first)) + "x" +
                                std::to_string(std::llround(s.window_size->second)));
    flag("mcp", s.mcp);
    flag("automation_api", s.automation_api);
    flag("protected_view", s.protected_view);
    flag("tui_menu_bar", s.tui_menu_bar);
    line("gpu", s.gpu_high ? "high" : "low");
    flag("system_frame", s.system_frame);
    if (!s.renderer.empty()) text("renderer", s.renderer);
    flag("macros_enabled", s.macros_enabled);
    paths("trusted_location", s.trusted_location);
    for (const std::string& grant : s.macro_file_grant) line("macro_file_grant", grant);
    texts("trusted_publisher", s.trusted_publisher);
    if (s.macro_editor_off) line("macro_editor_off", "1");
    paths("addin", s.addin);
    text("sign_cert", s.sign_cert);
    text("tsa_url", s.tsa_url);
    text("sign_level", s.sign_level);
    text("sign_source", s.sign_source);
    text("sign_key", s.sign_key);
    text("pkcs11_module", s.pkcs11_module);
    std::string colors;
    for (std::uint32_t color : s.recent_colors) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(color));
        if (!colors.empty()) colors += ',';
        colors += hex;
    }
    line("recent_colors", colors);
    std::string symbols;
    for (char32_t symbol : s.recent_symbols) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(symbol));
        if (!symbols.empty()) symbols += ',';
        symbols += hex;
    }
    line("recent_symbols", symbols);
    texts("recent_font", s.recent_font);
    for (const auto& list : s.custom_list) line("custom_list", join_tab_fields(list));
    for (const CommandRef& ref : s.qat) line("qat", join_tab_fields(command_ref_parts(ref)));
    for (const KeyBinding& binding : s.keybind) {
        std::vector<std::string> fields = command_ref_parts(binding.command);
        fields.push_back(binding.keys);
        line("keybind", join_tab_fields(fields));
    }
    paths("recent", s.recent);
    flag("macros_signed_only", s.macros_signed_only);
    text("templates_folder", s.templates_folder);
    text("building_blocks_folder", s.building_blocks_folder);
    text("library_folder", s.library_folder);
    flag("only_shared_templates", s.only_shared_templates);
    text("save_sheet_format", s.save_sheet_format);
    text("save_doc_format", s.save_doc_format);
    text("dictionaries_folder", s.dictionaries_folder);
    flag("get_data_off", s.get_data_off);
    text("proxy", s.proxy);
    text("font_substitutes", s.font_substitutes);
    text("proxy_bypass", s.proxy_bypass);
    text("sign_in_sites", s.sign_in_sites);
    text("support_email", trim_unicode(s.support_email));
    text("cert_roots", s.cert_roots);
    return out;
}

bool line_kept_under_policies(const PolicySettingPairs& pairs, std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    std::string_view key = trim_unicode(line.substr(0, eq));
    for (const auto& [policy_key, values] : pairs) {
        if (policy_key == "macros") {
            if (key == "macros_enabled" || key == "macros_signed_only") return false;
        } else if (policy_key == key) {
            return false;
        }
    }
    return true;
}

std::string settings_text_under_policies(const Settings& settings, const PolicySettingPairs& pairs,
                                         std::string_view existing) {
    std::string text = settings_text(settings);
    if (pairs.empty()) return text;
    std::string out;
    for (std::string_view line : text_lines(text))
        if (line_kept_under_policies(pairs, line)) out.append(line).append("\n");
    for (std::string_view line : text_lines(existing))
        if (!line_kept_under_policies(pairs, line)) out.append(line).append("\n");
    return out;
}

void write_settings(const Settings& settings) {
    std::optional<fs::path> data = data_dir();
    if (!data) return;
    create_private_dir(*data);
    fs::path path = *data / "settings.txt";
    const PolicySettingPairs& pairs = policy_setting_pairs();
    std::string existing;
    if (!pairs.empty()) existing = read_whole_file(path).value_or(std::string());
    std::string text = settings_text_under_policies(settings, pairs, existing);
    (void)io::write_file_bytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void save_tui_menu_bar(bool on) {
    Settings settings = settings_txt_io();
    settings.tui_menu_bar = on;
    write_settings(settings);
}

}  // namespace zorv::app
