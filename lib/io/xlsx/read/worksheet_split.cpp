// The worksheet splitter. The head is buffered until the sheetData start tag;
// rows are cut after the first row or cell end tag past 4 MiB; the tail is
// buffered to the end. Every cut falls after a ">", so pieces stay valid UTF-8
// where the input was.
#include "io/xlsx/read/worksheet_split.h"

#include <cstring>

#include "io/text/utf8.h"

namespace zorv::io {

namespace {

constexpr std::size_t kBufferReserve = 6'291'456;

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

}  // namespace

void WorksheetSplitter::emit(std::string text, bool is_rows) {
    if (utf8_valid_prefix(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) != text.size())
        text = utf8_lossy(text);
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

void WorksheetSplitter::scan_rows() {
    std::size_t lt = scan_;
    while ((lt = buffer_.find("</", lt)) != std::string::npos) {
        std::size_t end = lt + 2;
        while (end < buffer_.size() && !is_name_end(buffer_[end])) ++end;
        const std::size_t gt = end < buffer_.size() ? buffer_.find('>', end) : std::string::npos;
        if (gt == std::string::npos) {
            scan_ = lt;  // tag not complete yet
            return;
        }
        const std::string_view local = local_of(std::string_view(buffer_.data() + lt + 2, end - lt - 2));
        if (local == "sheetData") {
            std::string rows = buffer_.substr(0, lt);
            buffer_.erase(0, lt);
            scan_ = 0;
            phase_ = Phase::Tail;
            emit(std::move(rows), true);
            return;
        }
        if ((local == "row" || local == "c") && gt + 1 > kPieceThresholdBytes) {
            std::string rows = buffer_.substr(0, gt + 1);
            std::string rest;
            rest.reserve(std::max(kBufferReserve, buffer_.size() - gt - 1));
            rest.append(buffer_, gt + 1);
            buffer_ = std::move(rest);
            emit(std::move(rows), true);
            lt = 0;
            continue;
        }
        lt = gt + 1;
    }
    scan_ = buffer_.size() > 1 ? buffer_.size() - 1 : 0;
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
