// The language table, the parsing of language texts and the lookups. The table
// and each key map are built once (call_once) and then read without locks; the
// current language is one atomic index read once per lookup.
#include "i18n/translations.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

namespace {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes the code point starting at `pos`; gives its length (0 when invalid).
std::size_t decode_at(std::string_view s, std::size_t pos, char32_t& out) {
    unsigned char b = static_cast<unsigned char>(s[pos]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || pos + len > s.size()) return 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t i = 1; i < len; ++i) {
        unsigned char cont = static_cast<unsigned char>(s[pos + i]);
        if ((cont & 0xC0) != 0x80) return 0;
        c = (c << 6) | (cont & 0x3F);
    }
    out = c;
    return len;
}

// Start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
    std::size_t pos = end - 1;
    while (pos > 0 && end - pos < 4 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
    return pos;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Calls `visit` with each trimmed line of a language text.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(trim_unicode(line));
    }
}

std::string unescape_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string display_name_of(std::string_view code, std::string_view text) {
    std::string name;
    bool found = false;
    for_each_line(text, [&](std::string_view line) {
        if (found || line.substr(0, 9) != "lang.name") return;
        std::string_view rest = trim_unicode(line.substr(9));
        if (rest.empty() || rest.front() != '=') return;
        name = std::string(trim_unicode(rest.substr(1)));
        found = true;
    });
    return found ? name : std::string(code);
}

// English first; otherwise by bytes, a prefix before the longer code.
bool language_before(std::string_view a, std::string_view b) {
    if (a == "en") return b != "en";
    if (b == "en") return false;
    return a < b;
}

struct LanguageTable {
    std::array<Language, 10> entries;
};

const LanguageTable& table() {
    static const std::unique_ptr<LanguageTable> built = [] {
        std::array<std::pair<std::string_view, std::string_view>, 10> sources = {{
            {"en", kLangTextEn},
            {"de", kLangTextDe},
            {"es", kLangTextEs},
            {"fr", kLangTextFr},
            {"it", kLangTextIt},
            {"ja", kLangTextJa},
            {"ko", kLangTextKo},
            {"pt", kLangTextPt},
            {"zh", kLangTextZh},
            {"zh-Hant", kLangTextZhHant},
        }};
        std::stable_sort(sources.begin(), sources.end(),
                         [](const auto& a, const auto& b) { return language_before(a.first, b.first); });
        auto t = std::make_unique<LanguageTable>();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            t->entries[i].code = sources[i].first;
            t->entries[i].text = sources[i].second;
            t->entries[i].display_name = display_name_of(sources[i].first, sources[i].second);
        }
        return t;
    }();
    return *built;
}

std::atomic<std::size_t> g_current{0};

const std::unordered_map<std::string_view, std::string>& key_map(const Language& language) {
    std::call_once(language.map_built, [&] { language.map = parse_translations(language.text); });
    return language.map;
}

std::optional<std::size_t> find_code(std::string_view code) {
    const auto& entries = table().entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (ascii_iequal(entries[i].code, code)) return i;
    return std::nullopt;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c = 0;
        std::size_t len = decode_at(text, begin, c);
        if (len == 0 || !is_unicode_space(c)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = previous_start(text, end);
        char32_t c = 0;
        std::size_t len = decode_at(text, start, c);
        if (len == 0 || start + len != end || !is_unicode_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::unordered_map<std::string_view, std::string> parse_translations(std::string_view text) {
    std::unordered_map<std::string_view, std::string> map;
    for_each_line(text, [&](std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        std::string_view key = trim_unicode(line.substr(0, eq));
        map[key] = unescape_value(trim_unicode(line.substr(eq + 1)));
    });
    return map;
}

std::span<const Language> language_table() { return table().entries; }

std::optional<std::string_view> language_lookup(const Language& language, std::string_view key) {
    const auto& map = key_map(language);
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return std::string_view(it->second);
}

std::optional<std::string_view> tr_opt(std::string_view key) {
    const auto& entries = table().entries;
    std::size_t current = g_current.load(std::memory_order_relaxed);
    if (auto found = language_lookup(entries[current], key)) return found;
    if (current != 0) return language_lookup(entries[0], key);
    return std::nullopt;
}

std::string_view tr(std::string_view key) { return tr_opt(key).value_or(key); }

std::string fill_placeholders(std::string text, std::initializer_list<TrArg> args) {
    for (const TrArg& arg : args) {
        std::string placeholder = "{" + std::string(arg.name) + "}";
        std::string out;
        std::size_t pos = 0;
        while (true) {
            std::size_t hit = text.find(placeholder, pos);
            if (hit == std::string::npos) break;
            out.append(text, pos, hit - pos).append(arg.value);
            pos = hit + placeholder.size();
        }
        out.append(text, pos, std::string::npos);
        text = std::move(out);
    }
    return text;
}

std::string tr_with(std::string_view key, std::initializer_list<TrArg> args) {
    return fill_placeholders(std::string(tr(key)), args);
}

std::string_view current_language() { return table().entries[g_current.load(std::memory_order_relaxed)].code; }

bool set_language(std::string_view code) {
    std::string_view trimmed = trim_unicode(code);
    std::optional<std::size_t> index = find_code(trimmed);
    if (!index) {
        std::optional<std::string> normalized = normalize_language_code(trimmed);
        if (!normalized) return false;
        index = find_code(*normalized);
        if (!index) return false;
    }
    g_current.store(*index, std::memory_order_relaxed);
    return true;
}

std::optional<std::string> language_from_env() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return std::string(value);
    }
    return std::nullopt;
}

void apply_env_language() {
    // False only means the environment names a language not shipped ("C", "xx_YY"):
    // the language in force stays, as intended, so there is nothing to report.
    if (std::optional<std::string> code = language_from_env()) (void)set_language(*code);
}

std::optional<std::string> normalize_language_code(std::string_view name) {
    std::string_view base = name.substr(0, name.find_first_of("@."));
    std::string text(base);
    for (char& c : text) {
        if (c == '_') c = '-';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::string_view rest = text;
    std::size_t dash = rest.find('-');
    std::string primary(rest.substr(0, dash));
    if (primary.empty()) return std::nullopt;
    if (primary != "zh") return primary;
    while (dash != std::string_view::npos) {
        rest = rest.substr(dash + 1);
        dash = rest.find('-');
        std::string_view subtag = rest.substr(0, dash);
        if (subtag == "tw" || subtag == "hk" || subtag == "mo" || subtag == "hant") return "zh-Hant";
    }
    return "zh";
}

std::optional<std::string_view> cjk_variant(std::string_view code) {
    std::optional<std::string> normalized = normalize_language_code(code);
    if (!normalized) return std::nullopt;
    if (*normalized == "zh") return "sc";
    if (*normalized == "zh-Hant") return "tc";
    if (*normalized == "ja") return "jp";
    if (*normalized == "ko") return "kr";
    return std::nullopt;
}

}  // namespace zorv::i18n
