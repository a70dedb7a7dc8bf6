// The evaluation order of one recalculation pass: a graph over the listed
// formula cells (cell edges, one node per distinct area precedent), a ready
// queue in topological order, read tracking for volatile formulas whose
// references are only known while evaluating, parallel evaluation of large
// ready batches, and a deadline after which cells are left stale.
#include <algorithm>
#include <atomic>
#include <bit>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "sheet/recalc/cycles.h"
#include "sheet/recalc/eval_cell.h"
#include "sheet/recalc/eval_order.h"
#include "sheet/recalc/large_stack.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

std::atomic<std::uint64_t> g_evaluation_pass{0};

using Clock = std::chrono::steady_clock;

// Bounds of the batches of deadline tests between two readings of the clock.
constexpr std::uint32_t kMaxDeadlineBatch = 256;
constexpr std::chrono::microseconds kDeadlineBatchTime{50};

struct AreaKey {
    std::uint32_t sheet, first_row, first_col, last_row, last_col;
    bool operator==(const AreaKey&) const = default;
};

struct AreaKeyHash {
    std::size_t operator()(const AreaKey& key) const {
        std::uint64_t h = 0;
        for (std::uint32_t field : {key.sheet, key.first_row, key.first_col, key.last_row, key.last_col}) {
            h = (((h << 5) | (h >> 59)) ^ field) * 0x517cc1b727220a95ULL;
        }
        return static_cast<std::size_t>(h);
    }
};

// The pass's map from cell to its index in the input list, looked up once
// per precedent of a list that may hold a million cells. A list in storage
// order (the usual case) is indexed by pages of 64 rows of one column, each
// the run of the list it covers: filled blocks make few pages and lookups
// along a column stay in cache. Any other list gets one open-addressing
// table of cells.
class CellIndex {
public:
    explicit CellIndex(std::span<const SheetCell> cells) : cells_(cells) {
        sorted_ = std::is_sorted(cells.begin(), cells.end(), cell_pos_storage_less);
        std::size_t entries = cells.size();
        if (sorted_) {
            entries = 0;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (i == 0 || !(page_key(cells[i]) == page_key(cells[i - 1]))) ++entries;
            }
        }
        std::size_t capacity = 16;
        while (capacity < entries * 2) capacity <<= 1;
        slots_.resize(capacity);
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
        const std::uint32_t n = static_cast<std::uint32_t>(cells.size());
        if (!sorted_) {
            for (std::uint32_t i = 0; i < n; ++i) set(cells[i], i, i + 1);
            return;
        }
        for (std::uint32_t begin = 0; begin < n;) {
            const SheetCell key = page_key(cells[begin]);
            std::uint32_t end = begin + 1;
            while (end < n && page_key(cells[end]) == key) ++end;
            set(key, begin, end);
            begin = end;
        }
    }

    // The page a run of lookups found last: the precedents of a filled
    // block's cells sit on few pages, so most lookups skip the table.
    struct Hint {
        const void* slot = nullptr;
    };

    // A cell listed twice gives its later index.
    std::optional<std::uint32_t> find(const SheetCell& cell) const {
        Hint hint;
        return find(cell, hint);
    }

    std::optional<std::uint32_t> find(const SheetCell& cell, Hint& hint) const {
        if (!sorted_) {
            const Slot& slot = slots_[probe(cell)];
            if (!slot.used) return std::nullopt;
            return slot.begin;
        }
        const SheetCell key = page_key(cell);
        const Slot* remembered = static_cast<const Slot*>(hint.slot);
        if (!remembered || !(remembered->key == key)) {
            remembered = &slots_[probe(key)];
            if (!remembered->used) return std::nullopt;
            hint.slot = remembered;
        }
        const Slot& slot = *remembered;
        // The page's run is sorted by row; the last cell not after `cell`.
        const auto first = cells_.begin() + slot.begin;
        const auto last = cells_.begin() + slot.end;
        const auto after = std::upper_bound(first, last, cell.row,
                                            [](std::uint32_t row, const SheetCell& c) { return row < c.row; });
        if (after == first || (after - 1)->row != cell.row) return std::nullopt;
        return static_cast<std::uint32_t>(after - 1 - cells_.begin());
    }

