// What an opened XLSX package holds beyond the model, gathered for the writer
// to put back: the macro project with its signature and ribbon parts, custom
// XML items, connections, the data model, pivot parts, printer settings and
// any other part the package root or the workbook part reaches through a
// relationship the model does not handle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "io/package/content_types.h"
#include "io/zip/zip_reader.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Whether a relationship of the workbook part leads to parts kept as they are
// (pivot caches, connections, the data model); other types are decided by
// workbook_relationship_is_kept.
bool is_kept_relationship(std::string_view type, std::string_view target);

// Whether the reader keeps the target of a workbook relationship: the types
// above, and every type whose parts the writer neither produces from the
// model nor rebuilds (caches such as the calculation chain are rebuilt).
bool workbook_relationship_is_kept(std::string_view type, std::string_view target);

// The macro project of the main part (main_rels_text: its relationships part),
// the parts related to it, and the ribbon customisation parts of the package
// root with the parts they refer to.
// A part the package holds but cannot read (damaged, failing its checksum)
// fails with the read's error here and below.
Status read_package_macros_ui(const ZipArchive& archive, const ContentTypes& types, std::string_view main_folder,
                              std::string_view main_rels_text, sheet::KeptPackage& kept);

// Fills workbook.kept (replacing it) and each sheet's kept relationships.
// `sheet_parts` are the worksheet part names in sheet order. Kinds of
// workbook-level content that are neither modelled nor kept are added to
// workbook.skipped.
Status read_workbook_extras(const ZipArchive& archive, std::string_view workbook_text,
                            const std::vector<std::string>& sheet_parts, sheet::Workbook& workbook);

}  // namespace zorv::io
