// The worksheet splitter. The head is buffered until the sheetData start tag;
// rows are cut after the first row or cell end tag past 4 MiB; the tail is
// buffered to the end. Every cut falls after a ">", so pieces stay valid UTF-8
// where the input was.
#include "io/xlsx/read/worksheet_split.h"

#include <cstring>

#include "io/text/utf8.h"

namespace zorv::io {

namespace {

// Room for a piece and the next inflated chunk (at most 1 MiB) that completes it.
constexpr std::size_t kBufferReserve = kPieceThresholdBytes + 1 + 1'114'112;

bool is_name_end(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view local_of(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Position just past the ">" of the first sheetData start tag at or after `from`,
// with whether it is self-closing; npos when the tag is not complete yet.
struct TagFind {
    std::size_t tag_start = std::string::npos;
    std::size_t after = std::string::npos;
    bool self_closing = false;
};

TagFind find_sheet_data_start(const std::string& buffer, std::size_t from) {
    TagFind found;
    std::size_t lt = from;
    while ((lt = buffer.find('<', lt)) != std::string::npos) {
        std::size_t end = lt + 1;
        while (end < buffer.size() && !is_name_end(buffer[end])) ++end;
        if (end >= buffer.size()) {
            found.tag_start = lt;  // name not complete yet
            return found;
        }
        const std::string_view name(buffer.data() + lt + 1, end - lt - 1);
        if (local_of(name) == "sheetData" && !name.starts_with("/")) {
            const std::size_t gt = buffer.find('>', end);
            found.tag_start = lt;
            if (gt == std::string::npos) return found;
            found.after = gt + 1;
            found.self_closing = gt > 0 && buffer[gt - 1] == '/';
            return found;
        }
        lt = end;
    }
    return found;
}

// Pure ASCII text is valid UTF-8 as it stands; checked a word at a time.
bool is_ascii(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

// Position of the first sheetData end tag ("</" and an optional prefix) at or
// after `from`, with the position just past its ">" (npos while incomplete).
struct EndTagFind {
    std::size_t tag_start = std::string::npos;
    std::size_t after = std::string::npos;
};

// `needle` in `haystack` at or after `from`. memmem rather than find: find
// stops at every byte equal to the needle's first, and "s" is everywhere in
// rows of cells.
std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (from >= haystack.size()) return std::string_view::npos;
    const void* hit = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data()) : std::string_view::npos;
}

EndTagFind find_sheet_data_end(std::string_view buffer, std::size_t from) {
    constexpr std::string_view kName = "sheetData";
    EndTagFind found;
    std::size_t at = from;
    while ((at = find_text(buffer, kName, at)) != std::string_view::npos) {
        const std::size_t name_end = at + kName.size();
        if (name_end >= buffer.size()) {
            found.tag_start = at;  // the name may go on in the next input
            return found;
        }
        std::size_t open = std::string_view::npos;
        if (is_name_end(buffer[name_end])) {
            std::size_t back = at;
            if (back > 0 && buffer[back - 1] == ':') {
                --back;
                while (back > 0 && !is_name_end(buffer[back - 1]) && buffer[back - 1] != '<') --back;
            }
            if (back >= 2 && buffer[back - 1] == '/' && buffer[back - 2] == '<') open = back - 2;
        }
        if (open != std::string_view::npos) {
            found.tag_start = open;
            const std::size_t gt = buffer.find('>', name_end);
            if (gt != std::string_view::npos) found.after = gt + 1;
            return found;
        }
        at = name_end;
    }
    return found;
}

// The first row or cell end tag at or after `from` whose ">" lies at or past
// `threshold`: the position just past that ">", npos when none is complete yet.
std::size_t find_cut(std::string_view buffer, std::size_t from, std::size_t threshold) {
    std::size_t lt = from;
    while ((lt = buffer.find("</", lt)) != std::string_view::npos) {
        std::size_t end = lt + 2;
        while (end < buffer.size() && !is_name_end(buffer[end])) ++end;
        const std::size_t gt = end < buffer.size() ? buffer.find('>', end) : std::string_view::npos;
        if (gt == std::string_view::npos) return std::string_view::npos;
        const std::string_view local = local_of(buffer.substr(lt + 2, end - lt - 2));
        if ((local == "row" || local == "c") && gt >= threshold) return gt + 1;
        lt = gt + 1;
    }
    return std::string_view::npos;
}

}  // namespace

void WorksheetSplitter::emit(std::string text, bool is_rows) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!is_ascii(text) && utf8_valid_prefix(std::span(bytes, text.size())) != text.size()) text = utf8_lossy(text);
    if (!is_rows) frame_ += text;
    ++pieces_sent_;
    sink_(WorksheetPieceOut{std::move(text), is_rows});
}