private:
    static constexpr unsigned kPageShift = 6;

    struct Slot {
        SheetCell key;
        std::uint32_t begin = 0;  // the cell's index, or the page's first index
        std::uint32_t end = 0;
        bool used = false;
    };

    static SheetCell page_key(const SheetCell& cell) { return SheetCell{cell.sheet, cell.row >> kPageShift, cell.col}; }

    void set(const SheetCell& key, std::uint32_t begin, std::uint32_t end) {
        Slot& slot = slots_[probe(key)];
        slot.key = key;
        slot.begin = begin;
        slot.end = end;
        slot.used = true;
    }

    // The slot holding the key, or the free slot where it belongs.
    std::size_t probe(const SheetCell& key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>((cell_pos_hash(key) * 0x9E3779B97F4A7C15ULL) >> shift_);
        while (slots_[i].used && !(slots_[i].key == key)) i = (i + 1) & mask;
        return i;
    }

    std::span<const SheetCell> cells_;
    bool sorted_ = false;
    std::vector<Slot> slots_;
    unsigned shift_ = 0;
};

struct AreaNode {
    std::vector<std::uint32_t> dependents;
    std::uint32_t remaining = 0;
};

// A result waiting to be stored; no value marks a cell skipped after the deadline.
struct PassResult {
    std::uint32_t index;
    std::optional<Value> value;
    // The cell's entry when the evaluation found it and nothing was stored
    // since; null makes the store look the cell up.
    CellEntry* entry = nullptr;
};

// The last used row and column of a sheet, none for a sheet without cells.
std::optional<std::pair<std::uint32_t, std::uint32_t>> used_extent_of(const Sheet& sheet) {
    std::optional<std::uint32_t> last_row;
    std::optional<std::uint32_t> last_col;
    for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
        auto row = column_last_row(sheet.columns[c]);
        if (!row) continue;
        last_row = std::max(last_row.value_or(0), *row);
        last_col = static_cast<std::uint32_t>(c);
    }
    if (!last_row) return std::nullopt;
    return std::make_pair(*last_row, *last_col);
}

class EvaluationPass {
public:
    EvaluationPass(Workbook& workbook, std::span<const SheetCell> cells, const FormulaPrecedents& precedents,
                   std::chrono::milliseconds time_limit, std::vector<SheetCell>& changed)
        : workbook_(workbook), cells_(cells), precedents_(precedents), time_limit_(time_limit), changed_(changed),
          index_(cells), in_degree_(cells.size(), 0) {}

