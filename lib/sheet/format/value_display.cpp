// Display text of any value under a number format. Texts use the format's
// text section; booleans and errors ignore the format.
#include "sheet/format/value_display.h"

#include <cstddef>

#include "sheet/value/unicode.h"

namespace zorv::sheet {
namespace {

// A text value stops growing once it passes this many bytes.
constexpr size_t kMaxTextBytes = 1'048'576;

const FormatSection* text_section(const NumberFormat& format) {
    if (format.is_general) return nullptr;
    if (format.sections.size() >= 4) return &format.sections[3];
    for (const FormatSection& section : format.sections)
        for (const FormatPart& part : section.parts)
            if (std::holds_alternative<format_part::Text>(part)) return &section;
    return nullptr;
}

}  // namespace

FormattedText format_value(const Value& value, const NumberFormat& format, const NumberLocale& locale) {
    switch (value.tag()) {
        case ValueTag::Empty: return FormattedText{};
        case ValueTag::Number: return format_number(value.as_number(), format, locale);
        case ValueTag::Text: {
            const FormatSection* section = text_section(format);
            if (!section) return FormattedText{value.as_text(), std::nullopt};
            FormattedText result;
            result.colour = section->colour;
            for (const FormatPart& part : section->parts) {
                if (result.text.size() > kMaxTextBytes) break;
                if (std::holds_alternative<format_part::Text>(part)) result.text += value.as_text();
                else if (auto* lit = std::get_if<format_part::Literal>(&part)) result.text += lit->text;
            }
            return result;
        }
        case ValueTag::Bool: {
            bool comma = locale.decimal_separator == ',';
            const char* word = value.as_bool() ? (comma ? "VERDADERO" : "TRUE") : (comma ? "FALSO" : "FALSE");
            return FormattedText{word, std::nullopt};
        }
        case ValueTag::Error: return FormattedText{std::string(cell_error_text(value.as_error())), std::nullopt};
        case ValueTag::Array:
        case ValueTag::Lambda: break;
    }
    return FormattedText{std::string(cell_error_text(CellError::Value)), std::nullopt};
}

FormattedText formatted_text_string(const FormattedText& formatted) {
    FormattedText result;
    result.colour = formatted.colour;
    result.text.reserve(formatted.text.size());
    for (char c : formatted.text)
        if (c != kFillMarker) result.text += c;
    return result;
}

std::string accounting_format_code(std::string_view symbol, bool symbol_after, unsigned decimals) {
    std::string dec = decimals == 0 ? std::string() : "." + std::string(decimals, '0');
    std::string q(decimals, '?');
    std::string sym(symbol);
    if (symbol.empty())
        return "_-* #,##0" + dec + "_-;-* #,##0" + dec + "_-;_-* \"-\"" + q + "_-;_-@_-";
    if (symbol_after)
        return "_-* #,##0" + dec + " \"" + sym + "\"_-;-* #,##0" + dec + " \"" + sym + "\"_-;_-* \"-\"" + q +
               " \"" + sym + "\"_-;_-@_-";
    return "_(\"" + sym + "\"* #,##0" + dec + "_);_(\"" + sym + "\"* (#,##0" + dec + ");_(\"" + sym +
           "\"* \"-\"" + q + "_);_(@_)";
}

}  // namespace zorv::sheet
