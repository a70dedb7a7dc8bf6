// The one-byte code of every file format the suite knows. The numbers travel
// between subsystems and are stored with documents, so they never change.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorv::io {

enum class FileFormat : std::uint8_t {
    Xlsx = 0,
    Ods = 1,
    Csv = 2,
    Tsv = 3,
    Docx = 4,
    Odt = 5,
    Markdown = 6,
    Rtf = 7,
    Text = 8,
    Xls = 9,
    Xlsb = 10,
    Doc = 11,
    FlatOds = 12,
    FlatOdt = 13,
    Pdf = 14,
    Pptx = 15,
    Odp = 16,
    Ppt = 17,
    AccessDatabase = 18,
    DBase = 19,
    MailMessage = 20,
    Unknown = 255,
};

// ZIP or flat XML packages: Xlsx, Ods, Docx, Odt, FlatOds, FlatOdt, Pptx, Odp.
bool is_package_format(FileFormat format);
// Xls, Xlsb, Doc, Pdf, Ppt, AccessDatabase, DBase, MailMessage.
bool is_binary_format(FileFormat format);

}  // namespace zorv::io
