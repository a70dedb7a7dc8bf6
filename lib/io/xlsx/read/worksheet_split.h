// Cuts the inflated text of a worksheet part into pieces while it streams in:
// frame pieces (everything outside sheetData) and pieces of rows of a little
// over 4 MiB, each ending right after a row or cell end tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace zorv::io {

inline constexpr std::size_t kPieceThresholdBytes = 1'048'575;

struct WorksheetPieceOut {
    std::string text;
    bool is_rows = false;
};

class WorksheetSplitter {
public:
    using Sink = std::function<void(WorksheetPieceOut&&)>;
    explicit WorksheetSplitter(Sink sink) : sink_(std::move(sink)) {}
    void feed(std::span<const std::uint8_t> bytes);
    // Hands on what is left (a rows piece while still inside sheetData).
    void finish();
    bool any_piece_sent() const { return pieces_sent_ > 0; }
    const std::string& frame_text() const { return frame_; }

private:
    enum class Phase { Head, Rows, Tail };
    void emit(std::string text, bool is_rows);
    void scan_head();
    void scan_rows();

    Sink sink_;
    std::string buffer_;
    std::string frame_;
    std::size_t scan_ = 0;
    Phase phase_ = Phase::Head;
    bool bom_checked_ = false;
    std::size_t pieces_sent_ = 0;
};

// `text` without its first customSheetViews element.
std::string cut_custom_sheet_views(std::string_view text);

}  // namespace zorv::io
