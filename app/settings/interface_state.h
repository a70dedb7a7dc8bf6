// Interface state kept once for the whole process: the dictionary that fits a
// language, the translated project-plan field names and the custom lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::app {

inline constexpr std::size_t kPlanFieldCount = 42;

// The installed dictionary that suits a language code (de, pt-BR, en_US.UTF-8):
// the exact name ignoring ASCII case, then l_L, then the first of language l.
std::optional<std::string> dictionary_for_language(std::string_view code,
                                                   const std::vector<std::string>& installed);

// The keys of the 42 plan fields ("id", "wbs", "name", ...), in order.
const std::vector<std::string_view>& plan_field_keys();

// Rebuilds the plan field names when the current language differs from
// `built_for`, which then holds the current language's code.
void refresh_plan_field_names(std::string& built_for);
std::vector<std::string> plan_field_names();

void set_custom_lists(std::vector<std::vector<std::string>> lists);
std::vector<std::vector<std::string>> custom_lists();

}  // namespace zorv::app
