// Rich-text runs: splitting at offsets, normalising, and carrying runs across
// an edit of the text. Run lengths count UTF-8 bytes; every result is checked
// against its text so a list never cuts a character in two.
#include "sheet/style/rich_text.h"

#include <algorithm>

namespace zorv::sheet {

namespace {

bool is_char_boundary(std::string_view text, uint64_t offset) {
    if (offset == 0 || offset == text.size()) return true;
    if (offset > text.size()) return false;
    return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

bool same_font(const SharedText& a, const SharedText& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

bool same_size(const std::optional<float>& a, const std::optional<float>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;  // NaN equals nothing
}

RichRun with_len(const RichRun& format, uint64_t len) {
    RichRun run = format;
    run.len = len;
    return run;
}

// Cuts the run that strictly contains `offset` in two.
void split_once(RichRuns& runs, uint64_t offset) {
    uint64_t start = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const uint64_t end = start + runs[i].len;
        if (start < offset && offset < end) {
            RichRun second = with_len(runs[i], end - offset);
            runs[i].len = offset - start;
            runs.insert(runs.begin() + static_cast<ptrdiff_t>(i) + 1, std::move(second));
            return;
        }
        start = end;
    }
}

}  // namespace

bool rich_run_same_format(const RichRun& a, const RichRun& b) {
    return a.color == b.color && same_size(a.size, b.size) && same_font(a.font, b.font) &&
           a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.strike == b.strike && a.vert_align == b.vert_align;
}

bool rich_run_equal(const RichRun& a, const RichRun& b) {
    return a.len == b.len && rich_run_same_format(a, b);
}

bool rich_runs_equal(const RichRuns& a, const RichRuns& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), rich_run_equal);
}

bool rich_run_is_plain(const RichRun& run) {
    return !run.color && !run.size && !run.font && !run.bold && !run.italic && !run.underline &&
           !run.strike && run.vert_align == 0;
}

bool rich_runs_fit_text(const RichRuns& runs, std::string_view text) {
    uint64_t offset = 0;
    for (const RichRun& run : runs) {
        if (run.len > text.size() - offset) return false;
        offset += run.len;
        if (!is_char_boundary(text, offset)) return false;
    }
    return offset == text.size();
}

RichRuns rich_runs_split_at(const RichRuns& runs, uint64_t text_len, uint64_t a, uint64_t b) {
    RichRuns out = runs;
    if (out.empty()) out.push_back(with_len(RichRun{}, text_len));
    split_once(out, a);
    split_once(out, b);
    return out;
}

std::optional<RichRuns> rich_runs_merge(RichRuns runs) {
    RichRuns kept;
    kept.reserve(runs.size());
    for (RichRun& run : runs) {
        if (run.len == 0) continue;
        if (!kept.empty() && rich_run_same_format(kept.back(), run)) {
            kept.back().len += run.len;
            continue;
        }
        kept.push_back(std::move(run));
    }
    if (std::all_of(kept.begin(), kept.end(), rich_run_is_plain)) return std::nullopt;
    return kept;
}

std::optional<RichRuns> rich_runs_remap(const RichRuns& runs, std::string_view old_text,
                                        std::string_view new_text) {
    if (runs.empty()) return std::nullopt;
    if (old_text == new_text) return runs;

    const uint64_t old_len = old_text.size();
    const uint64_t new_len = new_text.size();
    uint64_t prefix = 0;
    while (prefix < old_len && prefix < new_len && old_text[prefix] == new_text[prefix]) ++prefix;
    while (prefix > 0 && !(is_char_boundary(old_text, prefix) && is_char_boundary(new_text, prefix)))
        --prefix;

    const uint64_t max_suffix = std::min(old_len - prefix, new_len - prefix);
    uint64_t suffix = 0;
    while (suffix < max_suffix && old_text[old_len - 1 - suffix] == new_text[new_len - 1 - suffix])
        ++suffix;
    while (suffix > 0 && !(is_char_boundary(old_text, old_len - suffix) &&
                           is_char_boundary(new_text, new_len - suffix)))
        --suffix;

    const uint64_t inserted = new_len - prefix - suffix;
    const uint64_t suffix_start = old_len - suffix;

    // The formatting typed text takes: that of the byte before the change.
    const uint64_t probe = prefix > 0 ? prefix - 1 : 0;
    const RichRun* inherited = &runs.back();
    {
        uint64_t start = 0;
        for (const RichRun& run : runs) {
            if (probe >= start && probe < start + run.len) {
                inherited = &run;
                break;
            }
            start += run.len;
        }
    }

    RichRuns out;
    bool inserted_done = false;
    uint64_t start = 0;
    for (const RichRun& run : runs) {
        const uint64_t end = start + run.len;
        if (start < prefix) out.push_back(with_len(run, std::min(end, prefix) - start));
        if (!inserted_done && end >= prefix) {
            inserted_done = true;
            if (inserted > 0) out.push_back(with_len(*inherited, inserted));
        }
        if (end > suffix_start) out.push_back(with_len(run, end - std::max(start, suffix_start)));
        start = end;
    }
    if (!inserted_done && inserted > 0) out.push_back(with_len(*inherited, inserted));

    auto merged = rich_runs_merge(std::move(out));
    if (!merged || !rich_runs_fit_text(*merged, new_text)) return std::nullopt;
    return merged;
}

}  // namespace zorv::sheet
