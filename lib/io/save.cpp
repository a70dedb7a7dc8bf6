// Save entries: check the format against the model, produce the whole file in
// memory, encrypt packages when a password is given, then replace the target
// through write_file_bytes.
#include "io/save.h"

#include <array>
#include <span>
#include <vector>

#include "io/open.h"
#include "io/xlsx/write/xlsx_save.h"
#include "io/crypto/ooxml_encrypt.h"
#include "io/odf_crypto/odf_encrypt.h"
#include "io/probe/detect.h"

namespace zorv::io {

namespace {

namespace fs = std::filesystem;

std::string lower_extension(const fs::path& path) { return path_extension(path.native()).value_or(""); }

bool is_one_of(std::string_view value, std::span<const std::string_view> list) {
    for (std::string_view item : list)
        if (item == value) return true;
    return false;
}

bool has_password(std::optional<std::string_view> password) { return password && !password->empty(); }

Status write_with_password(const fs::path& path, Bytes bytes, FileFormat format,
                           std::optional<std::string_view> password) {
    if (has_password(password)) {
        const bool ooxml = format == FileFormat::Xlsx || format == FileFormat::Docx || format == FileFormat::Pptx;
        const bool odf = format == FileFormat::Ods || format == FileFormat::Odt || format == FileFormat::Odp;
        // Plain bytes are never written in place of encrypted ones: an
        // encryption failure ends the save.
        if (ooxml) {
            auto encrypted = encrypt_ooxml_package(bytes, *password);
            if (!encrypted) return make_error("the package could not be encrypted");
            bytes = std::move(*encrypted);
        } else if (odf) {
            bytes = ZORV_TRY(encrypt_odf_package(bytes, *password));
        }
    }
    return write_file_bytes(path, bytes);
}

}  // namespace

Status check_save_format(SaveModelKind kind, FileFormat format) {
    using F = FileFormat;
    switch (kind) {
        case SaveModelKind::Workbook:
            if (format == F::Xlsx || format == F::Ods || format == F::Csv || format == F::Tsv || format == F::FlatOds)
                return {};
            return make_error("format not valid for a spreadsheet");
        case SaveModelKind::Document:
            if (format == F::Docx || format == F::Odt || format == F::Markdown || format == F::Rtf ||
                format == F::Text || format == F::FlatOdt)
                return {};
            return make_error("format not valid for a document");
        case SaveModelKind::Presentation:
            if (format == F::Pptx || format == F::Odp) return {};
            return make_error("format not valid for a presentation");
    }
    return make_error("format not valid for a document");
}

OoxmlSaveFlags ooxml_flags_from_extension(const fs::path& path) {
    static constexpr std::array<std::string_view, 7> kMacro = {"xlsm", "xltm", "docm", "dotm", "pptm", "potm", "ppsm"};
    static constexpr std::array<std::string_view, 4> kTemplate = {"xltx", "xltm", "dotx", "dotm"};
    std::string ext = lower_extension(path);
    OoxmlSaveFlags flags;
    if (ext.size() != 4) return flags;
    flags.macro_enabled = is_one_of(ext, kMacro);
    flags.template_file = is_one_of(ext, kTemplate);
    return flags;
}

OoxmlSaveFlags ooxml_save_flags(const fs::path& path, bool has_macro_project) {
    static constexpr std::array<std::string_view, 8> kOoxml = {"xlsx", "xlsm", "xltx", "xltm",
                                                               "docx", "docm", "dotx", "dotm"};
    if (is_one_of(lower_extension(path), kOoxml)) return ooxml_flags_from_extension(path);
    OoxmlSaveFlags flags;
    flags.macro_enabled = has_macro_project;
    return flags;
}

OoxmlSaveFlags presentation_save_flags(const fs::path& path, bool has_macro_project) {
    static constexpr std::array<std::string_view, 6> kPresentation = {"pptx", "pptm", "potx",
                                                                      "potm", "ppsx", "ppsm"};
    std::string ext = lower_extension(path);
    OoxmlSaveFlags flags;
    if (is_one_of(ext, kPresentation)) {
        flags.macro_enabled = ext[3] == 'm';
        flags.template_file = ext.starts_with("pot");
        flags.slideshow = ext.starts_with("pps");
    } else {
        flags.macro_enabled = has_macro_project;
    }
    return flags;
}

std::string save_unsupported_text(FileFormat format) {
    return "saving " + std::string(format_kind_text(format)) + " is not supported yet";
}

namespace {

// "a", "a and b", "a, b and c".
std::string joined_kinds(const std::vector<std::string>& kinds) {
    std::string out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) out += i + 1 == kinds.size() ? " and " : ", ";
        out += kinds[i];
    }
    return out;
}

}  // namespace

std::optional<std::string> skipped_content_refusal(const sheet::Workbook& workbook) {
    std::vector<std::string> groups;
    for (const auto& sheet : workbook.sheets) {
        if (sheet.skipped.kinds.empty()) continue;
        groups.push_back("the " + joined_kinds(sheet.skipped.kinds) + " of sheet '" + sheet.name + "'");
    }
    if (!workbook.skipped.kinds.empty())
        groups.push_back("the " + joined_kinds(workbook.skipped.kinds) + " of the workbook");
    if (groups.empty()) return std::nullopt;
    std::string text = "saving would drop ";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) text += ", ";
        text += groups[i];
    }
    return text + "; nothing was written";
}

bool format_keeps_whole_workbook(FileFormat format) {
    return format != FileFormat::Csv && format != FileFormat::Tsv;
}

Status save_workbook_file(const sheet::Workbook& workbook, const fs::path& path, FileFormat format,
                          std::optional<std::string_view> password) {
    ZORV_TRY_STATUS(check_save_format(SaveModelKind::Workbook, format));
    if (format_keeps_whole_workbook(format))
        if (auto refusal = skipped_content_refusal(workbook)) return make_error(*refusal);
    if (format != FileFormat::Xlsx) return make_error(save_unsupported_text(format));
    // An extension that names no workbook kind keeps a macro project.
    OoxmlSaveFlags flags = ooxml_save_flags(path, workbook.kept.macro_project != nullptr);
    Bytes bytes = ZORV_TRY(write_xlsx(workbook, flags.macro_enabled, flags.template_file));
    return write_with_password(path, std::move(bytes), format, password);
}

}  // namespace zorv::io
