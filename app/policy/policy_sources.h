// Where policies come from: on Linux the file /etc/zorvalen/policy, then the
// *.conf files of /etc/zorvalen/policy.d in byte order, then the file named by
// ZORVALEN_POLICY. The registry source exists for the Windows build only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/policy/policy.h"

namespace zorv::app {

inline constexpr std::string_view kPolicySystemFile = "/etc/zorvalen/policy";
inline constexpr std::string_view kPolicySystemDir = "/etc/zorvalen/policy.d";
inline constexpr std::string_view kPolicyRegistryKey = "Software\\Policies\\Zorvalen";

// One entry per line "Name = value" (trimmed; "#" and ";" start comments).
std::vector<PolicyEntry> parse_policy_lines(std::string_view text, std::string_view source);

// The entries of a policy file (labelled with its path); none when it is
// missing, unreadable or not UTF-8.
std::vector<PolicyEntry> read_policy_file(const std::filesystem::path& path);

// The values of one registry key as (name, texts); always empty here: there is
// no registry on this system.
std::vector<std::pair<std::string, std::vector<std::string>>> read_registry_key(std::string_view hive,
                                                                                std::string_view key_path);

// The entries of one registry hive ("HKLM" or "HKCU"); empty on this system.
std::vector<PolicyEntry> read_registry_policies(std::string_view hive_name);

// Every source in order: registry, system file, policy.d, ZORVALEN_POLICY.
std::vector<PolicyEntry> collect_policy_entries();

// The same with the system file and folder given (for tests).
std::vector<PolicyEntry> collect_policy_entries_from(const std::filesystem::path& system_file,
                                                     const std::filesystem::path& system_dir);

}  // namespace zorv::app
