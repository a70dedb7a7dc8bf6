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
#include <type_traits>
#include <variant>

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

namespace {

// How a key's value is read and written. Every kind reads a bad value as the
// key's fallback and never fails the load.
enum class KeyKind : std::uint8_t {
    Text,           // trimmed; written on one line
    FlagOnUnless0,  // on unless the value is "0"; written 1/0
    FlagOnlyFor1,   // on only for "1"; written 1/0
    Choice,         // on for `on_text`, otherwise off; written as on_text/off_text
    Unsigned,       // decimal with an optional "+", at most `high`
    Float,          // finite decimal within [low, high] (see FloatRange)
    PathList,       // one path a line, kept as written; a path holding a line break is not written
    Special,        // its own `read` and `write`
};

// What a float outside [low, high] becomes.
enum class FloatRange : std::uint8_t {
    Fallback,        // the fallback (NaN and infinities too)
    Clamp,           // the nearer bound (NaN gives the fallback)
    ClampFinite,     // the nearer bound; NaN and infinities give the fallback
};

enum class Written : std::uint8_t { Always, UnlessDefault, Never };

using Field = std::variant<std::monostate, std::string Settings::*, bool Settings::*, std::uint8_t Settings::*,
                           std::uint32_t Settings::*, float Settings::*, std::vector<fs::path> Settings::*>;

struct Bounds {
    double low = 0;
    double high = 0;
    double fallback = 0;
    FloatRange range = FloatRange::Fallback;
};

using ReadRule = void (*)(Settings& s, std::string_view value, std::string_view text);
using WriteRule = void (*)(const Settings& s, std::string_view key, std::string& out);

struct SettingKey {
    std::string_view key;
    KeyKind kind;
    Field field{};
    Bounds bounds{};
    Written written = Written::Always;
    std::string_view on_text{};
    std::string_view off_text{};
    ReadRule read = nullptr;    // Special only; `value` raw, `text` trimmed
    WriteRule write = nullptr;  // Special only
};

void put_line(std::string& out, std::string_view key, std::string_view value) {
    out.append(key).append("=").append(value).append("\n");
}

// Each entry of a list of texts, leaving out any that holds a line break.
void put_texts(std::string& out, std::string_view key, const std::vector<std::string>& list) {
    for (const std::string& value : list)
        if (value.find('\n') == std::string::npos) put_line(out, key, value);
}

std::string hex_list(const auto& codes, const char* format) {
    std::string out;
    for (auto code : codes) {
        char hex[16];
        std::snprintf(hex, sizeof hex, format, static_cast<unsigned>(code));
        if (!out.empty()) out += ',';
        out += hex;
    }
    return out;
}

// The table of keys in written order; keys that are only read (normally set by
// policies) come last.
const SettingKey kSettingKeys[] = {
    {.key = "lang", .kind = KeyKind::Text, .field = &Settings::lang},
    {.key = "theme", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view, std::string_view text) {
         s.theme = text == "dark" ? Theme::Dark : text == "light" ? Theme::Light : Theme::System;
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) { put_line(out, key, theme_text(s.theme)); }},
    {.key = "interface", .kind = KeyKind::Choice, .field = &Settings::classic_interface, .on_text = "classic",
     .off_text = "toolstrip"},
    {.key = "phone_ui", .kind = KeyKind::FlagOnUnless0, .field = &Settings::phone_ui},
    {.key = "toolbar", .kind = KeyKind::FlagOnUnless0, .field = &Settings::toolbar},
    {.key = "formula_bar", .kind = KeyKind::FlagOnUnless0, .field = &Settings::formula_bar},
    {.key = "status_stats", .kind = KeyKind::Unsigned, .field = &Settings::status_stats,
     .bounds = {.high = 255, .fallback = 7}},
    {.key = "spell_lang", .kind = KeyKind::Text, .field = &Settings::spell_lang},
    {.key = "spell_auto", .kind = KeyKind::FlagOnUnless0, .field = &Settings::spell_auto},
    {.key = "user_name", .kind = KeyKind::Text, .field = &Settings::user_name},
    {.key = "autosave_minutes", .kind = KeyKind::Unsigned, .field = &Settings::autosave_minutes,
     .bounds = {.high = 0xFFFFFFFFu, .fallback = 10}},
    {.key = "vba_explicit", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::vba_explicit},
    {.key = "vba_font_size", .kind = KeyKind::Float, .field = &Settings::vba_font_size,
     .bounds = {.low = 8, .high = 32, .fallback = 13, .range = FloatRange::Fallback}},
    {.key = "vba_window", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::vba_window},
    {.key = "vba_colors", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view, std::string_view text) {
         // The first 200 characters (code points), not bytes.
         std::size_t count = 0, end = 0;
         while (end < text.size() && count < 200) {
             ++end;
             while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
             ++count;
         }
         s.vba_colors = text.substr(0, end);
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) { put_line(out, key, s.vba_colors); }},
    {.key = "lock_files", .kind = KeyKind::FlagOnUnless0, .field = &Settings::lock_files},
    {.key = "speech_voice", .kind = KeyKind::Text, .field = &Settings::speech_voice},
    {.key = "speech_rate", .kind = KeyKind::Float, .field = &Settings::speech_rate,
     .bounds = {.low = 0.5, .high = 2.0, .fallback = 1.0, .range = FloatRange::Clamp}},
    {.key = "mini_toolbar", .kind = KeyKind::FlagOnUnless0, .field = &Settings::mini_toolbar},
    {.key = "developer_tab", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::developer_tab},
    {.key = "dark_canvas", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::dark_canvas},
    {.key = "contrast", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::contrast},
    {.key = "sharp_text", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::sharp_text},
    {.key = "vruler", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::vruler},
    {.key = "draft_vruler", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::draft_vruler},
    {.key = "scroll_speed", .kind = KeyKind::Float, .field = &Settings::scroll_speed,
     .bounds = {.low = 0.5, .high = 5.0, .fallback = 1.0, .range = FloatRange::ClampFinite}},
    {.key = "default_asked", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::default_asked},
    {.key = "window_maximized", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::window_maximized},
    {.key = "window_size", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view value, std::string_view) {
         std::size_t x = value.find('x');
         s.window_size = x == std::string_view::npos ? std::nullopt
                                                     : parse_window_size(value.substr(0, x), value.substr(x + 1));
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) {
         if (s.window_size)
             put_line(out, key, std::to_string(std::llround(s.window_size->first)) + "x" +
                                    std::to_string(std::llround(s.window_size->second)));
     }},
    {.key = "mcp", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::mcp},
    {.key = "automation_api", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::automation_api},
    {.key = "protected_view", .kind = KeyKind::FlagOnUnless0, .field = &Settings::protected_view},
    {.key = "tui_menu_bar", .kind = KeyKind::FlagOnUnless0, .field = &Settings::tui_menu_bar},
    {.key = "gpu", .kind = KeyKind::Choice, .field = &Settings::gpu_high, .on_text = "high", .off_text = "low"},
    {.key = "system_frame", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::system_frame},
    {.key = "renderer", .kind = KeyKind::Text, .field = &Settings::renderer, .written = Written::UnlessDefault},
    {.key = "macros_enabled", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::macros_enabled},
    {.key = "trusted_location", .kind = KeyKind::PathList, .field = &Settings::trusted_location},
    {.key = "macro_file_grant", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view, std::string_view text) {
         bool all_hex = text.size() == 64;
         for (char c : text) all_hex = all_hex && is_hex(c);
         if (s.macro_file_grant.size() < 500 && all_hex) s.macro_file_grant.push_back(sheet::ascii_lowered(text));
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) {
         for (const std::string& grant : s.macro_file_grant) put_line(out, key, grant);
     }},
    {.key = "trusted_publisher", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view, std::string_view text) {
         if (!text.empty()) s.trusted_publisher.emplace_back(text);
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) { put_texts(out, key, s.trusted_publisher); }},
    {.key = "macro_editor_off", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::macro_editor_off,
     .written = Written::UnlessDefault},
    {.key = "addin", .kind = KeyKind::PathList, .field = &Settings::addin},
    {.key = "sign_cert", .kind = KeyKind::Text, .field = &Settings::sign_cert},
    {.key = "tsa_url", .kind = KeyKind::Text, .field = &Settings::tsa_url},
    {.key = "sign_level", .kind = KeyKind::Text, .field = &Settings::sign_level},
    {.key = "sign_source", .kind = KeyKind::Text, .field = &Settings::sign_source},
    {.key = "sign_key", .kind = KeyKind::Text, .field = &Settings::sign_key},
    {.key = "pkcs11_module", .kind = KeyKind::Text, .field = &Settings::pkcs11_module},
    {.key = "recent_colors", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view value, std::string_view) {
         s.recent_colors.clear();
         for (std::string_view piece : split_any(value, ","))
             if (auto color = parse_hex(trim_unicode(piece), 8)) s.recent_colors.push_back(*color);
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) {
         put_line(out, key, hex_list(s.recent_colors, "%06X"));
     }},
    {.key = "recent_symbols", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view value, std::string_view) {
         s.recent_symbols.clear();
         for (std::string_view piece : split_any(value, ",")) {
             auto code = parse_hex(trim_unicode(piece), 8);
             if (code && *code <= 0x10FFFF && (*code < 0xD800 || *code > 0xDFFF))
                 s.recent_symbols.push_back(static_cast<char32_t>(*code));
         }
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) {
         put_line(out, key, hex_list(s.recent_symbols, "%04X"));
     }},
    {.key = "recent_font", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view, std::string_view text) { s.recent_font.emplace_back(text); },
     .write = [](const Settings& s, std::string_view key, std::string& out) { put_texts(out, key, s.recent_font); }},
    {.key = "custom_list", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view value, std::string_view) {
         std::vector<std::string> items = parse_custom_list(value);
         if (!items.empty()) s.custom_list.push_back(std::move(items));
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) {
         for (const auto& list : s.custom_list) put_line(out, key, join_tab_fields(list));
     }},
    {.key = "qat", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view value, std::string_view) {
         if (auto ref = parse_command_ref(split_tab_fields(value))) s.qat.push_back(std::move(*ref));
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) {
         for (const CommandRef& ref : s.qat) put_line(out, key, join_tab_fields(command_ref_parts(ref)));
     }},
    {.key = "keybind", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view value, std::string_view) {
         std::vector<std::string> fields = split_tab_fields(value);
         if (fields.size() == 7) {
             std::string keys = fields.back();
             fields.pop_back();
             s.keybind.push_back({*parse_command_ref(fields), std::move(keys)});
         }
     },
     .write = [](const Settings& s, std::string_view key, std::string& out) {
         for (const KeyBinding& binding : s.keybind) {
             std::vector<std::string> fields = command_ref_parts(binding.command);
             fields.push_back(binding.keys);
             put_line(out, key, join_tab_fields(fields));
         }
     }},
    {.key = "recent", .kind = KeyKind::PathList, .field = &Settings::recent},
    {.key = "macros_signed_only", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::macros_signed_only},
    {.key = "templates_folder", .kind = KeyKind::Text, .field = &Settings::templates_folder},
    {.key = "building_blocks_folder", .kind = KeyKind::Text, .field = &Settings::building_blocks_folder},
    {.key = "library_folder", .kind = KeyKind::Text, .field = &Settings::library_folder},
    {.key = "only_shared_templates", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::only_shared_templates},
    {.key = "save_sheet_format", .kind = KeyKind::Text, .field = &Settings::save_sheet_format},
    {.key = "save_doc_format", .kind = KeyKind::Text, .field = &Settings::save_doc_format},
    {.key = "dictionaries_folder", .kind = KeyKind::Text, .field = &Settings::dictionaries_folder},
    {.key = "get_data_off", .kind = KeyKind::FlagOnlyFor1, .field = &Settings::get_data_off},
    {.key = "proxy", .kind = KeyKind::Text, .field = &Settings::proxy},
    {.key = "font_substitutes", .kind = KeyKind::Text, .field = &Settings::font_substitutes},
    {.key = "proxy_bypass", .kind = KeyKind::Text, .field = &Settings::proxy_bypass},
    {.key = "sign_in_sites", .kind = KeyKind::Text, .field = &Settings::sign_in_sites},
    {.key = "support_email", .kind = KeyKind::Special,
     .read = [](Settings& s, std::string_view, std::string_view text) { s.support_email = text; },
     .write = [](const Settings& s, std::string_view key, std::string& out) {
         put_line(out, key, one_line(trim_unicode(s.support_email)));
     }},
    {.key = "cert_roots", .kind = KeyKind::Text, .field = &Settings::cert_roots},

    {.key = "macros", .kind = KeyKind::Special, .written = Written::Never,
     .read = [](Settings& s, std::string_view, std::string_view text) {
         s.macros_enabled = text != "disabled";
         s.macros_signed_only = text == "signed";
     }},
    {.key = "link_security", .kind = KeyKind::Special, .written = Written::Never,
     .read = [](Settings& s, std::string_view, std::string_view text) { s.link_security = sheet::ascii_lowered(text); }},
    {.key = "share_check", .kind = KeyKind::Special, .written = Written::Never,
     .read = [](Settings& s, std::string_view, std::string_view text) { s.share_check = sheet::ascii_lowered(text); }},
    {.key = "required_property", .kind = KeyKind::Special, .written = Written::Never,
     .read = [](Settings& s, std::string_view value, std::string_view) { append_semicolon_list(s.required_property, value); }},
    {.key = "brand_font", .kind = KeyKind::Special, .written = Written::Never,
     .read = [](Settings& s, std::string_view value, std::string_view) { append_semicolon_list(s.brand_font, value); }},
    {.key = "forbidden_term", .kind = KeyKind::Special, .written = Written::Never,
     .read = [](Settings& s, std::string_view value, std::string_view) { append_semicolon_list(s.forbidden_term, value); }},
    {.key = "brand_color", .kind = KeyKind::Special, .written = Written::Never,
     .read = [](Settings& s, std::string_view value, std::string_view) {
         for (std::string_view piece : split_any(value, ";,")) {
             std::string_view color = trim_unicode(piece);
             while (!color.empty() && color.front() == '#') color.remove_prefix(1);
             if (color.size() == 6)
                 if (auto rgb = parse_hex(color, 6)) s.brand_color.push_back(*rgb);
         }
     }},
};

