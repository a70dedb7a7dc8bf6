// Finds the content of a workbook that the reader met but does not carry into
// the model, by kind ("data validation", "notes"), per sheet and for the
// workbook, so that a save can refuse instead of dropping it. Also places the
// print area and print titles names into the sheets' page setup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/package/relationships.h"
#include "io/xlsx/read/parallel_read.h"
#include "io/xlsx/read/workbook_part.h"
#include "io/zip/zip_reader.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Adds `kind` once.
void add_skipped_kind(sheet::SkippedContent& skipped, std::string kind);

// The kinds of content of one worksheet part's frame text (everything but its
// rows) and of its relationships that the reader does not carry.
// With the package at hand, a drawing part that holds no shape (LibreOffice
// writes such parts) is no content.
void scan_worksheet_skipped(std::string_view frame, const std::vector<Relationship>& relationships,
                            sheet::SkippedContent& skipped, const ZipArchive* archive = nullptr);

// The same for the workbook part's own elements.
void scan_workbook_skipped(std::string_view workbook_text, sheet::SkippedContent& skipped);

// Every sheet read without error is scanned (its relationships read from the
// package), the workbook part is scanned, the print names are placed and the
// names the model drops are recorded.
void record_skipped_content(const ZipArchive& archive, const std::vector<XlsxSheetEntry>& entries,
                            const std::vector<SheetReadResult>& results, const WorkbookPartRead& part,
                            std::string_view workbook_text, sheet::Workbook& workbook);

}  // namespace zorv::io
