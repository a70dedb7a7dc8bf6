// Files of the commands. Every message names the path as the user typed it,
// so a script's log shows which argument failed.
#include "app/cli/command_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "io/probe/detect.h"
#include "io/save.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode.h"
#include "sheet/value/unicode_classes.h"
#include "sheet/workbook/names.h"

namespace zorv::app {

namespace {

namespace fs = std::filesystem;

// Decimal digits after an optional "+", no blanks, without overflow.
std::optional<std::uint64_t> parse_plain_count(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool is_file_name_forbidden(char32_t c) {
    switch (c) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return true;
        default:
            return c < 0x20 || (c >= 0x7F && c <= 0x9F);
    }
}

// The text with each character a file name cannot hold replaced by "_".
std::string forbidden_replaced(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t len = 1;
        const char32_t c = sheet::utf8_decode_at(text, pos, len);
        if (is_file_name_forbidden(c))
            out += '_';
        else
            out.append(text.substr(pos, len));
        pos += len;
    }
    return out;
}

bool is_device_name(std::string_view stem) {
    static const std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    const std::string upper = sheet::ascii_uppered(sheet::trim_white_space(stem));
    if (std::find(plain.begin(), plain.end(), upper) != plain.end()) return true;
    if (upper == "CONIN$" || upper == "CONOUT$") return true;
    for (std::string_view prefix : {std::string_view("COM"), std::string_view("LPT")}) {
        if (upper.size() < 4 || upper.compare(0, 3, prefix) != 0) continue;
        const std::string_view rest = std::string_view(upper).substr(3);
        if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') return true;
        // Superscript one, two and three.
        if (rest == "\xC2\xB9" || rest == "\xC2\xB2" || rest == "\xC2\xB3") return true;
    }
    return false;
}

// A name safe for a file: its last path part, forbidden characters replaced,
// trimmed; the fallback when only dots or nothing remain.
std::string sanitize_file_name(std::string_view name, std::string_view fallback) {
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::string cleaned = forbidden_replaced(name);
    std::string trimmed(sheet::trim_white_space(cleaned));
    if (trimmed.find_first_not_of('.') == std::string::npos) return std::string(fallback);
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
    if (is_device_name(std::string_view(trimmed).substr(0, trimmed.find('.')))) trimmed.insert(0, "_");
    return trimmed;
}

// The components of a path as written, "." components and a trailing separator left out.
std::vector<std::string> path_components(const fs::path& path) {
    std::vector<std::string> parts;
    for (const fs::path& part : path) {
        const std::string text = part.string();
        if (text.empty() || text == ".") continue;
        parts.push_back(text);
    }
    return parts;
}

}  // namespace

Result<io::OpenedDocument> open_for_command(const std::string& path, const ParsedArgs& args,
                                            io::LoadPurpose purpose) {
    const std::optional<std::string> password = option_value(args, "password");
    std::optional<std::string_view> password_view;
    if (password) password_view = *password;
    Result<io::OpenedDocument> opened = io::open_document_file(fs::path(path), password_view, purpose);
    if (!opened.ok()) {
        const std::string& error = opened.message();
        const std::string hint = error == io::kOpenNeedsPasswordText ? " (use --password)" : "";
        return make_error(path + ": " + error + hint);
    }
    return opened;
}

Result<OpenedWorkbook> open_workbook_for_command(const std::string& path, const ParsedArgs& args,
                                                 io::LoadPurpose purpose) {
    io::OpenedDocument opened = ZORV_TRY(open_for_command(path, args, purpose));
    auto* workbook = std::get_if<std::unique_ptr<sheet::Workbook>>(&opened.model);
    if (!workbook || !*workbook) return make_error(path + ": not a spreadsheet");
    return OpenedWorkbook{std::move(**workbook), opened.format};
}

void keep_until_exit(sheet::Workbook&& workbook) {
    // Never destroyed, so nothing frees it when the process ends.
    static auto* kept = new std::unique_ptr<sheet::Workbook>();
    *kept = std::make_unique<sheet::Workbook>(std::move(workbook));
}

