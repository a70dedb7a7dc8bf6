// External link parts: for each externalReference of the workbook part, the
// other workbook's path, sheet names, defined names and cached cell values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/zip/zip_reader.h"
#include "sheet/value/value.h"

namespace zorv::io {

struct ExternalName {
    std::optional<std::uint64_t> sheet_id;
    std::string name;
    std::string refers_to;
};

struct XlsxExternalLink {
    std::string book_path;
    std::vector<std::string> sheet_names;
    std::vector<ExternalName> names;
    std::vector<std::map<std::pair<std::uint32_t, std::uint32_t>, sheet::Value>> cached;
};

// The relationship ids of the externalReference elements, in document order.
std::vector<std::string> external_reference_ids(std::string_view workbook_text);

// An absent part gives an empty link; a part that cannot be read is an error.
Result<XlsxExternalLink> read_external_link(const ZipArchive& archive,
                                            const std::map<std::string, std::string>& rel_targets, std::string_view id);

}  // namespace zorv::io
