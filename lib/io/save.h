// The save entries: a model becomes the bytes of the chosen format (encrypted
// when a password is given) and is handed to write_file_bytes, which replaces
// the target safely. The bytes are complete in memory before the disk is
// touched, so a failing writer leaves nothing behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "io/probe/file_format.h"
#include "io/safe_write.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Flags of the Office Open XML writers; they choose the main part's content type.
struct OoxmlSaveFlags {
    bool macro_enabled = false;
    bool template_file = false;
    bool slideshow = false;  // presentations only
    bool operator==(const OoxmlSaveFlags&) const = default;
};

enum class SaveModelKind : std::uint8_t { Workbook, Document, Presentation };

// Nothing when `format` can hold a model of `kind`, else "format not valid for
// a spreadsheet" / "... a document" / "... a presentation".
Status check_save_format(SaveModelKind kind, FileFormat format);

// macro_enabled for xlsm, xltm, docm, dotm, pptm, potm, ppsm; template_file for
// xltx, xltm, dotx, dotm; both false for any other extension.
OoxmlSaveFlags ooxml_flags_from_extension(const std::filesystem::path& path);

// Workbooks and documents: the extension's flags for the eight OOXML workbook
// and document extensions; otherwise macro-enabled when the model holds a
// macro project.
OoxmlSaveFlags ooxml_save_flags(const std::filesystem::path& path, bool has_macro_project);

// Presentations: pptx, pptm, potx, potm, ppsx, ppsm name their flags; any other
// extension keeps the macro project's mark.
OoxmlSaveFlags presentation_save_flags(const std::filesystem::path& path, bool has_macro_project);

// "saving <kind of file> is not supported yet": the answer for a format
// whose writer the program does not have.
std::string save_unsupported_text(FileFormat format);

// The refusal for a workbook holding content its reader skipped: "saving would
// drop the data validation and conditional formats of sheet 'Data', the custom
// views of the workbook; nothing was written". Nothing when nothing was skipped.
std::optional<std::string> skipped_content_refusal(const sheet::Workbook& workbook);

// Whether a save in `format` must keep everything the workbook holds. The
// text formats keep only cell values by the user's choice, so what a reader
// skipped does not stop them.
bool format_keeps_whole_workbook(FileFormat format);

// Saves `workbook` at `path` in `format` (Xlsx, Ods, Csv, Tsv or FlatOds). A
// non-empty password encrypts the package formats; the text formats ignore it.
// A workbook with skipped content is refused for the formats that keep the
// whole workbook, and nothing is written.
Status save_workbook_file(const sheet::Workbook& workbook, const std::filesystem::path& path, FileFormat format,
                          std::optional<std::string_view> password);

}  // namespace zorv::io
