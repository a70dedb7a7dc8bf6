// The process-wide slots behind detect_proxy. Each slot is replaced whole under
// its own lock; the flags are atomics; the trusted roots are fixed once.
#include "app/settings/process_settings.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "app/data_folder.h"
#include "app/policy/policy_sources.h"
#include "i18n/translations.h"
#include "io/text/lower_case.h"
#include "sheet/value/ascii_text.h"

namespace zorv::app {

namespace fs = std::filesystem;

namespace {

using i18n::trim_unicode;

struct Slots {
    std::mutex folders_mutex;
    std::optional<fs::path> templates, building_blocks, library;
    std::shared_mutex brand_mutex;
    std::optional<BrandRules> brand;
    std::mutex substitutes_mutex;
    std::vector<std::pair<std::string, std::string>> substitutes;
    std::shared_mutex proxy_mutex;
    std::optional<ProxyConfig> proxy;
    std::mutex dictionaries_mutex;
    std::vector<fs::path> dictionaries;
    std::atomic<bool> only_shared{false};
    std::atomic<bool> get_data_off{false};
    std::atomic<std::uint8_t> link_security{0};
    std::once_flag roots_once;
    std::mutex roots_mutex;
    std::optional<fs::path> roots;
};

Slots& slots() {
    static Slots s;
    return s;
}

std::optional<fs::path> folder_slot(std::string_view text) {
    std::string_view trimmed = trim_unicode(text);
    if (trimmed.empty()) return std::nullopt;
    return fs::path(std::string(trimmed));
}

// Host lists as users type them: items between ",", ";", spaces and line
// feeds, trimmed, empty ones left out.
std::vector<std::string> split_hosts(std::string_view text) {
    std::vector<std::string> hosts;
    while (true) {
        std::size_t at = text.find_first_of(",; \n");
        std::string_view item = trim_unicode(text.substr(0, at));
        if (!item.empty()) hosts.emplace_back(item);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return hosts;
}

std::optional<std::string> getenv_lookup(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

const std::vector<std::string>* registry_value(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& values, std::string_view name) {
    for (const auto& [value_name, texts] : values)
        if (sheet::ascii_eq_nocase(value_name, name)) return &texts;
    return nullptr;
}

std::string first_text(const std::vector<std::string>* texts) {
    return texts != nullptr && !texts->empty() ? texts->front() : std::string();
}

}  // namespace

std::optional<std::string> proxy_url_from_text(std::string_view text) {
    std::string_view address = trim_unicode(text);
    if (address.empty()) return std::nullopt;
    if (address.find('=') != std::string_view::npos) {
        std::optional<std::string_view> https, http;
        std::string_view rest = address;
        while (true) {
            std::size_t semi = rest.find(';');
            std::string_view entry = rest.substr(0, semi);
            std::size_t eq = entry.find('=');
            if (eq != std::string_view::npos) {
                std::string_view scheme = trim_unicode(entry.substr(0, eq));
                std::string_view value = trim_unicode(entry.substr(eq + 1));
                if (!https && sheet::ascii_eq_nocase(scheme, "https")) https = value;
                if (!http && sheet::ascii_eq_nocase(scheme, "http")) http = value;
            }
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
        std::optional<std::string_view> chosen = https ? https : http;
        if (!chosen || chosen->empty()) return std::nullopt;
        address = *chosen;
    }
    if (address.find("://") != std::string_view::npos) return std::string(address);
    return "http://" + std::string(address);
}

ProxyConfig proxy_config_for(const Settings& settings,
                             const std::vector<std::pair<std::string, std::vector<std::string>>>& internet_settings,
                             EnvLookup env) {
    ProxyConfig config;
    std::string_view setting = trim_unicode(settings.proxy);
    if (sheet::ascii_eq_nocase(setting, "direct") || sheet::ascii_eq_nocase(setting, "none")) {
        // No proxy; the base bypass list stays empty.
    } else if (!setting.empty()) {
        config.proxy = proxy_url_from_text(setting);
    } else {
        std::optional<std::string> registry_proxy;
        std::vector<std::string> registry_bypass;
        const auto* enable = registry_value(internet_settings, "ProxyEnable");
        if (enable != nullptr && trim_unicode(first_text(enable)) == "1") {
            if (const auto* server = registry_value(internet_settings, "ProxyServer"))
                registry_proxy = proxy_url_from_text(first_text(server));
            for (std::string& host : split_hosts(first_text(registry_value(internet_settings, "ProxyOverride"))))
                if (host != "<local>") registry_bypass.push_back(std::move(host));
        }
        if (registry_proxy) {
            config.proxy = registry_proxy;
            config.bypass = std::move(registry_bypass);
        } else {
            for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
                std::optional<std::string> value = env(name);
                if (value && !trim_unicode(*value).empty()) {
                    config.proxy = proxy_url_from_text(*value);
                    break;
                }
            }
            for (const char* name : {"no_proxy", "NO_PROXY"}) {
                std::optional<std::string> value = env(name);
                if (value && !trim_unicode(*value).empty()) {
                    config.bypass = split_hosts(*value);
                    break;
                }
            }
        }
    }
    for (std::string& host : split_hosts(settings.proxy_bypass)) config.bypass.push_back(std::move(host));
    config.sign_in_sites = split_hosts(settings.sign_in_sites);
    return config;
}

std::vector<std::pair<std::string, std::string>> parse_font_substitutes(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (true) {
        std::size_t at = text.find_first_of(";\n");
        std::string_view piece = text.substr(0, at);
        std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            std::string font = io::unicode_lowered(trim_unicode(piece.substr(0, eq)));
            std::string substitute = io::unicode_lowered(trim_unicode(piece.substr(eq + 1)));
            if (!font.empty() && !substitute.empty()) pairs.emplace_back(std::move(font), std::move(substitute));
        }
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return pairs;
}

void detect_proxy(const Settings& settings) {
    Slots& s = slots();
    {
        std::lock_guard lock(s.folders_mutex);
        s.templates = folder_slot(settings.templates_folder);
        s.building_blocks = folder_slot(settings.building_blocks_folder);
        s.library = folder_slot(settings.library_folder);
    }
    s.only_shared.store(settings.only_shared_templates, std::memory_order_relaxed);
    {
        std::unique_lock lock(s.brand_mutex);
        if (settings.brand_font.empty() && settings.brand_color.empty() && settings.forbidden_term.empty())
            s.brand.reset();
        else
            s.brand = BrandRules{settings.brand_font, settings.brand_color, settings.forbidden_term};
    }
    if (std::optional<fs::path> program = program_folder()) {
        std::error_code ec;
        if (fs::is_directory(*program / "dictionaries", ec)) add_dictionary_folder(*program / "dictionaries");
    }
    if (std::string_view extra = trim_unicode(settings.dictionaries_folder); !extra.empty())
        add_dictionary_folder(fs::path(std::string(extra)));
    s.get_data_off.store(settings.get_data_off, std::memory_order_relaxed);
    std::string link = std::string(trim_unicode(settings.link_security));
    std::uint8_t mode = sheet::ascii_eq_nocase(link, "allow") ? 1 : sheet::ascii_eq_nocase(link, "block") ? 2 : 0;
    s.link_security.store(mode, std::memory_order_relaxed);
    {
        auto substitutes = parse_font_substitutes(settings.font_substitutes);
        std::lock_guard lock(s.substitutes_mutex);
        s.substitutes = std::move(substitutes);
    }
    {
        // Internet Settings live in the Windows registry; here that source is empty.
        ProxyConfig config =
            proxy_config_for(settings, read_registry_key("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
                             getenv_lookup);
        std::unique_lock lock(s.proxy_mutex);
        s.proxy = std::move(config);
    }
    if (std::string_view roots = trim_unicode(settings.cert_roots); !roots.empty()) install_trusted_roots_once(roots);
}

std::optional<fs::path> shared_templates_folder() {
    std::lock_guard lock(slots().folders_mutex);
    return slots().templates;
}
std::optional<fs::path> shared_building_blocks_folder() {
    std::lock_guard lock(slots().folders_mutex);
    return slots().building_blocks;
}
std::optional<fs::path> shared_library_folder() {
    std::lock_guard lock(slots().folders_mutex);
    return slots().library;
}
bool only_shared_templates() { return slots().only_shared.load(std::memory_order_relaxed); }
std::optional<BrandRules> brand_rules() {
    std::shared_lock lock(slots().brand_mutex);
    return slots().brand;
}
bool get_data_switched_off() { return slots().get_data_off.load(std::memory_order_relaxed); }
LinkSecurity link_security_mode() {
    return static_cast<LinkSecurity>(slots().link_security.load(std::memory_order_relaxed));
}
std::vector<std::pair<std::string, std::string>> font_substitutes() {
    std::lock_guard lock(slots().substitutes_mutex);
    return slots().substitutes;
}
std::optional<ProxyConfig> proxy_config() {
    std::shared_lock lock(slots().proxy_mutex);
    return slots().proxy;
}

void add_dictionary_folder(const fs::path& folder) {
    std::lock_guard lock(slots().dictionaries_mutex);
    for (const fs::path& known : slots().dictionaries)
        if (known.compare(folder) == 0) return;
    slots().dictionaries.push_back(folder);
}

std::vector<fs::path> dictionary_folders() {
    std::lock_guard lock(slots().dictionaries_mutex);
    return slots().dictionaries;
}

void install_trusted_roots_once(std::string_view folder) {
    std::call_once(slots().roots_once, [&] {
        std::lock_guard lock(slots().roots_mutex);
        slots().roots = fs::path(std::string(folder));
    });
}

std::optional<fs::path> trusted_roots_folder() {
    std::lock_guard lock(slots().roots_mutex);
    return slots().roots;
}

}  // namespace zorv::app
