// Process-wide interface state: plan field names behind a read-write lock,
// custom lists behind a mutex, and the dictionary choice for a language.
#include "app/settings/interface_state.h"

#include <mutex>
#include <shared_mutex>

#include "i18n/translations.h"
#include "sheet/value/ascii_text.h"

namespace zorv::app {

namespace {

std::shared_mutex g_plan_mutex;
std::vector<std::string> g_plan_names;

std::mutex g_lists_mutex;
std::vector<std::vector<std::string>> g_custom_lists;

}  // namespace

std::optional<std::string> dictionary_for_language(std::string_view code, const std::vector<std::string>& installed) {
    std::string s(code.substr(0, code.find_first_of("@.")));
    for (char& c : s)
        if (c == '-') c = '_';
    if (s.empty()) return std::nullopt;
    std::string language = s.substr(0, s.find('_'));
    for (const std::string& name : installed)
        if (sheet::ascii_eq_nocase(name, s)) return name;
    std::string upper = language;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string doubled = language + "_" + upper;
    for (const std::string& name : installed)
        if (name == doubled) return name;
    for (const std::string& name : installed)
        if (name.substr(0, name.find('_')) == language) return name;
    return std::nullopt;
}

const std::vector<std::string_view>& plan_field_keys() {
    static const std::vector<std::string_view> keys = {
        "id", "wbs", "name", "duration", "start", "finish", "predecessors", "resources", "percent", "notes",
        "mode", "constraint", "constraint_date", "priority", "fixed_cost", "cost", "work", "slack",
        "actual_start", "actual_finish", "baseline_start", "baseline_finish", "baseline_cost", "start_variance",
        "finish_variance", "cost_variance", "level_delay", "pv", "ev", "ac", "sv", "cv", "spi", "cpi", "eac",
        "vac", "res_name", "res_type", "res_capacity", "res_calendar", "res_rate", "res_per_use"};
    return keys;
}

void refresh_plan_field_names(std::string& built_for) {
    std::string_view current = i18n::current_language();
    if (built_for == current) return;
    built_for = std::string(current);
    std::vector<std::string> names;
    names.reserve(plan_field_keys().size());
    for (std::string_view key : plan_field_keys()) {
        std::optional<std::string_view> text = i18n::tr_opt("plan.field." + std::string(key));
        names.emplace_back(text.value_or(std::string_view()));
    }
    std::unique_lock lock(g_plan_mutex);
    g_plan_names = std::move(names);
}

std::vector<std::string> plan_field_names() {
    std::shared_lock lock(g_plan_mutex);
    return g_plan_names;
}

void set_custom_lists(std::vector<std::vector<std::string>> lists) {
    std::lock_guard lock(g_lists_mutex);
    g_custom_lists = std::move(lists);
}

std::vector<std::vector<std::string>> custom_lists() {
    std::lock_guard lock(g_lists_mutex);
    return g_custom_lists;
}

}  // namespace zorv::app
