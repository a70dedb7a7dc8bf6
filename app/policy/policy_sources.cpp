// Policy sources of this system. Files are read whole as UTF-8; a missing,
// unreadable or non-UTF-8 file contributes nothing and no message. There is no
// registry here: its reader gives no values.
#include "app/policy/policy_sources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "i18n/translations.h"
#include "io/text/utf8.h"

namespace zorv::app {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_utf8_file(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (io::utf8_valid_prefix(bytes) != text.size()) return std::nullopt;
    return text;
}

void append(std::vector<PolicyEntry>& to, std::vector<PolicyEntry> from) {
    std::move(from.begin(), from.end(), std::back_inserter(to));
}

}  // namespace

std::vector<PolicyEntry> parse_policy_lines(std::string_view text, std::string_view source) {
    std::vector<PolicyEntry> entries;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = i18n::trim_unicode(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        entries.push_back({std::string(i18n::trim_unicode(line.substr(0, eq))),
                           std::string(i18n::trim_unicode(line.substr(eq + 1))), std::string(source)});
    }
    return entries;
}

std::vector<PolicyEntry> read_policy_file(const fs::path& path) {
    std::optional<std::string> text = read_utf8_file(path);
    if (!text) return {};
    return parse_policy_lines(*text, io::utf8_lossy(path.string()));
}

std::vector<std::pair<std::string, std::vector<std::string>>> read_registry_key(std::string_view, std::string_view) {
    return {};
}

std::vector<PolicyEntry> read_registry_policies(std::string_view hive_name) {
    std::string label = std::string(hive_name) + "\\" + std::string(kPolicyRegistryKey);
    std::vector<PolicyEntry> entries;
    for (auto& [name, texts] : read_registry_key(hive_name, kPolicyRegistryKey))
        for (const std::string& text : texts) entries.push_back({name, text, label});
    for (const PolicyDef& def : policy_table()) {
        if (!std::holds_alternative<PolicyList>(def.kind)) continue;
        std::string subkey = std::string(kPolicyRegistryKey) + "\\" + std::string(def.name);
        for (auto& [name, texts] : read_registry_key(hive_name, subkey))
            for (const std::string& text : texts) entries.push_back({std::string(def.name), text, label});
    }
    return entries;
}

std::vector<PolicyEntry> collect_policy_entries_from(const fs::path& system_file, const fs::path& system_dir) {
    std::vector<PolicyEntry> entries;
    append(entries, read_registry_policies("HKLM"));
    append(entries, read_registry_policies("HKCU"));
    append(entries, read_policy_file(system_file));
    std::vector<fs::path> conf_files;
    std::error_code ec;
    for (fs::directory_iterator it(system_dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".conf") conf_files.push_back(it->path());
    std::sort(conf_files.begin(), conf_files.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    for (const fs::path& file : conf_files) append(entries, read_policy_file(file));
    if (const char* named = std::getenv("ZORVALEN_POLICY")) append(entries, read_policy_file(named));
    return entries;
}

std::vector<PolicyEntry> collect_policy_entries() {
    return collect_policy_entries_from(fs::path(kPolicySystemFile), fs::path(kPolicySystemDir));
}

}  // namespace zorv::app
