// References into other workbooks by link number: a sheet text "[n]Sheet"
// names link n - 1 of the workbook's list. These per-node tests, collectors
// and the renumbering serve the link commands (refresh, break) that walk
// every formula of a workbook with the reference and name walks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

// The 0-based link number of a sheet text "[n]..." (leading apostrophes
// skipped; n decimal with an optional "+", at least 1); none otherwise.
std::optional<std::uint64_t> link_index_of_sheet_name(std::string_view sheet);

// Per-node operations for the reference walk (Ref, Range, SpillRef; others
// are left alone). Sets `refers` when the reference's sheet names link `link`.
void ref_refers_to_link(const FormulaExpr& node, std::uint64_t link, bool& refers);

// Per-name operations for the name walk (Name nodes, calls by name).
// Sets `refers` when the name text holds "]" and starts with link `link`'s prefix.
void name_refers_to_link(std::string_view name, std::uint64_t link, bool& refers);
// Sets `uses` when the name is one of `listed` (lowercase already) ignoring
// ASCII case, or a sheet-qualified use of one ("Sheet1!rate").
void name_uses_listed(std::string_view name, std::span<const std::string> listed, bool& uses);

// One reference of a formula into a linked workbook: the sheet inside that
// workbook and a copy of the reference node.
struct LinkRef {
    std::string sheet;
    FormulaExpr ref;
    bool operator==(const LinkRef&) const = default;
};
// Appends the reference when it names link `link`; with `include_plain`, also
// references without a link prefix (their whole sheet text, empty for none).
void collect_link_refs(const FormulaExpr& node, std::uint64_t link, bool include_plain,
                       std::vector<LinkRef>& out);

// After link `removed` left the list: a sheet text naming a later link is
// rewritten one lower ("[3]Sales" to "[2]Sales"); others are unchanged.
void renumber_link_index(SharedText& sheet, std::uint64_t removed);
// renumber_link_index over the sheet text of every reference of `expr`;
// true when a text changed.
bool expr_renumber_link_index(FormulaExpr& expr, std::uint64_t removed);

}  // namespace zorv::sheet