const SettingKey* find_setting_key(std::string_view key) {
    for (const SettingKey& entry : kSettingKeys)
        if (entry.key == key) return &entry;
    return nullptr;
}

float read_float(std::string_view text, const Bounds& b) {
    const auto fallback = static_cast<float>(b.fallback);
    const auto low = static_cast<float>(b.low), high = static_cast<float>(b.high);
    std::optional<float> value = parse_float(text);
    if (!value || std::isnan(*value)) return fallback;
    switch (b.range) {
        case FloatRange::Fallback: return *value >= low && *value <= high ? *value : fallback;
        case FloatRange::ClampFinite:
            if (!std::isfinite(*value)) return fallback;
            return std::clamp(*value, low, high);
        case FloatRange::Clamp: return std::clamp(*value, low, high);
    }
    return fallback;
}

void read_setting(const SettingKey& entry, Settings& s, std::string_view value) {
    const std::string_view text = trim_unicode(value);
    switch (entry.kind) {
        case KeyKind::Text: s.*std::get<std::string Settings::*>(entry.field) = text; break;
        case KeyKind::FlagOnUnless0: s.*std::get<bool Settings::*>(entry.field) = on_unless_0(value); break;
        case KeyKind::FlagOnlyFor1: s.*std::get<bool Settings::*>(entry.field) = on_only_for_1(value); break;
        case KeyKind::Choice: s.*std::get<bool Settings::*>(entry.field) = text == entry.on_text; break;
        case KeyKind::Unsigned: {
            const auto high = static_cast<std::uint64_t>(entry.bounds.high);
            const auto fallback = static_cast<std::uint64_t>(entry.bounds.fallback);
            const std::uint64_t number = parse_unsigned(text, high).value_or(fallback);
            if (auto* small = std::get_if<std::uint8_t Settings::*>(&entry.field))
                s.**small = static_cast<std::uint8_t>(number);
            else
                s.*std::get<std::uint32_t Settings::*>(entry.field) = static_cast<std::uint32_t>(number);
            break;
        }
        case KeyKind::Float: s.*std::get<float Settings::*>(entry.field) = read_float(text, entry.bounds); break;
        case KeyKind::PathList:
            (s.*std::get<std::vector<fs::path> Settings::*>(entry.field)).emplace_back(std::string(value));
            break;
        case KeyKind::Special: entry.read(s, value, text); break;
    }
}

