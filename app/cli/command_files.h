// What the batch commands share about files: opening with the password
// options, choosing the sheet, choosing where a changed workbook is saved,
// refusing to write over the input, and turning titles into safe file names.
// Nothing here prints; callers turn the messages into command results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/args.h"
#include "base/result.h"
#include "io/open.h"
#include "io/probe/file_format.h"
#include "sheet/addr/addr.h"
#include "sheet/workbook/workbook.h"

namespace zorv::app {

struct OpenedWorkbook {
    sheet::Workbook workbook;
    io::FileFormat format = io::FileFormat::Unknown;
};

// Opens any file with the `password` option. Failure message "{path}:
// {error}", with " (use --password)" after a protected file opened without one.
Result<io::OpenedDocument> open_for_command(const std::string& path, const ParsedArgs& args,
                                            io::LoadPurpose purpose = io::LoadPurpose::Edit);

// Opens a spreadsheet with the `password` option. Failure messages:
// "{path}: {error}" (+ " (use --password)" for a protected file opened
// without one) and "{path}: not a spreadsheet".
Result<OpenedWorkbook> open_workbook_for_command(const std::string& path, const ParsedArgs& args,
                                                 io::LoadPurpose purpose = io::LoadPurpose::Edit);

// Keeps a workbook a command is done with until the process ends, when the
// system takes its memory back at once: freeing a large workbook piece by
// piece takes about as long as reading it. Only the last one handed over is
// kept; the one before is freed then.
void keep_until_exit(sheet::Workbook&& workbook);

// The sheet a command works on: the first visible sheet, or the one a name
// (case ignored) or a number from 1 chooses.
Result<std::uint32_t> choose_sheet(const sheet::Workbook& workbook, const std::optional<std::string>& sheet_text);

struct OutputTarget {
    std::string path;
    io::FileFormat format = io::FileFormat::Unknown;
};
// `--output` with the format of its extension, else the input itself. The
// error is a usage message: "unknown format of '{}'".
Result<OutputTarget> output_target(const std::string& input_path, io::FileFormat input_format, const ParsedArgs& args);

// Saves as xlsx, ods, csv, tsv or flat ods (xlsx and ods encrypted with the
// `password` option); leaves the target as it was on failure.
Status save_workbook_for_command(const sheet::Workbook& workbook, const std::string& path, io::FileFormat format,
                                 const ParsedArgs& args);

// Fails when both paths name the same file (links followed where they exist).
Status check_not_same_file(const std::string& input_path, const std::string& output_path);

// The file name without its last extension; "out" when there is no name.
std::string file_stem_or_out(std::string_view path);
// A text usable as a file name (may be empty).
std::string safe_file_stem(std::string_view text);
// "{Field}" and "{n}" placeholders filled, the result made safe.
std::string expand_name_pattern(std::string_view pattern, std::uint64_t record, std::size_t width,
                                const std::vector<std::string>& field_names,
                                const std::vector<std::string>& field_values);
// "xlsx", "ods", ... for the format codes 0 to 20; "" for any other.
std::string_view format_extension(io::FileFormat format);

// The one path of the positional arguments; the error is a usage message.
Result<std::string> single_file_argument(const std::vector<std::string>& positional);

struct SheetRange {
    std::uint32_t sheet = 0;
    sheet::CellRange range;
};
// A cell, range, whole columns or rows, or defined name, optionally after
// "Sheet!"; the default sheet where none is named.
Result<SheetRange> resolve_range_argument(const sheet::Workbook& workbook, std::uint32_t default_sheet,
                                          std::string_view text);

}  // namespace zorv::app