void WorksheetSplitter::feed(std::span<const std::uint8_t> bytes) {
    buffer_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!bom_checked_) {
        if (buffer_.size() < 3 && std::string_view("\xEF\xBB\xBF").starts_with(buffer_)) return;
        bom_checked_ = true;
        if (buffer_.starts_with("\xEF\xBB\xBF")) buffer_.erase(0, 3);
    }
    if (phase_ == Phase::Head) scan_head();
    if (phase_ == Phase::Rows) scan_rows();
}

void WorksheetSplitter::scan_head() {
    const TagFind found = find_sheet_data_start(buffer_, scan_);
    if (found.after == std::string::npos) {
        if (found.tag_start != std::string::npos) scan_ = found.tag_start;
        else scan_ = buffer_.size();
        return;
    }
    std::string head = buffer_.substr(0, found.after);
    buffer_.erase(0, found.after);
    scan_ = 0;
    phase_ = found.self_closing ? Phase::Tail : Phase::Rows;
    emit(std::move(head), false);
}

// Only two kinds of end tag matter here: the sheetData end anywhere, and a
// row or cell end whose ">" reaches past the threshold. The search for the
// first starts where the last left off; the second starts at the last "<"
// before the threshold, so rows are not looked at tag by tag.
void WorksheetSplitter::scan_rows() {
    while (phase_ == Phase::Rows) {
        const std::string_view buffer = buffer_;
        const EndTagFind data_end = find_sheet_data_end(buffer, scan_);
        std::size_t cut = std::string::npos;
        if (buffer.size() > kPieceThresholdBytes) {
            const std::size_t last_open = buffer.rfind('<', kPieceThresholdBytes - 1);
            cut = find_cut(buffer, last_open == std::string_view::npos ? 0 : last_open, kPieceThresholdBytes);
        }
        if (data_end.tag_start != std::string::npos && (cut == std::string::npos || data_end.tag_start < cut)) {
            if (data_end.after == std::string::npos) {
                scan_ = data_end.tag_start;  // wait for the rest of the tag
                return;
            }
            std::string tail = buffer_.substr(data_end.tag_start);
            buffer_.resize(data_end.tag_start);
            std::string rows = std::move(buffer_);
            buffer_ = std::move(tail);
            scan_ = 0;
            phase_ = Phase::Tail;
            emit(std::move(rows), true);
            return;
        }
        if (cut == std::string::npos) {
            // "sheetData" may straddle the end of what has arrived.
            scan_ = buffer_.size() > 16 ? buffer_.size() - 16 : 0;
            if (data_end.tag_start != std::string::npos) scan_ = std::min(scan_, data_end.tag_start);
            return;
        }
        std::string rest;
        rest.reserve(std::max(kBufferReserve, buffer_.size() - cut));
        rest.append(buffer_, cut);
        buffer_.resize(cut);
        std::string rows = std::move(buffer_);
        buffer_ = std::move(rest);
        scan_ = 0;
        emit(std::move(rows), true);
    }
}

void WorksheetSplitter::finish() {
    if (!bom_checked_) {
        bom_checked_ = true;
        if (buffer_.starts_with("\xEF\xBB\xBF")) buffer_.erase(0, 3);
    }
    const bool rows = phase_ == Phase::Rows;
    if (!buffer_.empty() || pieces_sent_ == 0) emit(std::move(buffer_), rows);
    buffer_.clear();
}

std::string cut_custom_sheet_views(std::string_view text) {
    std::size_t lt = 0;
    while ((lt = text.find('<', lt)) != std::string_view::npos) {
        std::size_t end = lt + 1;
        while (end < text.size() && !is_name_end(text[end])) ++end;
        const std::string_view name = text.substr(lt + 1, end - lt - 1);
        if (!name.starts_with("/") && local_of(name) == "customSheetViews") {
            const std::size_t gt = text.find('>', end);
            if (gt == std::string_view::npos) return std::string(text);
            if (text[gt - 1] == '/') return std::string(text.substr(0, lt)) + std::string(text.substr(gt + 1));
            // The matching end tag: custom views never nest, so the first one closes it.
            std::size_t close = gt;
            while ((close = text.find("</", close)) != std::string_view::npos) {
                std::size_t close_end = close + 2;
                while (close_end < text.size() && !is_name_end(text[close_end])) ++close_end;
                if (local_of(text.substr(close + 2, close_end - close - 2)) == "customSheetViews") {
                    const std::size_t close_gt = text.find('>', close_end);
                    const std::size_t after = close_gt == std::string_view::npos ? text.size() : close_gt + 1;
                    return std::string(text.substr(0, lt)) + std::string(text.substr(after));
                }
                close = close_end;
            }
            return std::string(text.substr(0, lt));
        }
        lt = end;
    }
    return std::string(text);
}

}  // namespace zorv::io