    void run() {
        build_graph();
        choose_mode();
        main_loop();
        if (tracking_) {
            std::lock_guard lock(workbook_.read_probe.mutex);
            workbook_.read_probe.enabled = false;
            workbook_.read_probe.pending.clear();
            workbook_.read_probe.hit_cell.reset();
        }
        if (finished_ < cells_.size()) settle_unfinished();
    }

private:
    void build_graph() {
        const std::uint32_t n = static_cast<std::uint32_t>(cells_.size());
        std::vector<std::pair<std::uint32_t, std::uint32_t>> cell_edges;
        std::size_t refs = 0;
        for (const PrecedentLists& lists : precedents_.chunks) refs += lists.refs.size();
        cell_edges.reserve(refs);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> member_edges;
        std::unordered_map<AreaKey, std::uint32_t, AreaKeyHash> area_cache;
        CellIndex::Hint hint;
        // The lists of the chunk holding cell i, followed along without a
        // division per cell.
        std::size_t chunk = 0;
        std::size_t chunk_first = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i - chunk_first >= precedents_.chunk_size) {
                ++chunk;
                chunk_first += precedents_.chunk_size;
            }
            const PrecedentLists& lists = precedents_.chunks[chunk];
            const PrecedentRef* base = lists.refs.data();
            const std::span<const PrecedentRef> slice(base + lists.offsets[i - chunk_first],
                                                      base + lists.offsets[i - chunk_first + 1]);
            for (const PrecedentRef& ref : slice) {
                if (ref.kind == PrecedentKind::Cell) {
                    const auto found = index_.find(SheetCell{ref.sheet, ref.first_row, ref.first_col}, hint);
                    if (!found) continue;
                    cell_edges.emplace_back(*found, i);
                    ++in_degree_[i];
                    continue;
                }
                const AreaKey key{ref.sheet, ref.first_row, ref.first_col, ref.last_row, ref.last_col};
                auto [slot, inserted] = area_cache.try_emplace(key, static_cast<std::uint32_t>(areas_.size()));
                if (inserted) {
                    const std::uint32_t node = slot->second;
                    areas_.emplace_back();
                    const std::vector<std::uint32_t> members = area_members(ref);
                    areas_[node].remaining = static_cast<std::uint32_t>(members.size());
                    for (std::uint32_t m : members) member_edges.emplace_back(m, node);
                }
                AreaNode& area = areas_[slot->second];
                if (area.remaining != 0) {
                    area.dependents.push_back(i);
                    ++in_degree_[i];
                }
            }
        }
        cell_adjacency_ = adjacency_from_edges(n, cell_edges);
        // Passes without area precedents (the usual large ones) keep no member table.
        if (!member_edges.empty()) member_adjacency_ = adjacency_from_edges(n, member_edges);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (in_degree_[i] == 0) ready_.push_back(i);
        }
    }

    const std::optional<std::pair<std::uint32_t, std::uint32_t>>& sheet_extent(std::uint32_t sheet) {
        auto [it, inserted] = extents_.try_emplace(sheet);
        if (inserted && sheet < workbook_.sheets.size()) it->second = used_extent_of(workbook_.sheets[sheet]);
        return it->second;
    }

    // The listed formula cells inside an area, clipped to the sheet's used
    // extent; found through the input list or the column storage, whichever
    // is cheaper.
    std::vector<std::uint32_t> area_members(const PrecedentRef& ref) {
        std::vector<std::uint32_t> members;
        if (ref.sheet >= workbook_.sheets.size()) return members;
        const auto& extent = sheet_extent(ref.sheet);
        if (!extent) return members;
        const std::uint32_t last_row = std::min(ref.last_row, extent->first);
        const std::uint32_t last_col = std::min(ref.last_col, extent->second);
        if (ref.first_row > last_row || ref.first_col > last_col) return members;
        const std::uint64_t rows = std::uint64_t{last_row} - ref.first_row + 1;
        const std::uint64_t cols = std::uint64_t{last_col} - ref.first_col + 1;
        if (rows * cols > 4 * std::uint64_t{cells_.size()}) {
            for (std::uint32_t i = 0; i < cells_.size(); ++i) {
                const SheetCell& c = cells_[i];
                if (c.sheet == ref.sheet && c.row >= ref.first_row && c.row <= last_row && c.col >= ref.first_col &&
                    c.col <= last_col) {
                    members.push_back(i);
                }
            }
            return members;
        }
        const Sheet& sheet = workbook_.sheets[ref.sheet];
        for (std::uint32_t col = ref.first_col; col <= last_col && col < sheet.columns.size(); ++col) {
            column_for_each_in_rows(sheet.columns[col], ref.first_row, last_row,
                                    [&](std::uint32_t row, const CellEntry& entry) {
                                        if (!content_is_formula(entry.content)) return;
                                        const auto found = index_.find(SheetCell{ref.sheet, row, col});
                                        if (found) members.push_back(*found);
                                    });
        }
        return members;
    }

    void choose_mode() {
        if (!workbook_.volatile_cells.empty()) {
            for (const SheetCell& cell : cells_) {
                if (workbook_.volatile_cells.contains(cell)) {
                    tracking_ = true;
                    break;
                }
            }
        }
        if (tracking_) {
            pending_cells_replace(workbook_, CellPosSet(cells_.begin(), cells_.end()));
            threads_ = 1;
        } else if (cells_.size() >= kParallelPassCells && !workbook_.macro_functions) {
            threads_ = std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxEvalThreads);
        }
        last_reading_ = Clock::now();
        deadline_ = last_reading_ + time_limit_;
    }

    void main_loop() {
        std::vector<PassResult> results;
        while (!ready_.empty()) {
            results.clear();
            if (timed_out_ || past_deadline()) {
                timed_out_ = true;
                for (std::uint32_t i : ready_) results.push_back(PassResult{i, std::nullopt});
                ready_.clear();
            } else if (threads_ >= 2 && ready_.size() >= kParallelBatchCells) {
                std::vector<std::uint32_t> batch(ready_.begin(), ready_.end());
                ready_.clear();
                evaluate_batch(batch, results);
            } else {
                const std::uint32_t i = ready_.front();
                ready_.pop_front();
                const SheetCell& cell = cells_[i];
                if (tracking_ && workbook_.volatile_cells.contains(cell)) {
                    TrackedResult tracked = eval_cell_tracked(workbook_, cell);
                    if (const MustWait* wait = std::get_if<MustWait>(&tracked)) {
                        if (wait->cell == cell) {
                            results.push_back(PassResult{i, Value::error(CellError::Circular)});
                        } else {
                            const auto found = index_.find(wait->cell);
                            if (found) waiting_[*found].push_back(i);
                            ++in_degree_[i];
                            continue;
                        }
                    } else {
                        results.push_back(PassResult{i, std::move(std::get<Value>(tracked))});
                    }
                } else {
                    CellEntry* entry = cell.sheet < workbook_.sheets.size()
                                           ? sheet_get_cell_mut(workbook_.sheets[cell.sheet], cell.row, cell.col)
                                           : nullptr;
                    results.push_back(PassResult{i, eval_cell_in_pass(workbook_, cell, entry), entry});
                }
            }
            apply_all(results);
        }
    }

    // Evaluates a ready batch on several threads; the workbook is only read
    // until every thread has ended.
    void evaluate_batch(const std::vector<std::uint32_t>& batch, std::vector<PassResult>& results) {
        const std::size_t chunk_count = (batch.size() + kEvalChunkCells - 1) / kEvalChunkCells;
        std::vector<std::vector<std::optional<Value>>> chunk_values(chunk_count);
        std::atomic<std::size_t> next_chunk{0};
        const Workbook& workbook = workbook_;
        const auto deadline = deadline_;
        run_on_large_stack_threads(threads_, [&](unsigned) {
            for (;;) {
                const std::size_t chunk = next_chunk.fetch_add(1, std::memory_order_relaxed);
                if (chunk >= chunk_count) return;
                const std::size_t begin = chunk * kEvalChunkCells;
                const std::size_t end = std::min(begin + kEvalChunkCells, batch.size());
                std::vector<std::optional<Value>>& values = chunk_values[chunk];
                const bool late = Clock::now() > deadline;
                for (std::size_t k = begin; k < end; ++k) {
                    if (late) values.emplace_back(std::nullopt);
                    else values.emplace_back(eval_cell(workbook, cells_[batch[k]]));
                }
            }
        });
        results.reserve(batch.size());
        std::size_t k = 0;
        for (auto& values : chunk_values) {
            for (auto& value : values) {
                if (!value) timed_out_ = true;
                results.push_back(PassResult{batch[k++], std::move(value)});
            }
        }
    }

    // Stores a batch's results. Storing (spilling) takes time too, so the
    // deadline holds here as well: past it, the rest are left stale.
    void apply_all(std::vector<PassResult>& results) {
        for (PassResult& result : results) {
            if (result.value && !timed_out_ && past_deadline()) timed_out_ = true;
            if (timed_out_) result.value.reset();
            apply(result);
        }
    }

    void apply(PassResult& result) {
        const SheetCell& cell = cells_[result.index];
        if (tracking_) {
            std::lock_guard lock(workbook_.read_probe.mutex);
            workbook_.read_probe.pending.erase(cell);
        }
        if (!result.value) {
            workbook_.stale_cells.insert(cell);
        } else if (FormulaContent* formula = plain_store_target(result)) {
            // What the spill step would give back unchanged: store it in place.
            formula->cached = std::move(*result.value);
            if (!workbook_.stale_cells.empty()) workbook_.stale_cells.erase(cell);
        } else {
            Value stored = spill_result(workbook_, cell, std::move(*result.value), changed_);
            if (cell.sheet < workbook_.sheets.size()) {
                CellEntry* entry = sheet_get_cell_mut(workbook_.sheets[cell.sheet], cell.row, cell.col);
                if (entry) {
                    if (auto* formula = std::get_if<FormulaContent>(&entry->content)) formula->cached = std::move(stored);
                }
            }
            if (!workbook_.stale_cells.empty()) workbook_.stale_cells.erase(cell);
        }
        ++finished_;
        release_dependents(result.index);
    }

    // The formula content a result can be stored into directly: a scalar
    // (no array, no lambda) for a formula cell that is no legacy array
    // formula, while nothing spills anywhere. The spill step would hand such
    // a result back unchanged and write nothing else.
    FormulaContent* plain_store_target(const PassResult& result) {
        if (!result.entry || !workbook_.spill_map.empty()) return nullptr;
        const Value& value = *result.value;
        if (value.is_array() || value.is_lambda()) return nullptr;
        if (result.entry->extra && result.entry->extra->array_extent) return nullptr;
        return std::get_if<FormulaContent>(&result.entry->content);
    }

    // The clock is read on the first test and then once per batch of tests
    // whose size follows the cells' speed: it doubles (up to
    // kMaxDeadlineBatch) while a batch takes under kDeadlineBatchTime and
    // halves when one takes longer, so fast cells pay for few readings and
    // slow ones are still stopped close to the limit.
    bool past_deadline() {
        if (--deadline_countdown_ > 0) return false;
        const Clock::time_point now = Clock::now();
        if (now - last_reading_ < kDeadlineBatchTime) {
            deadline_batch_ = std::min(deadline_batch_ * 2, kMaxDeadlineBatch);
        } else {
            deadline_batch_ = std::max<std::uint32_t>(deadline_batch_ / 2, 1);
        }
        deadline_countdown_ = deadline_batch_;
        last_reading_ = now;
        return now > deadline_;
    }

    void release(std::uint32_t i) {
        if (--in_degree_[i] == 0) ready_.push_back(i);
    }

    void release_dependents(std::uint32_t i) {
        for (std::uint32_t k = cell_adjacency_.offsets[i]; k < cell_adjacency_.offsets[i + 1]; ++k) {
            release(cell_adjacency_.targets[k]);
        }
        auto waiting = waiting_.empty() ? waiting_.end() : waiting_.find(i);
        if (waiting != waiting_.end()) {
            const std::vector<std::uint32_t> list = std::move(waiting->second);
            waiting_.erase(waiting);
            for (std::uint32_t j : list) release(j);
        }
        if (member_adjacency_.offsets.empty()) return;
        for (std::uint32_t k = member_adjacency_.offsets[i]; k < member_adjacency_.offsets[i + 1]; ++k) {
            AreaNode& area = areas_[member_adjacency_.targets[k]];
            if (--area.remaining == 0) {
                for (std::uint32_t j : area.dependents) release(j);
            }
        }
    }

    void settle_unfinished() {
        std::vector<SheetCell> unfinished;
        for (std::uint32_t i = 0; i < cells_.size(); ++i) {
            if (in_degree_[i] != 0) unfinished.push_back(cells_[i]);
        }
        if (unfinished.empty()) return;
        std::stable_sort(unfinished.begin(), unfinished.end(), [](const SheetCell& a, const SheetCell& b) {
            if (a.sheet != b.sheet) return a.sheet < b.sheet;
            if (a.row != b.row) return a.row < b.row;
            return a.col < b.col;
        });
        settle_unfinished_cells(workbook_, unfinished, changed_);
    }

    Workbook& workbook_;
    std::span<const SheetCell> cells_;
    const FormulaPrecedents& precedents_;
    std::chrono::milliseconds time_limit_;
    std::vector<SheetCell>& changed_;

    CellIndex index_;
    std::vector<std::uint32_t> in_degree_;
    std::vector<AreaNode> areas_;
    Adjacency cell_adjacency_;
    Adjacency member_adjacency_;
    std::unordered_map<std::uint32_t, std::optional<std::pair<std::uint32_t, std::uint32_t>>> extents_;
    std::deque<std::uint32_t> ready_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> waiting_;
    bool tracking_ = false;
    unsigned threads_ = 1;
    Clock::time_point deadline_;
    bool timed_out_ = false;
    std::uint32_t deadline_countdown_ = 1;
    std::uint32_t deadline_batch_ = 1;
    Clock::time_point last_reading_;
    std::size_t finished_ = 0;
};

}  // namespace

