// The document properties of an OOXML package: core properties (title,
// creator, created...), the company and manager of the extended properties,
// and the custom properties, read so that a save keeps them.
#pragma once

#include "base/result.h"
#include "io/zip/zip_reader.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// A missing or malformed part leaves its fields as read so far; a part the
// package holds but cannot read (damaged, failing its checksum) fails, so
// its properties are never taken for absent ones.
Result<sheet::DocProperties> read_ooxml_properties(const ZipArchive& archive);

}  // namespace zorv::io