// Whether the entry's field holds the value a fresh record has.
bool holds_default(const SettingKey& entry, const Settings& s) {
    static const Settings kDefaults;
    return std::visit(
        [&](auto field) {
            if constexpr (std::is_same_v<decltype(field), std::monostate>) return false;
            else return s.*field == kDefaults.*field;
        },
        entry.field);
}

void write_setting(const SettingKey& entry, const Settings& s, std::string& out) {
    if (entry.written == Written::Never) return;
    if (entry.written == Written::UnlessDefault && holds_default(entry, s)) return;
    switch (entry.kind) {
        case KeyKind::Text: put_line(out, entry.key, one_line(s.*std::get<std::string Settings::*>(entry.field))); break;
        case KeyKind::FlagOnUnless0:
        case KeyKind::FlagOnlyFor1: put_line(out, entry.key, s.*std::get<bool Settings::*>(entry.field) ? "1" : "0"); break;
        case KeyKind::Choice:
            put_line(out, entry.key, s.*std::get<bool Settings::*>(entry.field) ? entry.on_text : entry.off_text);
            break;
        case KeyKind::Unsigned:
            if (auto* small = std::get_if<std::uint8_t Settings::*>(&entry.field))
                put_line(out, entry.key, std::to_string(s.**small));
            else
                put_line(out, entry.key, std::to_string(s.*std::get<std::uint32_t Settings::*>(entry.field)));
            break;
        case KeyKind::Float: put_line(out, entry.key, float_text(s.*std::get<float Settings::*>(entry.field))); break;
        case KeyKind::PathList:
            for (const fs::path& path : s.*std::get<std::vector<fs::path> Settings::*>(entry.field)) {
                std::string value = path_text(path);
                if (value.find('\n') == std::string::npos) put_line(out, entry.key, value);
            }
            break;
        case KeyKind::Special: entry.write(s, entry.key, out); break;
    }
}

}  // namespace

