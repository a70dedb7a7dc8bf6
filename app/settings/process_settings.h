// Process-wide copies of settings that code without the settings record needs
// (network, spelling, signatures, templates, fonts, links, brand rules), set
// by detect_proxy after the settings are loaded and on every later change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings/settings.h"

namespace zorv::app {

struct BrandRules {
    std::vector<std::string> fonts;
    std::vector<std::uint32_t> colors;  // 0xRRGGBB
    std::vector<std::string> forbidden_terms;
};

struct ProxyConfig {
    std::vector<std::string> bypass;
    std::vector<std::string> sign_in_sites;
    std::optional<std::string> proxy;  // always with a scheme
};

enum class LinkSecurity : std::uint8_t { Ask = 0, Allow = 1, Block = 2 };

// Sets every slot below from the record. Never fails.
void detect_proxy(const Settings& settings);

// "host:port" -> "http://host:port"; a scheme list picks https, then http.
std::optional<std::string> proxy_url_from_text(std::string_view text);

// The environment and Internet Settings behind an empty `proxy` setting, given
// explicitly (for tests): registry values by name, environment by lookup.
using EnvLookup = std::optional<std::string> (*)(const char* name);
ProxyConfig proxy_config_for(const Settings& settings,
                             const std::vector<std::pair<std::string, std::vector<std::string>>>& internet_settings,
                             EnvLookup env);

// Font substitution pairs from "a = b; c = d", both sides lower-cased.
std::vector<std::pair<std::string, std::string>> parse_font_substitutes(std::string_view text);

// The slots (copies taken under their locks).
std::optional<std::filesystem::path> shared_templates_folder();
std::optional<std::filesystem::path> shared_building_blocks_folder();
std::optional<std::filesystem::path> shared_library_folder();
bool only_shared_templates();
std::optional<BrandRules> brand_rules();
bool get_data_switched_off();
LinkSecurity link_security_mode();
std::vector<std::pair<std::string, std::string>> font_substitutes();
std::optional<ProxyConfig> proxy_config();

// Folders the spell checker searches for dictionaries, in order, without
// duplicates (paths compared component by component).
void add_dictionary_folder(const std::filesystem::path& folder);
std::vector<std::filesystem::path> dictionary_folders();

// The folder of extra trusted root certificates, fixed by the first
// install_trusted_roots_once of the process; none before.
void install_trusted_roots_once(std::string_view folder);
std::optional<std::filesystem::path> trusted_roots_folder();

}  // namespace zorv::app
