// The one entry through which the program opens a file of any format: it reads
// the file, refuses rights-managed files, removes package passwords, decides
// the format from the name and the content and hands the bytes to its reader.
// Its two password texts are compared byte for byte by callers.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "io/load_purpose.h"
#include "io/probe/file_format.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Callers ask for a password on the first text and ask again on the second.
inline constexpr std::string_view kOpenNeedsPasswordText = "the file is protected with a password";
inline constexpr std::string_view kOpenWrongPasswordText = "the password is not correct";

// The model built by the reader. Text documents and presentations have no
// model in the program yet, so their formats are refused with
// open_unsupported_text.
using OpenedModel = std::variant<std::unique_ptr<sheet::Workbook>>;

struct OpenedDocument {
    FileFormat format = FileFormat::Unknown;  // never Unknown in a result
    OpenedModel model;
};

// Opens `path`. An absent password differs from an empty one: an empty
// password is tried. Never throws; every failure is a text.
// A workbook opened for LoadPurpose::Lookup holds its file's cached results
// until sheet::recalc_for_lookup; it must not be edited.
Result<OpenedDocument> open_document_file(const std::filesystem::path& path,
                                          std::optional<std::string_view> password,
                                          LoadPurpose purpose = LoadPurpose::Edit);

// What files of `format` are, in words for messages ("OpenDocument spreadsheets").
std::string_view format_kind_text(FileFormat format);

// "opening <kind of file> is not supported yet": the answer for a format whose
// reader the program does not have.
std::string open_unsupported_text(FileFormat format);

}  // namespace zorv::io
