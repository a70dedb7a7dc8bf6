// Link numbers in sheet texts. The text keeps the 1-based number a file or a
// user wrote; memory counts links from 0, so "[1]" is link 0.
#include "sheet/formula/link_refs.h"

#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {

namespace {

std::string_view without_leading_apostrophes(std::string_view text) {
    while (!text.empty() && text.front() == '\'') text.remove_prefix(1);
    return text;
}

// The sheet text of a reference node; null for other kinds.
const SharedText* node_sheet(const FormulaExpr& node) {
    if (const auto* ref = node.get_if<ExprRef>()) return &ref->sheet;
    if (const auto* range = node.get_if<ExprRange>()) return &range->sheet;
    if (const auto* spill = node.get_if<ExprSpillRef>()) return &spill->sheet;
    return nullptr;
}

SharedText* node_sheet(FormulaExpr& node) {
    return const_cast<SharedText*>(node_sheet(static_cast<const FormulaExpr&>(node)));
}

}  // namespace

std::optional<std::uint64_t> link_index_of_sheet_name(std::string_view sheet) {
    std::string_view text = without_leading_apostrophes(sheet);
    if (text.empty() || text.front() != '[') return std::nullopt;
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view digits = text.substr(1, close - 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || !ascii_digits_only(digits)) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    if (value == 0) return std::nullopt;
    return value - 1;
}

void ref_refers_to_link(const FormulaExpr& node, std::uint64_t link, bool& refers) {
    const SharedText* sheet = node_sheet(node);
    if (!sheet || !*sheet) return;
    if (link_index_of_sheet_name(**sheet) == link) refers = true;
}

void name_refers_to_link(std::string_view name, std::uint64_t link, bool& refers) {
    if (name.find(']') == std::string_view::npos) return;
    if (link_index_of_sheet_name(name) == link) refers = true;
}

void name_uses_listed(std::string_view name, std::span<const std::string> listed, bool& uses) {
    std::string lowered;  // made once, on the first listed name that needs it
    bool lowered_made = false;
    for (const std::string& candidate : listed) {
        if (ascii_eq_nocase(name, candidate)) {
            uses = true;
            return;
        }
        if (!lowered_made) {
            lowered = to_lower_unicode(name);
            lowered_made = true;
        }
        if (lowered.size() > candidate.size() &&
            lowered.compare(lowered.size() - candidate.size(), candidate.size(), candidate) == 0 &&
            lowered[lowered.size() - candidate.size() - 1] == '!') {
            uses = true;
            return;
        }
    }
}

void collect_link_refs(const FormulaExpr& node, std::uint64_t link, bool include_plain,
                       std::vector<LinkRef>& out) {
    const SharedText* sheet = node_sheet(node);
    if (!sheet) return;
    const std::string_view text = *sheet ? std::string_view(**sheet) : std::string_view();
    const std::string_view bare = without_leading_apostrophes(text);
    const std::size_t close = bare.find(']');
    if (!bare.empty() && bare.front() == '[' && close != std::string_view::npos) {
        if (link_index_of_sheet_name(bare) == link) out.push_back(LinkRef{std::string(bare.substr(close + 1)), node});
        return;
    }
    if (include_plain) out.push_back(LinkRef{std::string(text), node});
}

void renumber_link_index(SharedText& sheet, std::uint64_t removed) {
    if (!sheet) return;
    const std::string_view text = *sheet;
    const std::optional<std::uint64_t> index = link_index_of_sheet_name(text);
    if (!index || *index <= removed) return;
    const std::size_t close = text.find(']');
    std::string renamed = text.front() == '\'' ? "'" : "";
    // The text's 1-based number is index + 1; one link less before it.
    renamed += "[" + std::to_string(*index) + "]";
    renamed += text.substr(close + 1);
    sheet = make_shared_text(std::move(renamed));
}

bool expr_renumber_link_index(FormulaExpr& expr, std::uint64_t removed) {
    bool changed = false;
    expr_visit_refs(expr, [&](FormulaExpr& node) {
        SharedText* sheet = node_sheet(node);
        if (!sheet) return;
        const SharedText before = *sheet;
        renumber_link_index(*sheet, removed);
        if (*sheet != before) changed = true;
    });
    return changed;
}

}  // namespace zorv::sheet
