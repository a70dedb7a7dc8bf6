// Organisation policies: a fixed table of 34 named policies, each fixing one
// settings key. Raw entries from the sources are validated and normalised once
// per process; the first source naming a policy wins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorv::app {

struct PolicySwitch {};
struct PolicyText {};
struct PolicyFolder {};
struct PolicyNumber {
    std::uint32_t min = 0, max = 0;
};
struct PolicyChoice {
    std::vector<std::string_view> words;  // lower case, in order
};
struct PolicyList {};
using PolicyKind = std::variant<PolicySwitch, PolicyText, PolicyFolder, PolicyNumber, PolicyChoice, PolicyList>;

struct PolicyDef {
    PolicyKind kind;
    std::string_view name;     // CamelCase, as in the sources
    std::string_view setting;  // the settings key it fixes
};

// A raw entry of a source, not yet judged.
struct PolicyEntry {
    std::string name;
    std::string value;
    std::string source;  // readable label of where it was read
};

struct PolicyValue {
    std::vector<std::string> values;  // one element except for lists
    std::string source;
    const PolicyDef* def = nullptr;
};

struct Policies {
    std::vector<PolicyValue> in_force;
    std::vector<std::string> ignored;
};

// The renderer words: the OpenGL renderer first, the GPU renderer second.
inline constexpr std::string_view kRendererOpenGl = "opengl";
inline constexpr std::string_view kRendererGpu = "gpu";

// The 34 policies in their fixed order.
std::span<const PolicyDef> policy_table();

// The process-wide policies, loaded on first use from the sources.
const Policies& policies();

// The policy in force of that exact name, or none.
const PolicyValue* find_policy(std::string_view name);
const PolicyValue* find_policy(const Policies& policies, std::string_view name);

// Turns raw entries (in source order) into the policies in force.
Policies policies_from_entries(const std::vector<PolicyEntry>& entries);

// The normalised value for a kind, or none when the value is rejected.
std::optional<std::string> normalize_policy_value(const PolicyKind& kind, std::string_view value);

// Expands %NAME%, ${NAME} and $NAME references to set environment variables.
std::string expand_policy_folder(std::string_view value);

}  // namespace zorv::app