Result<std::uint32_t> choose_sheet(const sheet::Workbook& workbook, const std::optional<std::string>& sheet_text) {
    const auto& sheets = workbook.sheets;
    if (!sheet_text) {
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].visibility == sheet::SheetVisibility::Visible) return static_cast<std::uint32_t>(i);
        return 0u;
    }
    if (const auto found = sheet::find_name_ci(sheets, *sheet_text)) return *found;
    if (const auto number = parse_plain_count(*sheet_text); number && *number >= 1 && *number <= sheets.size())
        return static_cast<std::uint32_t>(*number - 1);
    std::string names;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0) names += ", ";
        names += sheets[i].name;
    }
    return make_error("no sheet '" + *sheet_text + "' (sheets: " + names + ")");
}

Result<OutputTarget> output_target(const std::string& input_path, io::FileFormat input_format, const ParsedArgs& args) {
    if (const std::optional<std::string> output = option_value(args, "output")) {
        const io::FileFormat format = io::probe_format(*output);
        if (format == io::FileFormat::Unknown) return make_error("unknown format of '" + *output + "'");
        return OutputTarget{*output, format};
    }
    return OutputTarget{input_path, input_format};
}

Status save_workbook_for_command(const sheet::Workbook& workbook, const std::string& path, io::FileFormat format,
                                 const ParsedArgs& args) {
    using io::FileFormat;
    if (format != FileFormat::Xlsx && format != FileFormat::Ods && format != FileFormat::Csv &&
        format != FileFormat::Tsv && format != FileFormat::FlatOds)
        return make_error(path + ": can't save as ." + std::string(format_extension(format)) +
                          "; use --output with another extension");
    // Only the package formats can carry a password; text formats are saved in the clear.
    std::optional<std::string> password;
    if (format == FileFormat::Xlsx || format == FileFormat::Ods) password = option_value(args, "password");
    std::optional<std::string_view> password_view;
    if (password) password_view = *password;
    const Status saved = io::save_workbook_file(workbook, fs::path(path), format, password_view);
    if (!saved.ok()) return make_error(path + ": " + saved.message());
    return {};
}

Status check_not_same_file(const std::string& input_path, const std::string& output_path) {
    std::error_code in_error;
    std::error_code out_error;
    const fs::path input_real = fs::canonical(fs::path(input_path), in_error);
    const fs::path output_real = fs::canonical(fs::path(output_path), out_error);
    bool same = false;
    if (!in_error && !out_error)
        same = input_real == output_real;
    else
        same = path_components(fs::path(input_path)) == path_components(fs::path(output_path));
    if (same) return make_error(input_path + ": the output would replace the input; use --out DIR");
    return {};
}

std::string file_stem_or_out(std::string_view path) {
    // Trailing separators and "." components do not count.
    for (;;) {
        if (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
            path.remove_suffix(1);
        else if (path.size() > 2 && path.back() == '.' &&
                 (path[path.size() - 2] == '/' || path[path.size() - 2] == '\\'))
            path.remove_suffix(2);
        else
            break;
    }
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == ".." || name == "." || name == "/") return "out";
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    std::string out;
    std::size_t pos = 0;
    // Invalid UTF-8 bytes become U+FFFD.
    while (pos < stem.size()) {
        std::size_t len = 1;
        const char32_t c = sheet::utf8_decode_at(stem, pos, len);
        sheet::utf8_append(out, c);
        pos += len;
    }
    return out;
}

std::string safe_file_stem(std::string_view text) {
    const std::string replaced = forbidden_replaced(text);
    std::string_view trimmed = sheet::trim_white_space(replaced);
    while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
    return sanitize_file_name(trimmed, "");
}

std::string expand_name_pattern(std::string_view pattern, std::uint64_t record, std::size_t width,
                                const std::vector<std::string>& field_names,
                                const std::vector<std::string>& field_values) {
    std::string out;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char ch = pattern[pos];
        if (ch == '{' && pos + 1 < pattern.size() && pattern[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }
        if (ch == '}' && pos + 1 < pattern.size() && pattern[pos + 1] == '}') {
            out += '}';
            pos += 2;
            continue;
        }
        if (ch != '{') {
            out += ch;
            ++pos;
            continue;
        }
        const std::size_t close = pattern.find('}', pos + 1);
        if (close == std::string_view::npos) {
            out.append(pattern.substr(pos));
            break;
        }
        const std::string_view name = pattern.substr(pos + 1, close - pos - 1);
        if (name == "n") {
            std::string number = std::to_string(record);
            if (number.size() < width) number.insert(0, width - number.size(), '0');
            out += number;
        } else {
            const auto field = std::find_if(field_names.begin(), field_names.end(),
                                            [&](const std::string& f) { return sheet::name_eq_ci(f, name); });
            if (field != field_names.end()) {
                const std::size_t index = static_cast<std::size_t>(field - field_names.begin());
                if (index < field_values.size()) out += field_values[index];
            } else {
                out.append(pattern.substr(pos, close - pos + 1));
            }
        }
        pos = close + 1;
    }
    return safe_file_stem(out);
}

