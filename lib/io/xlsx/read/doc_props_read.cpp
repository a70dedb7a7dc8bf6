// Elements are matched by local name, so any prefix is accepted. Core texts
// are trimmed; custom values keep the type their element names. Core
// elements beyond the model's fields (last modified by, revision, status...)
// travel in DocProperties::extra under their written names.
#include "io/xlsx/read/doc_props_read.h"

#include <string>
#include <string_view>

#include "io/xml/xml_reader.h"
#include "sheet/value/value.h"

namespace zorv::io {

namespace {

// Positions in DocProperties::texts.
enum DocText : std::size_t {
    kTitle = 0, kSubject = 1, kCreator = 2, kKeywords = 3, kDescription = 4, kCreated = 5,
    kCompany = 6, kManager = 7, kCategory = 8,
};

enum PropType : std::uint8_t { kPropText = 0, kPropNumber = 1, kPropBool = 2, kPropDate = 3 };

std::string trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

Result<std::string> part_text(const ZipArchive& archive, std::string_view name) {
    if (!zip_find_entry(archive, name)) return std::string();
    std::string out = ZORV_TRY(zip_read_text(archive, name));
    if (out.starts_with("\xEF\xBB\xBF")) out.erase(0, 3);
    return out;
}

// Calls visit(local name, reader) at every start tag.
template <typename Visit>
void each_start(std::string_view text, Visit visit) {
    XmlReader reader{text};
    for (;;) {
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) return;
        if (const auto* start = std::get_if<XmlStart>(&event)) visit(xml_local_name(start->name), start->attrs, reader);
    }
}

void read_core(std::string_view text, sheet::DocProperties& props) {
    static constexpr std::pair<std::string_view, std::size_t> kFields[] = {
        {"title", kTitle},           {"creator", kCreator},   {"subject", kSubject}, {"keywords", kKeywords},
        {"description", kDescription}, {"category", kCategory}, {"created", kCreated}};
    static constexpr std::pair<std::string_view, std::string_view> kExtra[] = {
        {"lastModifiedBy", "cp:lastModifiedBy"}, {"revision", "cp:revision"},     {"lastPrinted", "cp:lastPrinted"},
        {"contentStatus", "cp:contentStatus"},   {"version", "cp:version"},       {"identifier", "dc:identifier"},
        {"language", "dc:language"}};
    each_start(text, [&](std::string_view local, std::string_view, XmlReader& reader) {
        for (const auto& [name, index] : kFields)
            if (local == name) {
                props.texts[index] = trimmed(xml_read_text(reader));
                return;
            }
        for (const auto& [name, written] : kExtra)
            if (local == name) {
                std::string value = trimmed(xml_read_text(reader));
                for (auto& entry : props.extra)
                    if (entry.name == written) {
                        entry.value = std::move(value);
                        return;
                    }
                props.extra.push_back(sheet::CustomProperty{std::string(written), kPropText, std::move(value)});
                return;
            }
    });
}

void read_app(std::string_view text, sheet::DocProperties& props) {
    each_start(text, [&](std::string_view local, std::string_view, XmlReader& reader) {
        if (local == "Company") props.texts[kCompany] = trimmed(xml_read_text(reader));
        else if (local == "Manager") props.texts[kManager] = trimmed(xml_read_text(reader));
    });
}

sheet::CustomProperty custom_value(std::string name, std::string_view local, std::string text) {
    static constexpr std::string_view kNumbers[] = {"i1", "i2",  "i4",  "i8",  "r4",   "r8",     "int",
                                                    "ui1", "ui2", "ui4", "ui8", "uint", "decimal"};
    for (std::string_view number : kNumbers)
        if (local == number) {
            std::string value = trimmed(text);
            if (sheet::parse_decimal_number(value)) return {std::move(name), kPropNumber, std::move(value)};
            return {std::move(name), kPropText, std::move(text)};
        }
    if (local == "bool") {
        const std::string value = trimmed(text);
        return {std::move(name), kPropBool, value == "1" || value == "true" ? "true" : "false"};
    }
    if (local == "date" || local == "filetime") return {std::move(name), kPropDate, trimmed(text)};
    return {std::move(name), kPropText, std::move(text)};
}

void read_custom(std::string_view text, sheet::DocProperties& props) {
    std::optional<std::string> pending;
    each_start(text, [&](std::string_view local, std::string_view attrs, XmlReader& reader) {
        if (local == "property") {
            pending = xml_attr(attrs, "name").value_or("");
        } else if (pending) {
            props.custom.push_back(custom_value(std::move(*pending), local, xml_read_text(reader)));
            pending.reset();
        }
    });
}

}  // namespace

Result<sheet::DocProperties> read_ooxml_properties(const ZipArchive& archive) {
    sheet::DocProperties props;
    read_core(ZORV_TRY(part_text(archive, "docProps/core.xml")), props);
    read_app(ZORV_TRY(part_text(archive, "docProps/app.xml")), props);
    read_custom(ZORV_TRY(part_text(archive, "docProps/custom.xml")), props);
    return props;
}

}  // namespace zorv::io