std::uint64_t evaluation_pass_number() { return g_evaluation_pass.load(std::memory_order_relaxed); }

Adjacency adjacency_from_edges(std::uint32_t count, std::span<const std::pair<std::uint32_t, std::uint32_t>> edges) {
    Adjacency adjacency;
    adjacency.offsets.assign(std::size_t{count} + 1, 0);
    for (const auto& [source, target] : edges) {
        if (source < count) ++adjacency.offsets[source + 1];
    }
    for (std::uint32_t s = 0; s < count; ++s) adjacency.offsets[s + 1] += adjacency.offsets[s];
    adjacency.targets.resize(adjacency.offsets[count]);
    std::vector<std::uint32_t> cursor(adjacency.offsets.begin(), adjacency.offsets.end() - 1);
    for (const auto& [source, target] : edges) {
        if (source < count) adjacency.targets[cursor[source]++] = target;
    }
    return adjacency;
}

void pending_cells_replace(Workbook& workbook, CellPosSet cells) {
    std::lock_guard lock(workbook.read_probe.mutex);
    workbook.read_probe.pending = std::move(cells);
}

TrackedResult eval_cell_tracked(Workbook& workbook, SheetCell cell) {
    ReadProbe& probe = workbook.read_probe;
    {
        std::lock_guard lock(probe.mutex);
        probe.hit_cell.reset();
    }
    probe.enabled = true;
    Value value = eval_cell(workbook, cell);
    probe.enabled = false;
    std::optional<SheetCell> hit;
    {
        std::lock_guard lock(probe.mutex);
        hit = probe.hit_cell;
        probe.hit_cell.reset();
    }
    if (hit) return MustWait{*hit};
    return value;
}

std::vector<SheetCell> recalc_order(Workbook& workbook, std::span<const SheetCell> cells,
                                    const FormulaPrecedents* precedents, std::chrono::milliseconds time_limit) {
    g_evaluation_pass.fetch_add(1, std::memory_order_relaxed);
    std::vector<SheetCell> changed;
    if (cells.empty()) return changed;
    run_on_large_stack([&] {
        std::optional<FormulaPrecedents> own;
        if (!precedents) own = formula_precedents(workbook, cells);
        EvaluationPass(workbook, cells, precedents ? *precedents : *own, time_limit, changed).run();
    });
    return changed;
}

}  // namespace zorv::sheet
