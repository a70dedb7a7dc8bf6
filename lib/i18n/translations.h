// Interface translations: every text the program shows is looked up by a
// dotted key in the current language, then in English, else the key itself.
// The language texts are key=value files built into the program (lang/*.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorv::i18n {

// One entry of the process-wide language table. The key map is built from the
// text on the first lookup in that language and never changes afterwards.
struct Language {
    std::string_view code;          // "en", "de", ..., "zh-Hant"
    std::string display_name;       // value of `lang.name`, or the code
    std::string_view text;          // the built-in language text
    mutable std::once_flag map_built;
    mutable std::unordered_map<std::string_view, std::string> map;
};

// Parses a language text (one key=value per line, "#" comments, "\n" in a
// value becomes a line feed, later duplicates win). Keys borrow from `text`.
std::unordered_map<std::string_view, std::string> parse_translations(std::string_view text);

// The ten languages, English first, the others by the bytes of their codes.
std::span<const Language> language_table();

std::string_view tr(std::string_view key);
std::optional<std::string_view> tr_opt(std::string_view key);

struct TrArg {
    std::string_view name;
    std::string value;
};
// tr(key) with every "{name}" replaced by its value, arguments in order.
std::string tr_with(std::string_view key, std::initializer_list<TrArg> args);
// The placeholder step of tr_with on any template.
std::string fill_placeholders(std::string text, std::initializer_list<TrArg> args);

std::string_view current_language();
// True when a language was found for the code (or its normalised form) and made current.
bool set_language(std::string_view code);
// The first of LC_ALL, LC_MESSAGES, LANG that is set and not empty.
std::optional<std::string> language_from_env();
void apply_env_language();
// pt_BR.UTF-8 -> "pt", de_DE@euro -> "de", zh_TW -> "zh-Hant", zh_CN -> "zh".
std::optional<std::string> normalize_language_code(std::string_view name);
// "sc" for zh, "tc" for zh-Hant, "jp" for ja, "kr" for ko.
std::optional<std::string_view> cjk_variant(std::string_view code);
// The value in that language only, without falling back to English.
std::optional<std::string_view> language_lookup(const Language& language, std::string_view key);

// Unicode White_Space trimmed at both ends of UTF-8 text.
std::string_view trim_unicode(std::string_view text);

}  // namespace zorv::i18n
