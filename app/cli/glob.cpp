// Wildcard expansion: "*" and "?" in the last component of a FILE argument,
// matched without regard to letter case (full Unicode lower-casing).
#include "app/cli/glob.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "io/text/utf8.h"

namespace zorv::app {

namespace {

namespace fs = std::filesystem;

std::u32string lower_code_points(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::u32string out;
    out.reserve(static_cast<std::size_t>(unicode.length()));
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1))
        out.push_back(static_cast<char32_t>(unicode.char32At(i)));
    return out;
}

bool has_wildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

}  // namespace

bool wildcard_match(std::string_view pattern_text, std::string_view name_text) {
    const std::u32string pattern = lower_code_points(pattern_text);
    const std::u32string name = lower_code_points(name_text);
    std::size_t p = 0, n = 0;
    std::size_t star_pattern = std::u32string::npos;  // pattern position after the last "*"
    std::size_t star_name = 0;                          // name position of its last restart
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star_pattern = ++p;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star_pattern != std::u32string::npos) {
            p = star_pattern;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

std::vector<std::string> expand_wildcards(const std::vector<ListingEntry>& listing, std::string_view pattern,
                                          std::string_view folder_part) {
    std::vector<std::string> matches;
    for (const ListingEntry& entry : listing) {
        if (entry.is_folder || entry.is_link || !entry.name_is_valid) continue;
        if (!wildcard_match(pattern, entry.name)) continue;
        if (folder_part.empty())
            matches.push_back(entry.name);
        else
            matches.push_back((fs::path(folder_part) / entry.name).string());
    }
    return matches;
}

Result<std::vector<std::string>> expand_file_argument(std::string_view argument) {
    const fs::path typed(argument);
    const std::string file_name = typed.filename().string();
    if (file_name.empty() || file_name == "." || file_name == ".." || !has_wildcard(file_name))
        return std::vector<std::string>{std::string(argument)};
    std::error_code ec;
    if (fs::exists(typed, ec)) return std::vector<std::string>{std::string(argument)};

    const std::string folder_part = typed.parent_path().string();
    const fs::path folder = folder_part.empty() ? fs::path(".") : fs::path(folder_part);
    fs::directory_iterator it(folder, ec);
    if (ec) return make_error(folder.string() + ": " + ec.message());

    std::vector<ListingEntry> listing;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;  // a failed read of the next entry ends the listing
        const fs::directory_entry& entry = *it;
        ListingEntry item;
        item.name = entry.path().filename().string();
        std::error_code type_ec;
        item.is_link = entry.is_symlink(type_ec);
        item.is_folder = !item.is_link && entry.is_directory(type_ec);
        item.name_is_valid = io::utf8_valid(item.name);
        listing.push_back(std::move(item));
        if (ec) break;
    }

    std::vector<std::string> matches = expand_wildcards(listing, file_name, folder_part);
    if (matches.empty()) return make_error("no file matches '" + std::string(argument) + "'");
    std::sort(matches.begin(), matches.end(),
              [](const std::string& a, const std::string& b) { return fs::path(a) < fs::path(b); });
    return matches;
}

}  // namespace zorv::app
