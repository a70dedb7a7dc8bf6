// Reads a SpreadsheetML rich text container (a shared-string item, an inline
// string) into its plain text and character-format runs; phonetic runs and
// stray text are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "io/xml/xml_reader.h"
#include "sheet/style/rich_text.h"

namespace zorv::io {

struct RichTextRead {
    std::string text;
    std::optional<sheet::RichRuns> runs;  // none for plain text
};

// The reader stands just after the container's start tag; consumes through its end tag.
RichTextRead read_rich_text_runs(XmlReader& reader, const std::array<std::uint32_t, 12>& theme_colors);

}  // namespace zorv::io
