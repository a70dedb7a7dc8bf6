// Column block storage: lookup, insertion, removal and splitting of cells in
// 64-row blocks, and the walk over one column's rows. A block's bitmap and
// its entry list always agree; a mismatch is a programming error and stops.
#include "sheet/column/column.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace zorv::sheet {

namespace {

[[noreturn]] void storage_invariant_broken(const char* where) {
    std::fprintf(stderr, "zorvalen: column storage invariant broken in %s (%s)\n", where, __FILE__);
    std::abort();
}

uint64_t bits_below(uint32_t row) { return (uint64_t{1} << (row & 63)) - 1; }

// Raised whenever a block may have ended; a remembered lookup made under an
// older value is not trusted.
std::atomic<uint64_t> g_blocks_epoch{1};

// The blocks this thread found last, a few columns at a time.
struct RememberedBlock {
    const Column* column = nullptr;
    uint32_t number = 0;
    uint64_t epoch = 0;
    const CellBlock* block = nullptr;
};
constexpr size_t kRememberedBlocks = 4;
thread_local RememberedBlock t_remembered[kRememberedBlocks];

const CellBlock* find_block(const Column& column, uint32_t number) {
    const uint64_t epoch = g_blocks_epoch.load(std::memory_order_relaxed);
    const size_t slot = (reinterpret_cast<uintptr_t>(&column) / sizeof(Column) + number) % kRememberedBlocks;
    RememberedBlock& remembered = t_remembered[slot];
    if (remembered.column == &column && remembered.number == number && remembered.epoch == epoch)
        return remembered.block;
    auto found = column.blocks.find(number);
    if (found == column.blocks.end()) return nullptr;
    remembered = RememberedBlock{&column, number, epoch, &found->second};
    return &found->second;
}

size_t entry_position(const CellBlock& block, uint32_t row) {
    return block_bits_count(block.bitmap & bits_below(row));
}

}  // namespace

const CellEntry& block_entry_at(const CellBlock& block, uint32_t bit) {
    const size_t position = entry_position(block, bit);
    if (position >= block.entries.size()) storage_invariant_broken("block_entry_at");
    return block.entries[position];
}

bool operator==(const CellPicture& a, const CellPicture& b) {
    if (a.alt_text != b.alt_text || a.extra != b.extra) return false;
    if (a.bytes == b.bytes) return true;
    if (!a.bytes || !b.bytes) return a.bytes ? a.bytes->empty() : b.bytes->empty();
    return *a.bytes == *b.bytes;
}

bool operator==(const CellExtra& a, const CellExtra& b) {
    if (a.note != b.note || a.link != b.link || a.array_extent != b.array_extent) return false;
    if (a.rich_runs != b.rich_runs) {
        if (!a.rich_runs || !b.rich_runs || !rich_runs_equal(*a.rich_runs, *b.rich_runs))
            return false;
    }
    if (a.picture != b.picture) {
        if (!a.picture || !b.picture || !(*a.picture == *b.picture)) return false;
    }
    return true;
}

bool cell_extra_is_default(const CellExtra& extra) {
    return !extra.note && !extra.link && !extra.rich_runs && !extra.picture && !extra.array_extent;
}

CellEntry::CellEntry(const CellEntry& other)
    : content(other.content),
      extra(other.extra ? std::make_unique<CellExtra>(*other.extra) : nullptr),
      style(other.style) {}

CellEntry& CellEntry::operator=(const CellEntry& other) {
    if (this != &other) {
        content = other.content;
        extra = other.extra ? std::make_unique<CellExtra>(*other.extra) : nullptr;
        style = other.style;
    }
    return *this;
}

bool cell_entry_is_empty(const CellEntry& entry) {
    return std::holds_alternative<NoContent>(entry.content) && entry.style == 0 &&
           (!entry.extra || cell_extra_is_default(*entry.extra));
}

void cell_entry_set_extra(CellEntry& entry, CellExtra extra) {
    if (cell_extra_is_default(extra)) entry.extra.reset();
    else entry.extra = std::make_unique<CellExtra>(std::move(extra));
}

const Value& shared_empty_value() {
    static const Value empty;
    return empty;
}

const Value& content_value(const CellContent& content) {
    switch (content.index()) {
        case 1: return *std::get_if<Value>(&content);
        case 2: return std::get_if<FormulaContent>(&content)->cached;
        case 3: return std::get_if<SpilledContent>(&content)->value;
        default: return shared_empty_value();
    }
}

const Value& cell_entry_value(const CellEntry& entry) { return content_value(entry.content); }

void column_blocks_changed() { g_blocks_epoch.fetch_add(1, std::memory_order_relaxed); }

Column::Column(Column&& other) noexcept : blocks(std::move(other.blocks)), cell_count(other.cell_count) {
    other.cell_count = 0;
    column_blocks_changed();
}

Column& Column::operator=(const Column& other) {
    if (this != &other) {
        blocks = other.blocks;
        cell_count = other.cell_count;
        column_blocks_changed();
    }
    return *this;
}

Column& Column::operator=(Column&& other) noexcept {
    if (this != &other) {
        blocks = std::move(other.blocks);
        cell_count = other.cell_count;
        other.cell_count = 0;
        column_blocks_changed();
    }
    return *this;
}

Column::~Column() { column_blocks_changed(); }

const CellEntry* column_cell_get(const Column& column, uint32_t row) {
    const CellBlock* found = find_block(column, row >> 6);
    if (!found) return nullptr;
    const CellBlock& block = *found;
    if (!(block.bitmap & (uint64_t{1} << (row & 63)))) return nullptr;
    const size_t position = entry_position(block, row);
    if (position >= block.entries.size()) storage_invariant_broken("column_cell_get");
    return &block.entries[position];
}

