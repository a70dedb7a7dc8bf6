// The policy table and the loading step: raw entries are matched to a policy
// by name (ASCII case ignored), validated by kind, and merged so that the first
// source naming a policy wins; rejected entries are kept as messages.
#include "app/policy/policy.h"

#include <cstdlib>
#include <mutex>

#include "app/policy/policy_sources.h"
#include "i18n/translations.h"
#include "sheet/value/ascii_text.h"

namespace zorv::app {

namespace {

using i18n::trim_unicode;

const std::vector<PolicyDef>& table() {
    static const std::vector<PolicyDef> defs = {
        {PolicyChoice{{"disabled", "ask", "signed"}}, "MacroSecurity", "macros"},
        {PolicyList{}, "TrustedLocations", "trusted_location"},
        {PolicyList{}, "TrustedPublishers", "trusted_publisher"},
        {PolicySwitch{}, "DisableMacroEditor", "macro_editor_off"},
        {PolicyFolder{}, "TemplatesFolder", "templates_folder"},
        {PolicyFolder{}, "BuildingBlocksFolder", "building_blocks_folder"},
        {PolicyFolder{}, "LibraryFolder", "library_folder"},
        {PolicySwitch{}, "OnlySharedTemplates", "only_shared_templates"},
        {PolicyChoice{{"xlsx", "xlsm", "ods", "csv"}}, "DefaultSheetFormat", "save_sheet_format"},
        {PolicyChoice{{"docx", "docm", "odt", "rtf"}}, "DefaultDocFormat", "save_doc_format"},
        {PolicyText{}, "UILanguage", "lang"},
        {PolicyText{}, "SpellingLanguage", "spell_lang"},
        {PolicyFolder{}, "DictionariesFolder", "dictionaries_folder"},
        {PolicySwitch{}, "DisableGetData", "get_data_off"},
        {PolicyText{}, "Proxy", "proxy"},
        {PolicyText{}, "ProxyBypass", "proxy_bypass"},
        {PolicyText{}, "SignInSites", "sign_in_sites"},
        {PolicyText{}, "SupportEmail", "support_email"},
        {PolicyText{}, "FontSubstitutes", "font_substitutes"},
        {PolicyFolder{}, "CertificateRoots", "cert_roots"},
        {PolicyChoice{{"b", "t", "lt", "lta"}}, "SignatureLevel", "sign_level"},
        {PolicyText{}, "TimestampURL", "tsa_url"},
        {PolicyChoice{{kRendererOpenGl, kRendererGpu}}, "Renderer", "renderer"},
        {PolicySwitch{}, "LockFiles", "lock_files"},
        {PolicyChoice{{"ask", "allow", "block"}}, "LinkSecurity", "link_security"},
        {PolicySwitch{}, "ProtectedView", "protected_view"},
        {PolicySwitch{}, "AllowAIAssistants", "mcp"},
        {PolicySwitch{}, "AllowAutomationAPI", "automation_api"},
        {PolicyNumber{0, 120}, "AutosaveMinutes", "autosave_minutes"},
        {PolicyList{}, "RequiredProperties", "required_property"},
        {PolicyChoice{{"off", "warn", "block"}}, "CheckBeforeSharing", "share_check"},
        {PolicyList{}, "BrandFonts", "brand_font"},
        {PolicyList{}, "BrandColors", "brand_color"},
        {PolicyList{}, "ForbiddenTerms", "forbidden_term"},
    };
    return defs;
}

const PolicyDef* find_def(std::string_view name) {
    for (const PolicyDef& def : table())
        if (sheet::ascii_eq_nocase(def.name, name)) return &def;
    return nullptr;
}

std::optional<std::string> normalize_number(std::string_view value, const PolicyNumber& range) {
    if (value == "+" || value == "-") return std::nullopt;
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        if (number > 0xFFFFFFFFull) return std::nullopt;
    }
    if (number < range.min || number > range.max) return std::nullopt;
    return std::to_string(number);
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::span<const PolicyDef> policy_table() { return table(); }

std::string expand_policy_folder(std::string_view value) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        char c = value[i];
        if (c != '%' && c != '$') {
            out += c;
            ++i;
            continue;
        }
        std::string name;
        std::size_t end = std::string_view::npos;  // one past the reference
        if (c == '%') {
            std::size_t close = value.find('%', i + 1);
            if (close != std::string_view::npos) {
                name = std::string(value.substr(i + 1, close - i - 1));
                end = close + 1;
            }
        } else if (i + 1 < value.size() && value[i + 1] == '{') {
            std::size_t close = value.find('}', i + 2);
            if (close != std::string_view::npos) {
                name = std::string(value.substr(i + 2, close - i - 2));
                end = close + 1;
            }
        } else {
            std::size_t j = i + 1;
            while (j < value.size() && is_name_char(value[j])) ++j;
            name = std::string(value.substr(i + 1, j - i - 1));
            end = j;
        }
        const char* set = (end != std::string_view::npos && !name.empty()) ? std::getenv(name.c_str()) : nullptr;
        if (set != nullptr) {
            out += set;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::optional<std::string> normalize_policy_value(const PolicyKind& kind, std::string_view value) {
    if (std::holds_alternative<PolicySwitch>(kind)) {
        std::string lower = sheet::ascii_lowered(value);
        if (lower == "1" || lower == "on" || lower == "yes" || lower == "true") return "1";
        if (lower == "0" || lower == "off" || lower == "no" || lower == "false") return "0";
        return std::nullopt;
    }
    if (std::holds_alternative<PolicyText>(kind) || std::holds_alternative<PolicyList>(kind))
        return std::string(value);
    if (const auto* number = std::get_if<PolicyNumber>(&kind)) return normalize_number(value, *number);
    if (const auto* choice = std::get_if<PolicyChoice>(&kind)) {
        std::string lower = sheet::ascii_lowered(value);
        for (std::string_view word : choice->words)
            if (word == lower) return std::string(word);
        return std::nullopt;
    }
    std::string expanded = expand_policy_folder(value);
    if (expanded.empty()) return std::nullopt;
    return expanded;
}

Policies policies_from_entries(const std::vector<PolicyEntry>& entries) {
    Policies result;
    for (const PolicyEntry& entry : entries) {
        std::string_view name = trim_unicode(entry.name);
        std::string_view value = trim_unicode(entry.value);
        const PolicyDef* def = find_def(name);
        if (def == nullptr) {
            result.ignored.push_back(entry.source + ": " + entry.name);
            continue;
        }
        std::optional<std::string> normalized = normalize_policy_value(def->kind, value);
        if (!normalized) {
            result.ignored.push_back(entry.source + ": " + entry.name + " = " + entry.value);
            continue;
        }
        PolicyValue* existing = nullptr;
        for (PolicyValue& in_force : result.in_force)
            if (in_force.def == def) existing = &in_force;
        bool is_list = std::holds_alternative<PolicyList>(def->kind);
        if (existing == nullptr) {
            PolicyValue added;
            added.def = def;
            added.source = entry.source;
            if (!is_list || !normalized->empty()) added.values.push_back(*normalized);
            result.in_force.push_back(std::move(added));
        } else if (is_list && existing->source == entry.source && !normalized->empty()) {
            existing->values.push_back(*normalized);
        }
    }
    return result;
}

const Policies& policies() {
    static std::once_flag once;
    static Policies loaded;
    std::call_once(once, [] { loaded = policies_from_entries(collect_policy_entries()); });
    return loaded;
}

const PolicyValue* find_policy(const Policies& set, std::string_view name) {
    for (const PolicyValue& value : set.in_force)
        if (value.def->name == name) return &value;
    return nullptr;
}

const PolicyValue* find_policy(std::string_view name) { return find_policy(policies(), name); }

}  // namespace zorv::app
