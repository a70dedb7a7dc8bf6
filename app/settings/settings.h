// Settings: everything the user configures that outlives a run, read from
// `settings.txt` in the data folder (one key=value per line; a list repeats its
// key) over built-in defaults, with the organisation's policies applied last.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace zorv::app {

enum class Theme : std::uint8_t { Light = 0, Dark = 1, System = 2 };

// A reference to one ribbon command as the quick-access bar and key bindings store it.
struct CommandRef {
    bool doc = false;  // document command; otherwise workbook
    std::string part1, part2, part3, part4;
    bool flag = false;
    bool operator==(const CommandRef&) const = default;
};

struct KeyBinding {
    CommandRef command;
    std::string keys;
    bool operator==(const KeyBinding&) const = default;
};

struct Settings {
    std::string lang;
    Theme theme = Theme::System;
    bool classic_interface = false;  // `interface`: classic menus instead of the ribbon
    bool phone_ui = true;
    bool toolbar = true;
    bool formula_bar = true;
    std::uint8_t status_stats = 7;
    std::string spell_lang;
    bool spell_auto = true;
    std::string user_name;
    std::uint32_t autosave_minutes = 10;
    bool vba_explicit = false;
    float vba_font_size = 13;
    bool vba_window = false;
    std::string vba_colors;
    bool lock_files = true;
    std::string speech_voice;
    float speech_rate = 1.0f;
    bool mini_toolbar = true;
    bool developer_tab = false;
    bool dark_canvas = false;
    bool contrast = false;
    bool sharp_text = false;
    bool vruler = true;
    bool draft_vruler = false;
    float scroll_speed = 1.0f;
    bool default_asked = false;
    bool window_maximized = false;
    std::optional<std::pair<float, float>> window_size;
    bool mcp = false;
    bool automation_api = false;
    bool protected_view = true;
    bool tui_menu_bar = true;
    bool gpu_high = false;  // `gpu`: high-performance adapter
    bool system_frame = false;
    std::string renderer;
    bool macros_enabled = false;
    std::vector<std::filesystem::path> trusted_location;
    std::vector<std::string> macro_file_grant;
    std::vector<std::string> trusted_publisher;
    bool macro_editor_off = false;
    std::vector<std::filesystem::path> addin;
    std::string sign_cert;
    std::string tsa_url;
    std::string sign_level;
    std::string sign_source;
    std::string sign_key;
    std::string pkcs11_module;
    std::vector<std::uint32_t> recent_colors;
    std::vector<char32_t> recent_symbols;
    std::vector<std::string> recent_font;
    std::vector<std::vector<std::string>> custom_list;
    std::vector<CommandRef> qat;
    std::vector<KeyBinding> keybind;
    std::vector<std::filesystem::path> recent;
    bool macros_signed_only = false;
    std::string templates_folder;
    std::string building_blocks_folder;
    std::string library_folder;
    bool only_shared_templates = false;
    std::string save_sheet_format;
    std::string save_doc_format;
    std::string dictionaries_folder;
    bool get_data_off = false;
    std::string proxy;
    std::string font_substitutes;
    std::string proxy_bypass;
    std::string sign_in_sites;
    std::string support_email;
    std::string cert_roots;
    // Read but never written (they normally come from policies).
    std::string link_security;
    std::string share_check;
    std::vector<std::string> required_property;
    std::vector<std::string> brand_font;
    std::vector<std::uint32_t> brand_color;
    std::vector<std::string> forbidden_term;
    bool operator==(const Settings&) const = default;
};

// (settings key, values) pairs that the organisation's policies fix.
using PolicySettingPairs = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The pairs of the process-wide policies (loads them on first use).
const PolicySettingPairs& policy_setting_pairs();

// Applies one key=value pair; `value` is the raw text after the first "=".
void settings_keys(Settings& settings, std::string_view key, std::string_view value);

// Defaults, then every line of `text` (settings.txt) through settings_keys.
Settings settings_from_text(std::string_view text);

// Policies replace list keys and override scalar ones.
void apply_policy_settings(Settings& settings, const PolicySettingPairs& pairs);
void apply_policy_settings(Settings& settings);

// Builds the record: defaults, `settings.txt` of the data folder, policies. Never fails.
Settings settings_txt_io();

// The full text written for a record, before policy lines are handled.
std::string settings_text(const Settings& settings);

// The text to write under policies: lines of keys fixed by a policy are left
// out and the user's own lines for those keys, from `existing`, appended.
std::string settings_text_under_policies(const Settings& settings, const PolicySettingPairs& pairs,
                                         std::string_view existing);

// False when the line's key is fixed by a policy (`macros` covers
// `macros_enabled` and `macros_signed_only`).
bool line_kept_under_policies(const PolicySettingPairs& pairs, std::string_view line);

// Writes the record to `settings.txt` in the data folder, replacing it whole.
// Errors: no data folder is known or it cannot be created, the file cannot be
// read where policy-fixed lines must be carried over, or the write fails (the
// previous file then stays as it was).
Status write_settings(const Settings& settings);

// Loads the settings, sets `tui_menu_bar` and writes them back.
Status save_tui_menu_bar(bool on);

std::optional<CommandRef> parse_command_ref(const std::vector<std::string>& fields);
std::vector<std::string> command_ref_parts(const CommandRef& ref);
std::string join_tab_fields(const std::vector<std::string>& fields);
std::vector<std::string> parse_custom_list(std::string_view value);
std::optional<std::pair<float, float>> parse_window_size(std::string_view width, std::string_view height);
// The text split at every tab; pieces kept exactly, empty ones too.
std::vector<std::string> split_tab_fields(std::string_view text);

}  // namespace zorv::app