void settings_keys(Settings& s, std::string_view key, std::string_view value) {
    if (const SettingKey* entry = find_setting_key(key)) read_setting(*entry, s, value);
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
        if (text && io::utf8_valid(*text))
            settings = settings_from_text(*text);
    }
    apply_policy_settings(settings);
    return settings;
}

std::string settings_text(const Settings& s) {
    std::string out;
    for (const SettingKey& entry : kSettingKeys) write_setting(entry, s, out);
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

Status write_settings(const Settings& settings) {
    std::optional<fs::path> data = data_dir();
    if (!data) return make_error("no data folder is known to keep the settings in");
    if (!create_private_dir(*data)) return make_error("the data folder " + data->string() + " cannot be created");
    fs::path path = *data / "settings.txt";
    const PolicySettingPairs& pairs = policy_setting_pairs();
    std::string existing;
    if (!pairs.empty()) {
        // The user's own lines for keys a policy fixes are carried over from the
        // file; one that cannot be read would lose them.
        std::error_code error;
        const bool present = fs::exists(path, error);
        std::optional<std::string> text = present ? read_whole_file(path) : std::string();
        if (error || !text) return make_error("the settings file " + path.string() + " cannot be read");
        existing = std::move(*text);
    }
    std::string text = settings_text_under_policies(settings, pairs, existing);
    return io::write_file_bytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status save_tui_menu_bar(bool on) {
    Settings settings = settings_txt_io();
    settings.tui_menu_bar = on;
    return write_settings(settings);
}

}  // namespace zorv::app
