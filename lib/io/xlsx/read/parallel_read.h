// Reading one worksheet part while it is inflated: rows pieces are parsed on
// piece threads into private sheets and merged into the real sheet strictly in
// document order; the frame is parsed on the reading thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/xlsx/read/worksheet_reader.h"
#include "io/zip/zip_reader.h"

namespace zorv::io {

struct SheetReadResult {
    WorksheetParseState state;
    bool is_error = false;
    std::string text;  // the error, or the worksheet frame text
};

// piece_threads <= 1 parses inline on the calling thread.
SheetReadResult read_worksheet_part(const ZipArchive& archive, std::string_view part, sheet::Sheet& sheet,
                                    std::uint32_t piece_threads, const WorksheetContext& context);

// The same over a part's text already in memory (used for pieces fed by tests).
SheetReadResult read_worksheet_text(std::string_view text, sheet::Sheet& sheet, std::uint32_t piece_threads,
                                    const WorksheetContext& context);

}  // namespace zorv::io