CellEntry* column_cell_get_mut(Column& column, uint32_t row) {
    return const_cast<CellEntry*>(column_cell_get(column, row));
}

std::optional<CellEntry> column_insert(Column& column, uint32_t row, CellEntry entry) {
    const uint32_t number = row >> 6;
    CellBlock* block = nullptr;
    if (!column.blocks.empty() && std::prev(column.blocks.end())->first == number) {
        block = &std::prev(column.blocks.end())->second;
    } else {
        auto [it, inserted] = column.blocks.try_emplace(number);
        block = &it->second;
        if (inserted) block->entries.reserve(1);
    }
    const uint64_t bit = uint64_t{1} << (row & 63);
    const size_t position = entry_position(*block, row);
    if (block->bitmap & bit) {
        if (position >= block->entries.size()) storage_invariant_broken("column_insert");
        std::swap(block->entries[position], entry);
        return entry;
    }
    if (position > block->entries.size()) storage_invariant_broken("column_insert");
    block->bitmap |= bit;
    block->entries.insert(block->entries.begin() + static_cast<ptrdiff_t>(position), std::move(entry));
    ++column.cell_count;
    return std::nullopt;
}

std::optional<CellEntry> column_remove(Column& column, uint32_t row) {
    auto found = column.blocks.find(row >> 6);
    if (found == column.blocks.end()) return std::nullopt;
    CellBlock& block = found->second;
    const uint64_t bit = uint64_t{1} << (row & 63);
    if (!(block.bitmap & bit)) return std::nullopt;
    const size_t position = entry_position(block, row);
    if (position >= block.entries.size()) storage_invariant_broken("column_remove");
    CellEntry removed = std::move(block.entries[position]);
    block.entries.erase(block.entries.begin() + static_cast<ptrdiff_t>(position));
    block.bitmap &= ~bit;
    --column.cell_count;
    if (block.bitmap == 0) {
        column.blocks.erase(found);
        column_blocks_changed();
    } else if (block.entries.capacity() >= 2 * block.entries.size() + 8) {
        block.entries.shrink_to_fit();
    }
    return removed;
}

std::vector<std::pair<uint32_t, CellEntry>> column_split_off(Column& column, uint32_t row) {
    std::vector<std::pair<uint32_t, CellEntry>> out;
    const uint32_t number = row >> 6;
    auto first = column.blocks.lower_bound(number);
    if (first == column.blocks.end()) return out;

    auto take_bits = [&out](uint32_t block_number, uint64_t bits, std::vector<CellEntry>& entries,
                            size_t from) {
        size_t i = from;
        while (bits) {
            const int bit = std::countr_zero(bits);
            out.emplace_back((block_number << 6) + static_cast<uint32_t>(bit), std::move(entries[i++]));
            bits &= bits - 1;
        }
    };

    auto it = first;
    if (it->first == number) {
        CellBlock& block = it->second;
        const uint64_t stay = block.bitmap & bits_below(row);
        const size_t staying = static_cast<size_t>(std::popcount(stay));
        take_bits(number, block.bitmap & ~stay, block.entries, staying);
        if (staying > 0) {
            block.entries.erase(block.entries.begin() + static_cast<ptrdiff_t>(staying),
                                block.entries.end());
            block.bitmap = stay;
            ++it;
        } else {
            it = column.blocks.erase(it);
        }
    }
    for (auto rest = it; rest != column.blocks.end(); ++rest)
        take_bits(rest->first, rest->second.bitmap, rest->second.entries, 0);
    column.blocks.erase(it, column.blocks.end());
    column_blocks_changed();
    column.cell_count -= out.size();
    return out;
}

std::optional<uint32_t> column_last_row(const Column& column) {
    for (auto it = column.blocks.rbegin(); it != column.blocks.rend(); ++it) {
        if (it->second.bitmap)
            return (it->first << 6) + static_cast<uint32_t>(63 - std::countl_zero(it->second.bitmap));
    }
    return std::nullopt;
}

ColumnRowsWalk column_rows(const Column& column, uint32_t first_row, uint32_t last_row) {
    ColumnRowsWalk walk;
    walk.column = &column;
    walk.first_row = first_row;
    walk.last_row = last_row;
    walk.block = column.blocks.end();
    return walk;
}

std::optional<std::pair<uint32_t, const CellEntry*>> column_rows_next(ColumnRowsWalk& walk) {
    if (!walk.column || walk.first_row > walk.last_row) return std::nullopt;
    const auto end = walk.column->blocks.end();
    if (!walk.started) {
        walk.started = true;
        walk.block = walk.column->blocks.lower_bound(walk.first_row >> 6);
        walk.bits = 0;
        if (walk.block != end) walk.bits = walk.block->second.bitmap;
    }
    while (walk.block != end && walk.block->first <= (walk.last_row >> 6)) {
        const uint64_t base = uint64_t{walk.block->first} << 6;
        // Mask the rows outside the range in the first and last block.
        if (base < walk.first_row) walk.bits &= ~((uint64_t{1} << (walk.first_row - base)) - 1);
        if (base + 63 > walk.last_row) {
            const uint64_t keep = walk.last_row - base + 1;
            walk.bits &= (uint64_t{1} << keep) - 1;
        }
        if (walk.bits) {
            const int bit = std::countr_zero(walk.bits);
            walk.bits &= walk.bits - 1;
            return std::make_pair(static_cast<uint32_t>(base + static_cast<uint64_t>(bit)),
                                  &block_entry_at(walk.block->second, static_cast<uint32_t>(bit)));
        }
        ++walk.block;
        walk.bits = walk.block != end ? walk.block->second.bitmap : 0;
    }
    return std::nullopt;
}

}  // namespace zorv::sheet