std::string_view format_extension(io::FileFormat format) {
    static constexpr std::array<std::string_view, 21> extensions = {
        "xlsx", "ods",  "csv",  "tsv", "docx", "odt", "md",  "rtf",   "txt", "xls", "xlsb",
        "doc",  "fods", "fodt", "pdf", "pptx", "odp", "ppt", "accdb", "dbf", "eml"};
    const auto code = static_cast<std::size_t>(format);
    return code < extensions.size() ? extensions[code] : std::string_view();
}

Result<std::string> single_file_argument(const std::vector<std::string>& positional) {
    if (positional.empty()) return make_error("no file given");
    if (positional.size() > 1) return make_error("unexpected argument '" + positional[1] + "'");
    return positional.front();
}

Result<SheetRange> resolve_range_argument(const sheet::Workbook& workbook, std::uint32_t default_sheet,
                                          std::string_view text) {
    std::uint32_t sheet_index = default_sheet;
    std::string_view reference = text;
    if (const std::size_t bang = text.find('!'); bang != std::string_view::npos) {
        std::string_view quoted = text.substr(0, bang);
        std::string name;
        if (quoted.size() >= 2 && quoted.front() == '\'' && quoted.back() == '\'') {
            quoted = quoted.substr(1, quoted.size() - 2);
            for (std::size_t i = 0; i < quoted.size(); ++i) {
                name += quoted[i];
                if (quoted[i] == '\'' && i + 1 < quoted.size() && quoted[i + 1] == '\'') ++i;
            }
        } else {
            name = std::string(quoted);
        }
        const auto found = sheet::find_name_ci(workbook.sheets, name);
        if (!found) return make_error("no sheet '" + name + "'");
        sheet_index = *found;
        reference = text.substr(bang + 1);
    }
    if (sheet_index >= workbook.sheets.size()) return make_error("no sheet '" + std::string(reference) + "'");

    std::string cleaned;
    for (char ch : reference)
        if (ch != '$') cleaned += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

    if (const auto range = sheet::parse_range_ref(cleaned);
        range && range->last_row <= sheet::kLastRow && range->last_col <= sheet::kLastCol)
        return SheetRange{sheet_index, *range};

    if (const std::size_t colon = cleaned.find(':'); colon != std::string::npos) {
        const std::string_view first = std::string_view(cleaned).substr(0, colon);
        const std::string_view last = std::string_view(cleaned).substr(colon + 1);
        const auto extent = sheet::sheet_used_extent(workbook.sheets[sheet_index]);
        const std::uint32_t used_row = extent ? extent->first : 0;
        const std::uint32_t used_col = extent ? extent->second : 0;
        auto letters_only = [](std::string_view s) {
            return !s.empty() && s.size() <= 3 &&
                   std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        };
        if (letters_only(first) && letters_only(last)) {
            const auto a = sheet::column_from_letters(first);
            const auto b = sheet::column_from_letters(last);
            if (a && b) return SheetRange{sheet_index, {0, std::min(*a, *b), used_row, std::max(*a, *b)}};
        }
        const auto a = parse_plain_count(first);
        const auto b = parse_plain_count(last);
        if (a && b && *a >= 1 && *b >= 1 && *a <= sheet::kSheetRows && *b <= sheet::kSheetRows) {
            const auto low = static_cast<std::uint32_t>(std::min(*a, *b) - 1);
            const auto high = static_cast<std::uint32_t>(std::max(*a, *b) - 1);
            return SheetRange{sheet_index, {low, 0, high, used_col}};
        }
    }

    if (const auto named = sheet::name_to_range(workbook, sheet_index, reference);
        named && named->sheet < workbook.sheets.size() && named->range.last_row <= sheet::kLastRow &&
        named->range.last_col <= sheet::kLastCol)
        return SheetRange{named->sheet, named->range};

    return make_error("'" + std::string(text) + "' is not a cell, range or name");
}

}  // namespace zorv::app
