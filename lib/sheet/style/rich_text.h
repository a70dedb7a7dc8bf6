// Character formatting inside a text cell: a list of runs, each covering a
// number of bytes of the UTF-8 text. Formats a run leaves unset come from the
// cell's style. A list is kept only while it still fits its text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/value/value.h"

namespace zorv::sheet {

struct RichRun {
    std::optional<uint32_t> color;  // 0xRRGGBB
    std::optional<float> size;      // points
    SharedText font;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;
    uint8_t vert_align = 0;  // 0 baseline, 1 superscript, 2 subscript
    uint64_t len = 0;        // bytes of the cell text covered
};

using RichRuns = std::vector<RichRun>;
using SharedRichRuns = std::shared_ptr<const RichRuns>;

// Equal formatting: optional fields pairwise equal (a NaN size equals
// nothing), fonts by content, same vertical alignment. Lengths not compared.
bool rich_run_same_format(const RichRun& a, const RichRun& b);
// Same formatting and same length.
bool rich_run_equal(const RichRun& a, const RichRun& b);
bool rich_runs_equal(const RichRuns& a, const RichRuns& b);
// No optional field set and baseline alignment.
bool rich_run_is_plain(const RichRun& run);

// True when the lengths add up to the text's byte length and every run
// boundary falls on a character boundary.
bool rich_runs_fit_text(const RichRuns& runs, std::string_view text);

// A copy in which byte offsets a and b are run boundaries; an empty list is
// first one plain run over the whole text.
RichRuns rich_runs_split_at(const RichRuns& runs, uint64_t text_len, uint64_t a, uint64_t b);

// Drops empty runs and joins neighbours of equal formatting; nothing when no
// run carries formatting.
std::optional<RichRuns> rich_runs_merge(RichRuns runs);

// Carries the runs of `old_text` over an edit that made `new_text`: the text
// typed in takes the formatting of the byte before it. Nothing when the
// result carries no formatting or would not fit the new text.
std::optional<RichRuns> rich_runs_remap(const RichRuns& runs, std::string_view old_text,
                                        std::string_view new_text);

}  // namespace zorv::sheet
