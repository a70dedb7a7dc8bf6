// The data folder: where everything the program keeps between runs for one
// user lives. Portable mode (decided once per process) keeps it beside the
// program; otherwise it sits under APPDATA or the XDG configuration folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::app {

// The folder holding the running executable; none when the system cannot tell.
std::optional<std::filesystem::path> program_folder();

// Decided on the first call and cached for the life of the process.
bool portable_mode();

// The rule behind portable_mode: ZORVALEN_PORTABLE (trimmed) "1"/"yes"/"true"
// turns it on, "0"/"no"/"false" off; anything else (or absent) lets a regular
// file `portable` or `portable.txt` in the program folder decide.
bool decide_portable_mode(std::optional<std::string_view> env_value,
                          const std::optional<std::filesystem::path>& program_dir);

// The folder `data` beside the program in portable mode; none otherwise.
std::optional<std::filesystem::path> portable_data_dir();

// The data folder: the portable one, else $APPDATA/zorvalen, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/zorvalen; none when none of these is known.
// Computed on every call; neither created nor checked.
std::optional<std::filesystem::path> data_dir();

// Creates `dir` and its missing parents, the new folders private to the user
// (mode 0700). Gives false when the folder does not exist afterwards.
bool create_private_dir(const std::filesystem::path& dir);

// Moves a data folder left under an earlier name of the program (a sibling of
// the data folder) to the data folder, with its log file. Never replaces or
// merges into an existing data folder; errors are not reported.
void move_earlier_data_folder();

// The same with the data folder and the earlier names given (for tests).
void move_earlier_data_folder_to(const std::filesystem::path& data,
                                 const std::vector<std::string>& earlier_names);

}  // namespace zorv::app
