// One worksheet part, read while it inflates. In threaded mode rows pieces go
// to piece threads through a queue of T places; results come back in any order
// and are merged strictly by sequence number, at most 2 x T outstanding, so the
// outcome never depends on thread timing.
#include "io/xlsx/read/parallel_read.h"

#include <bit>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "base/threads.h"
#include "io/xlsx/read/worksheet_split.h"
#include "sheet/column/axis.h"

namespace zorv::io {

namespace {

struct WorksheetPiece {
    std::string text;
    std::uint64_t sequence = 0;
    std::int32_t default_height_set = 0;
    float default_height = 0;
};

struct PieceResult {
    std::uint64_t sequence = 0;
    bool reread = false;
    std::string text;
    std::unique_ptr<sheet::Sheet> sheet;
    std::unique_ptr<WorksheetParseState> state;
    std::exception_ptr failure;
};

class WorkQueue {
public:
    explicit WorkQueue(std::size_t capacity) : capacity_(capacity) {}
    void push(WorksheetPiece piece) {
        std::unique_lock lock(mutex_);
        not_full_.wait(lock, [&] { return items_.size() < capacity_ || closed_; });
        items_.push_back(std::move(piece));
        not_empty_.notify_one();
    }
    std::optional<WorksheetPiece> pop() {
        std::unique_lock lock(mutex_);
        not_empty_.wait(lock, [&] { return !items_.empty() || closed_; });
        if (items_.empty()) return std::nullopt;
        WorksheetPiece piece = std::move(items_.front());
        items_.pop_front();
        not_full_.notify_one();
        return piece;
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        not_empty_.notify_all();
        not_full_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable not_empty_, not_full_;
    std::deque<WorksheetPiece> items_;
    std::size_t capacity_;
    bool closed_ = false;
};

class ResultQueue {
public:
    void push(PieceResult result) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(result));
        ready_.notify_one();
    }
    std::optional<PieceResult> pop(bool wait) {
        std::unique_lock lock(mutex_);
        if (wait) ready_.wait(lock, [&] { return !items_.empty(); });
        if (items_.empty()) return std::nullopt;
        PieceResult result = std::move(items_.front());
        items_.pop_front();
        return result;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<PieceResult> items_;
};

struct PieceOrderer {
    std::uint64_t next = 0;
    std::uint64_t sent = 0;
    std::map<std::uint64_t, PieceResult> early;
    ResultQueue* results = nullptr;
};

std::optional<PieceResult> next_piece_result(PieceOrderer& orderer, bool wait) {
    if (orderer.next == orderer.sent) return std::nullopt;
    if (auto it = orderer.early.find(orderer.next); it != orderer.early.end()) {
        PieceResult result = std::move(it->second);
        orderer.early.erase(it);
        ++orderer.next;
        return result;
    }
    while (auto result = orderer.results->pop(wait)) {
        if (result->sequence == orderer.next) {
            ++orderer.next;
            return result;
        }
        orderer.early.emplace(result->sequence, std::move(*result));
    }
    return std::nullopt;
}

void move_cells(sheet::Sheet& from, sheet::Sheet& to) {
    if (to.columns.size() < from.columns.size()) to.columns.resize(from.columns.size());
    for (std::size_t c = 0; c < from.columns.size(); ++c) {
        sheet::Column& source = from.columns[c];
        sheet::Column& target = to.columns[c];
        for (auto& [number, block] : source.blocks) {
            if (!target.blocks.contains(number)) {
                // A whole block the real sheet does not have yet moves as it is.
                target.cell_count += static_cast<std::uint64_t>(std::popcount(block.bitmap));
                target.blocks.emplace(number, std::move(block));
                continue;
            }
            std::uint64_t bits = block.bitmap;
            std::size_t i = 0;
            while (bits) {
                const int bit = std::countr_zero(bits);
                const auto row = static_cast<std::uint32_t>((std::uint64_t{number} << 6) + bit);
                sheet::sheet_set_cell(to, row, static_cast<std::uint32_t>(c), std::move(block.entries[i++]));
                bits &= bits - 1;
            }
        }
    }
}

void merge_piece_result(PieceResult& result, WorksheetParseState& state, sheet::Sheet& sheet,
                        const WorksheetContext& context) {
    if (result.failure) std::rethrow_exception(result.failure);
    if (result.reread) {
        read_xlsx_worksheet(result.text, state, sheet, context);
        return;
    }
    sheet::Sheet& piece = *result.sheet;
    WorksheetParseState& piece_state = *result.state;
    move_cells(piece, sheet);
    for (const auto& [row, size] : piece.row_heights.sizes) sheet::axis_set_size(sheet.row_heights, row, size);
    for (const auto& [row, level] : piece.row_outline) sheet.row_outline[row] = level;
    state.row_cursor = piece_state.row_cursor;
    state.col_cursor = piece_state.col_cursor;
    state.row_formats = state.row_formats || piece_state.row_formats;
    state.unreadable_formulas = state.unreadable_formulas || piece_state.unreadable_formulas;
    for (auto& [si, master] : piece_state.shared_masters) state.shared_masters[si] = std::move(master);
    state.array_ranges.insert(state.array_ranges.end(), piece_state.array_ranges.begin(),
                              piece_state.array_ranges.end());
    for (auto& pending : piece_state.pending_shared) {
        auto it = state.shared_masters.find(pending.si);
        if (it == state.shared_masters.end()) continue;
        std::shared_ptr<const sheet::FormulaExpr> expr;
        if (!expand_shared_follower(it->second, pending.row, pending.col, state, expr)) continue;
        auto record = std::make_shared<sheet::FormulaRecord>();
        record->expr = std::move(expr);
        record->single_value = true;  // shared formulas are ordinary formulas
        sheet::sheet_set_cell(sheet, pending.row, pending.col,
                              sheet::CellEntry(sheet::FormulaContent{std::move(pending.cached), record}, pending.style));
    }
}

void piece_thread(WorkQueue& work, ResultQueue& results, const WorksheetContext& context) {
    while (auto piece = work.pop()) {
        PieceResult result;
        result.sequence = piece->sequence;
        try {
            auto fresh = std::make_unique<sheet::Sheet>(sheet::sheet_new(""));
            auto state = std::make_unique<WorksheetParseState>();
            state->piece_mode = true;
            state->default_row_height_set = piece->default_height_set;
            state->default_row_height = piece->default_height;
            if (read_xlsx_worksheet(piece->text, *state, *fresh, context)) {
                result.reread = true;
                result.text = std::move(piece->text);
            } else {
                result.sheet = std::move(fresh);
                result.state = std::move(state);
            }
        } catch (...) {
            result.failure = std::current_exception();
        }
        results.push(std::move(result));
    }
}

// Closes the work queue and joins the piece threads however the call ends.
struct PieceThreads {
    WorkQueue& work;
    std::vector<std::thread> threads;
    ~PieceThreads() {
        work.close();
        for (auto& thread : threads)
            if (thread.joinable()) thread.join();
    }
};

using Feeder = std::function<Status(WorksheetSplitter&)>;

SheetReadResult read_pieces(const Feeder& feed, sheet::Sheet& sheet, std::uint32_t piece_threads,
                            const WorksheetContext& context) {
    SheetReadResult result;
    WorksheetParseState& state = result.state;
    auto parse_frame = [&](const std::string& text) {
        read_xlsx_worksheet(cut_custom_sheet_views(text), state, sheet, context);
    };
    if (piece_threads <= 1) {
        WorksheetSplitter splitter([&](WorksheetPieceOut&& piece) {
            if (piece.is_rows) read_xlsx_worksheet(piece.text, state, sheet, context);
            else parse_frame(piece.text);
        });
        Status fed = feed(splitter);
        if (!fed && !splitter.any_piece_sent()) return {std::move(state), true, fed.message()};
        splitter.finish();
        // A stream that fails part way (damage, checksum) is still an error:
        // the rows after the damage are lost, so the part was not read.
        if (!fed) return {std::move(state), true, fed.message()};
        result.text = splitter.frame_text();
        return result;
    }

    const std::uint32_t threads = piece_threads;
    WorkQueue work(threads);
    ResultQueue results;
    PieceOrderer orderer;
    orderer.results = &results;
    auto merge_next = [&](bool wait) {
        auto next = next_piece_result(orderer, wait);
        if (next) merge_piece_result(*next, state, sheet, context);
        return next.has_value();
    };
    std::string frame;
    Status fed;
    {
        PieceThreads group{work, {}};
        for (std::uint32_t i = 0; i < threads; ++i) {
            Result<std::thread> thread = start_thread([&] { piece_thread(work, results, context); });
            if (!thread) break;  // fewer piece threads share the queue
            group.threads.push_back(std::move(thread).value());
        }
        if (group.threads.empty()) return read_pieces(feed, sheet, 1, context);
        WorksheetSplitter splitter([&](WorksheetPieceOut&& piece) {
            if (!piece.is_rows) {
                while (orderer.next < orderer.sent) merge_next(true);
                parse_frame(piece.text);
                return;
            }
            while (orderer.sent - orderer.next >= 2ull * threads) merge_next(true);
            work.push({std::move(piece.text), orderer.sent, state.default_row_height_set, state.default_row_height});
            ++orderer.sent;
            while (merge_next(false)) {
            }
        });
        fed = feed(splitter);
        if (!fed && !splitter.any_piece_sent()) return {std::move(state), true, fed.message()};
        splitter.finish();
        work.close();
        while (orderer.next < orderer.sent) merge_next(true);
        frame = splitter.frame_text();
    }
    if (!fed) return {std::move(state), true, fed.message()};
    result.text = std::move(frame);
    return result;
}

}  // namespace

SheetReadResult read_worksheet_part(const ZipArchive& archive, std::string_view part, sheet::Sheet& sheet,
                                    std::uint32_t piece_threads, const WorksheetContext& context) {
    auto located = zip_locate_entry(archive, part);
    if (!located) return {WorksheetParseState{}, true, located.message()};
    const Feeder feed = [&](WorksheetSplitter& splitter) {
        return zip_stream_entry(archive, part, [&](std::span<const std::uint8_t> chunk) { splitter.feed(chunk); });
    };
    return read_pieces(feed, sheet, piece_threads, context);
}

SheetReadResult read_worksheet_text(std::string_view text, sheet::Sheet& sheet, std::uint32_t piece_threads,
                                    const WorksheetContext& context) {
    const Feeder feed = [&](WorksheetSplitter& splitter) {
        constexpr std::size_t kSlice = 1'048'576;
        for (std::size_t at = 0; at < text.size(); at += kSlice) {
            const std::string_view slice = text.substr(at, kSlice);
            splitter.feed(std::span(reinterpret_cast<const std::uint8_t*>(slice.data()), slice.size()));
        }
        return Status{};
    };
    return read_pieces(feed, sheet, piece_threads, context);
}

}  // namespace zorv::io
