// The shared-string table of a package and the persons who write threaded
// comments. Texts and run lists are shared with every cell that shows them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "io/package/relationships.h"
#include "io/zip/zip_reader.h"
#include "sheet/style/rich_text.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

inline constexpr std::size_t kMaxSharedStrings = 5'000'000;

struct SharedStringTable {
    std::vector<sheet::SharedText> texts;
    std::vector<sheet::SharedRichRuns> runs;  // null for plain entries
};

// Person id with ASCII letters upper-cased -> display name (at most 255 characters).
using PersonMap = std::map<std::string, std::string>;

// Absent part: an empty table; a part that cannot be read is an error.
Result<SharedStringTable> read_shared_strings(const ZipArchive& archive, const sheet::Theme& theme);
// The table from the text of a shared-strings part (byte-order mark allowed).
SharedStringTable parse_shared_strings(std::string_view text, const sheet::Theme& theme);

Result<PersonMap> read_persons(const ZipArchive& archive, const std::map<std::string, Relationship>& workbook_relationships);

}  // namespace zorv::io
