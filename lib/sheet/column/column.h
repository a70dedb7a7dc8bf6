// Column storage of a sheet's cells: each column maps block numbers to blocks
// of 64 rows; a block holds a 64-bit occupancy bitmap and one entry per
// occupied row, in row order. The entry of row r sits at position
// popcount(bitmap & ((1 << (r & 63)) - 1)). Empty rows cost nothing.
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sheet/formula/formula.h"
#include "sheet/style/rich_text.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

inline constexpr uint32_t kBlockRows = 64;

// ---- what a cell holds ----

// The cell has formatting or extras but no content.
struct NoContent {
    bool operator==(const NoContent&) const = default;
};

// A formula cell: the result of its last evaluation and its shared formula.
struct FormulaContent {
    Value cached;
    Formula formula;  // shared expression and offsets
};

// A value written here by another cell's dynamic-array result.
struct SpilledContent {
    Value value;
};

// The kinds in order: None, Value (a constant), Formula, Spilled.
using CellContent = std::variant<NoContent, Value, FormulaContent, SpilledContent>;

enum class CellContentKind : uint8_t { None = 0, Value = 1, Formula = 2, Spilled = 3 };
inline CellContentKind content_kind(const CellContent& content) {
    return static_cast<CellContentKind>(content.index());
}
inline bool content_is_formula(const CellContent& content) { return content.index() == 2; }
inline const FormulaContent* content_formula(const CellContent& content) {
    return std::get_if<FormulaContent>(&content);
}

struct NoteReply {
    std::string text;
    std::string author;
    std::string date;
    bool operator==(const NoteReply&) const = default;
};

// A note or threaded comment. Dates the program stamps read 2024-03-05T14:07:00.
struct CellNote {
    std::string text;
    std::string author;
    std::string date;
    std::vector<NoteReply> replies;
    bool visible = false;
    bool threaded = false;
    bool resolved = false;
    bool operator==(const CellNote&) const = default;
};

struct CellLink {
    std::string address;  // web, mailto:, file, or "#" and a place in the workbook
    std::string tip;
    bool operator==(const CellLink&) const = default;
};

// A picture shown inside the cell (rich-value images of the files).
struct CellPicture {
    std::string alt_text;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // shared by every cell showing it
    uint64_t extra = 0;                                 // kept, compared and copied only
};
bool operator==(const CellPicture& a, const CellPicture& b);

// Rows and columns of a legacy array formula whose top-left cell this is.
struct ArrayExtent {
    uint32_t rows = 0;
    uint32_t cols = 0;
    bool operator==(const ArrayExtent&) const = default;
};

// The rarely used data of a cell. rich_runs, picture and array_extent belong
// to the content and are dropped when the content changes; note and link stay.
struct CellExtra {
    std::optional<CellNote> note;
    std::optional<CellLink> link;
    SharedRichRuns rich_runs;
    std::shared_ptr<const CellPicture> picture;
    std::optional<ArrayExtent> array_extent;
};
// Field by field: runs element by element, the picture by its bytes, text and number.
bool operator==(const CellExtra& a, const CellExtra& b);
inline bool operator!=(const CellExtra& a, const CellExtra& b) { return !(a == b); }
// True when every field is absent.
bool cell_extra_is_default(const CellExtra& extra);

// One stored cell. Copying copies the extras record and shares the payloads.
struct CellEntry {
    CellContent content;
    std::unique_ptr<CellExtra> extra;  // never a default CellExtra
    uint32_t style = 0;                // position in the workbook's StyleTable

    CellEntry() = default;
    explicit CellEntry(CellContent content_, uint32_t style_ = 0)
        : content(std::move(content_)), style(style_) {}
    CellEntry(const CellEntry& other);
    CellEntry& operator=(const CellEntry& other);
    CellEntry(CellEntry&&) noexcept = default;
    CellEntry& operator=(CellEntry&&) noexcept = default;
};

// No content, style 0 and no extras: never kept by the storage.
bool cell_entry_is_empty(const CellEntry& entry);
// Sets the extras, storing none when they equal the default.
void cell_entry_set_extra(CellEntry& entry, CellExtra extra);
// Empty for no content, the payload for a constant or spilled value, the
// cached result for a formula.
const Value& cell_entry_value(const CellEntry& entry);
const Value& content_value(const CellContent& content);
// The one shared Empty value readers fall back to for absent cells.
const Value& shared_empty_value();

