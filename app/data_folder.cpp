// The data folder and portable mode. Portable mode is decided once per process
// (std::call_once) because files already written must not change place midway.
#include "app/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "sheet/value/ascii_text.h"

namespace zorv::app {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A regular file, a link followed to its target; folders don't count.
bool is_regular_marker(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The earlier folder names of the data folder, tried in this order.
const std::vector<std::string>& earlier_data_folder_names() {
    static const std::vector<std::string> names = {"Zorvalen", "ZorvalenOffice"};
    return names;
}

}  // namespace

std::optional<fs::path> program_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty() || !exe.has_parent_path()) return std::nullopt;
    return exe.parent_path();
}

bool decide_portable_mode(std::optional<std::string_view> env_value, const std::optional<fs::path>& program_dir) {
    if (env_value) {
        std::string_view value = sheet::ascii_trimmed(*env_value);
        if (value == "1" || value == "yes" || value == "true") return true;
        if (value == "0" || value == "no" || value == "false") return false;
    }
    if (!program_dir) return false;
    return is_regular_marker(*program_dir / "portable") || is_regular_marker(*program_dir / "portable.txt");
}

bool portable_mode() {
    static std::once_flag once;
    static bool portable = false;
    std::call_once(once, [] {
        std::optional<std::string> env = env_text("ZORVALEN_PORTABLE");
        std::optional<std::string_view> view;
        if (env) view = *env;
        portable = decide_portable_mode(view, program_folder());
    });
    return portable;
}

std::optional<fs::path> portable_data_dir() {
    if (!portable_mode()) return std::nullopt;
    std::optional<fs::path> folder = program_folder();
    if (!folder) return std::nullopt;
    return *folder / "data";
}

std::optional<fs::path> data_dir() {
    if (std::optional<fs::path> portable = portable_data_dir()) return portable;
    if (std::optional<std::string> appdata = env_text("APPDATA"); appdata && !appdata->empty())
        return fs::path(*appdata) / "zorvalen";
    std::optional<std::string> config = env_text("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
    if (config && !config->empty() && fs::path(*config).is_absolute()) return fs::path(*config) / "zorvalen";
    std::optional<std::string> home = env_text("HOME");
    if (home && !home->empty()) return fs::path(*home) / ".config" / "zorvalen";
    return std::nullopt;
}

bool create_private_dir(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (dir.has_parent_path() && dir.parent_path() != dir) create_private_dir(dir.parent_path());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return fs::is_directory(dir, ec);
}

void move_earlier_data_folder_to(const fs::path& data, const std::vector<std::string>& earlier_names) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(data, ec))) return;  // never replace an existing data folder
    for (const std::string& name : earlier_names) {
        fs::path earlier = data.parent_path() / name;
        if (!fs::is_directory(earlier, ec)) continue;
        fs::rename(earlier, data, ec);
        if (!ec) fs::rename(data / (name + ".log"), data / "zorvalen.log", ec);
        return;
    }
}

void move_earlier_data_folder() {
    if (portable_data_dir()) return;
    std::optional<fs::path> data = data_dir();
    if (!data) return;
    move_earlier_data_folder_to(*data, earlier_data_folder_names());
}

}  // namespace zorv::app
