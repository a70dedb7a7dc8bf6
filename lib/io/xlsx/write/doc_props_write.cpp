// The document properties parts of a written package. The creation time kept
// from the opened file is written back; the modification time is the save's.
#include "io/xlsx/write/doc_props_write.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "io/xlsx/write/cell_values_write.h"
#include "io/xml/xml_escape.h"

namespace zorv::io {

namespace {

// Positions in DocProperties::texts.
enum DocText : std::size_t {
    kTitle = 0, kSubject = 1, kCreator = 2, kKeywords = 3, kDescription = 4, kCreated = 5,
    kCompany = 6, kManager = 7, kCategory = 8,
};

// Types of CustomProperty values.
enum PropType : std::uint8_t { kPropText = 0, kPropNumber = 1, kPropBool = 2, kPropDate = 3 };

std::string utc_now_w3c() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

// A kept creation time is written only when it reads as a date: other text in
// that field would make the part invalid.
bool looks_like_w3c_date(std::string_view text) {
    if (text.size() < 10) return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return text[4] == '-' && text[7] == '-';
}

void element(std::string& out, std::string_view name, std::string_view text) {
    if (text.empty()) return;
    out += "<";
    out += name;
    out += ">";
    out += xml_escape(text).str();
    out += "</";
    out += name;
    out += ">";
}

}  // namespace

std::string core_properties_xml(const sheet::Workbook& workbook) {
    const auto& texts = workbook.properties.texts;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out +=
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    element(out, "dc:title", texts[kTitle]);
    element(out, "dc:subject", texts[kSubject]);
    element(out, "dc:creator", texts[kCreator]);
    element(out, "cp:keywords", texts[kKeywords]);
    element(out, "dc:description", texts[kDescription]);
    element(out, "cp:category", texts[kCategory]);
    // Further core properties of an opened file go back as they were read.
    static constexpr std::string_view kKeptCore[] = {"cp:lastModifiedBy", "cp:revision", "cp:lastPrinted",
                                                     "cp:contentStatus",  "cp:version",  "dc:identifier",
                                                     "dc:language"};
    for (std::string_view name : kKeptCore) {
        for (const auto& extra : workbook.properties.extra) {
            if (extra.name == name) element(out, name, extra.value);
        }
    }
    const std::string now = utc_now_w3c();
    const std::string& created = looks_like_w3c_date(texts[kCreated]) ? texts[kCreated] : now;
    out += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    out += xml_escape(created).str();
    out += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
           "</dcterms:modified></cp:coreProperties>";
    return out;
}

std::string app_properties_xml(const sheet::Workbook& workbook) {
    const auto& texts = workbook.properties.texts;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out +=
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<Application>Zorvalen</Application>";
    element(out, "Manager", texts[kManager]);
    element(out, "Company", texts[kCompany]);
    out += "</Properties>";
    return out;
}

std::optional<std::string> custom_properties_xml(const sheet::Workbook& workbook) {
    const auto& custom = workbook.properties.custom;
    if (custom.empty()) return std::nullopt;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out +=
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
    for (std::size_t i = 0; i < custom.size(); ++i) {
        const auto& property = custom[i];
        out += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"" + std::to_string(i + 2) +
               "\" name=\"";
        out += xml_escape(property.name).str();
        out += "\">";
        const auto number = property.type == kPropNumber ? sheet::parse_decimal_number(property.value)
                                                         : std::optional<double>{};
        if (number && std::isfinite(*number)) {
            if (std::fabs(*number) < 2e9 && *number == std::trunc(*number)) {
                out += "<vt:i4>" + cell_number_text(*number) + "</vt:i4>";
            } else {
                out += "<vt:r8>" + cell_number_text(*number) + "</vt:r8>";
            }
        } else if (property.type == kPropBool) {
            const bool on = property.value == "1" || property.value == "true";
            out += on ? "<vt:bool>true</vt:bool>" : "<vt:bool>false</vt:bool>";
        } else if (property.type == kPropDate) {
            std::string date = property.value;
            if (date.size() == 10) date += "T00:00:00Z";
            out += "<vt:filetime>";
            out += xml_escape(date).str();
            out += "</vt:filetime>";
        } else {
            out += "<vt:lpwstr>";
            out += xml_escape(property.value).str();
            out += "</vt:lpwstr>";
        }
        out += "</property>";
    }
    out += "</Properties>";
    return out;
}

}  // namespace zorv::io