// ---- blocks and columns ----

// The number of set bits of a block bitmap, computed in line: without a
// hardware population count in the target, std::popcount is a library call,
// and every cell lookup pays for one.
inline uint32_t block_bits_count(uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<uint32_t>((bits * 0x0101010101010101ULL) >> 56);
}

struct CellBlock {
    uint64_t bitmap = 0;              // bit (row & 63) set when the row has an entry
    std::vector<CellEntry> entries;   // one per set bit, in row order
};

// The entry of the block's row `bit` (0..63), whose bitmap bit must be set.
const CellEntry& block_entry_at(const CellBlock& block, uint32_t bit);

// Point lookups remember the last blocks they found (per thread), so that
// walking a column row by row searches the block map once per block. What
// ends a block's life (erasing it, assigning, moving or destroying the
// column) tells the lookups through column_blocks_changed(); code that erases
// blocks from `blocks` directly must call it too. Adding blocks needs nothing.
struct Column {
    std::map<uint32_t, CellBlock> blocks;  // block number (row >> 6) to block
    uint64_t cell_count = 0;

    Column() = default;
    Column(const Column& other) = default;
    Column(Column&& other) noexcept;
    Column& operator=(const Column& other);
    Column& operator=(Column&& other) noexcept;
    ~Column();
};

// Forgets every remembered block lookup (of every column and thread).
void column_blocks_changed();

const CellEntry* column_cell_get(const Column& column, uint32_t row);
CellEntry* column_cell_get_mut(Column& column, uint32_t row);

// Stores `entry` at `row` (the caller has checked it is not empty) and gives
// back the entry it replaced. Appending in row order takes no map search.
std::optional<CellEntry> column_insert(Column& column, uint32_t row, CellEntry entry);
inline std::optional<CellEntry> column_put_entry(Column& column, uint32_t row, CellEntry entry) {
    return column_insert(column, row, std::move(entry));
}

// Removes the cell at `row` and gives it back; none when there was none.
// An emptied block is dropped; a block list that holds more than twice what
// it needs gives the rest back.
std::optional<CellEntry> column_remove(Column& column, uint32_t row);

// Detaches every cell at `row` or below, in ascending row order; the column
// keeps the cells above. Whole blocks move, so the cost follows the cells.
std::vector<std::pair<uint32_t, CellEntry>> column_split_off(Column& column, uint32_t row);
inline std::vector<std::pair<uint32_t, CellEntry>> column_split_off_rows(Column& column, uint32_t row) {
    return column_split_off(column, row);
}

// The highest occupied row; none for an empty column.
std::optional<uint32_t> column_last_row(const Column& column);

// Walk over the stored cells of one column within rows first..last
// (inclusive), ascending. Visits only the blocks of the range.
struct ColumnRowsWalk {
    const Column* column = nullptr;
    std::map<uint32_t, CellBlock>::const_iterator block;
    uint32_t first_row = 0;
    uint32_t last_row = 0;
    uint64_t bits = 0;   // rows of the current block still to visit
    bool started = false;
};
ColumnRowsWalk column_rows(const Column& column, uint32_t first_row, uint32_t last_row);
std::optional<std::pair<uint32_t, const CellEntry*>> column_rows_next(ColumnRowsWalk& walk);

// The same walk as a callback: fn(row, const CellEntry&) for each stored cell.
template <typename Fn>
void column_for_each_in_rows(const Column& column, uint32_t first_row, uint32_t last_row, Fn&& fn) {
    if (first_row > last_row) return;
    auto it = column.blocks.lower_bound(first_row >> 6);
    for (; it != column.blocks.end() && it->first <= (last_row >> 6); ++it) {
        uint64_t bits = it->second.bitmap;
        const uint64_t base = uint64_t{it->first} << 6;
        while (bits) {
            const int bit = std::countr_zero(bits);
            const uint64_t row = base + static_cast<uint64_t>(bit);
            if (row > last_row) break;
            if (row >= first_row) {
                const uint64_t below = it->second.bitmap & ((uint64_t{1} << bit) - 1);
                fn(static_cast<uint32_t>(row), it->second.entries[block_bits_count(below)]);
            }
            bits &= bits - 1;
        }
    }
}

}  // namespace zorv::sheet
