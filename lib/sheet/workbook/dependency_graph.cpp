// The dependency graph: the reverse index from precedent cells and areas to
// the formula cells that read them. A single-cell precedent with one
// dependent holds it inline; narrow areas are listed under each column they
// cover, wide ones in one list every lookup scans.
#include <algorithm>
#include <cassert>

#include "sheet/workbook/dependencies.h"

namespace zorv::sheet {

namespace {

bool area_is_wide(const AreaDependency& area) {
    return area.last_col - area.first_col >= kWideAreaColumns - 1;
}

bool area_contains(const AreaDependency& area, const SheetCell& cell) {
    return area.live == 1 && area.sheet == cell.sheet && cell.row >= area.first_row &&
           cell.row <= area.last_row && cell.col >= area.first_col && cell.col <= area.last_col;
}

void add_cell_dependent(DependencyGraph& graph, const SheetCell& precedent, const SheetCell& dependent) {
    auto [found, inserted] = graph.cell_dependents.try_emplace(precedent, CellDependents{dependent, {}});
    if (inserted) return;
    CellDependents& entry = *found;
    if (entry.more.empty()) {
        // Room for a few at once: a filled block's precedents often have several dependents.
        entry.more.reserve(4);
        entry.more.push_back(entry.first);
    }
    entry.more.push_back(dependent);
}

void remove_cell_dependent(DependencyGraph& graph, const SheetCell& precedent, const SheetCell& dependent) {
    CellDependents* found_entry = graph.cell_dependents.find(precedent);
    if (!found_entry) return;
    CellDependents& entry = *found_entry;
    if (entry.more.empty()) {
        if (entry.first == dependent) graph.cell_dependents.erase(precedent);
        return;
    }
    auto found = std::find(entry.more.begin(), entry.more.end(), dependent);
    if (found == entry.more.end()) return;
    *found = entry.more.back();
    entry.more.pop_back();
    if (entry.more.size() == 1) {
        entry.first = entry.more.front();
        entry.more.clear();
    } else if (entry.more.empty()) {
        graph.cell_dependents.erase(precedent);
    } else {
        entry.first = entry.more.front();
    }
}

void erase_id(std::vector<std::uint32_t>& ids, std::uint32_t id) {
    auto found = std::find(ids.begin(), ids.end(), id);
    if (found != ids.end()) ids.erase(found);
}

}  // namespace

std::size_t SheetColumnHash::operator()(const SheetColumn& key) const {
    std::uint64_t h = 0;
    for (std::uint32_t field : {key.sheet, key.col}) {
        h = (((h << 5) | (h >> 59)) ^ field) * 0x517cc1b727220a95ULL;
    }
    return static_cast<std::size_t>(h);
}

std::span<const PrecedentRef> precedent_slice(const FormulaPrecedents& precedents, std::size_t index) {
    const std::size_t chunk = index / precedents.chunk_size;
    const std::size_t position = index % precedents.chunk_size;
    assert(chunk < precedents.chunks.size());
    const PrecedentLists& lists = precedents.chunks[chunk];
    assert(position + 1 < lists.offsets.size());
    const std::uint32_t begin = lists.offsets[position];
    const std::uint32_t end = lists.offsets[position + 1];
    assert(begin <= end && end <= lists.refs.size());
    return std::span<const PrecedentRef>(lists.refs.data() + begin, end - begin);
}

void dependency_graph_add(DependencyGraph& graph, SheetCell dependent, std::span<const PrecedentRef> precedents) {
    for (const PrecedentRef& ref : precedents) {
        if (ref.kind == PrecedentKind::Cell) {
            add_cell_dependent(graph, SheetCell{ref.sheet, ref.first_row, ref.first_col}, dependent);
            continue;
        }
        std::uint32_t id;
        const AreaDependency record{1, ref.first_row, ref.first_col, ref.last_row, ref.last_col, ref.sheet, dependent};
        if (!graph.free_ids.empty()) {
            id = graph.free_ids.back();
            graph.free_ids.pop_back();
            graph.areas[id] = record;
        } else {
            id = static_cast<std::uint32_t>(graph.areas.size());
            graph.areas.push_back(record);
        }
        if (area_is_wide(record)) {
            graph.wide_areas.push_back(id);
        } else {
            for (std::uint32_t c = ref.first_col; c <= ref.last_col; ++c) {
                graph.column_areas[SheetColumn{ref.sheet, c}].push_back(id);
            }
        }
        graph.areas_by_dependent[dependent].push_back(id);
    }
}

void dependency_graph_remove(DependencyGraph& graph, SheetCell dependent,
                             std::span<const PrecedentRef> precedents) {
    for (const PrecedentRef& ref : precedents) {
        if (ref.kind == PrecedentKind::Cell) {
            remove_cell_dependent(graph, SheetCell{ref.sheet, ref.first_row, ref.first_col}, dependent);
        }
    }
    auto owned = graph.areas_by_dependent.find(dependent);
    if (owned == graph.areas_by_dependent.end()) return;
    const std::vector<std::uint32_t> ids = std::move(owned->second);
    graph.areas_by_dependent.erase(owned);
    for (std::uint32_t id : ids) {
        if (id >= graph.areas.size() || graph.areas[id].live == 0) continue;
        AreaDependency& area = graph.areas[id];
        area.live = 0;
        if (area_is_wide(area)) {
            erase_id(graph.wide_areas, id);
        } else if (area.last_col >= area.first_col && !graph.column_areas.empty()) {
            for (std::uint32_t c = area.first_col; c <= area.last_col; ++c) {
                auto list = graph.column_areas.find(SheetColumn{area.sheet, c});
                if (list != graph.column_areas.end()) erase_id(list->second, id);
            }
        }
        graph.free_ids.push_back(id);
    }
}

void dependents_of(const DependencyGraph& graph, SheetCell cell, std::vector<SheetCell>& out) {
    if (const CellDependents* entry = graph.cell_dependents.find(cell)) {
        if (entry->more.empty()) {
            out.push_back(entry->first);
        } else {
            out.insert(out.end(), entry->more.begin(), entry->more.end());
        }
    }
    if (!graph.column_areas.empty()) {
        auto it = graph.column_areas.find(SheetColumn{cell.sheet, cell.col});
        if (it != graph.column_areas.end()) {
            for (std::uint32_t id : it->second) {
                if (area_contains(graph.areas[id], cell)) out.push_back(graph.areas[id].dependent);
            }
        }
    }
    for (std::uint32_t id : graph.wide_areas) {
        if (area_contains(graph.areas[id], cell)) out.push_back(graph.areas[id].dependent);
    }
}

DependencyGraph dependency_graph_build(std::span<const SheetCell> cells, const FormulaPrecedents& precedents) {
    DependencyGraph graph;
    // Sized up front: growing node-based maps of a million entries rehashes
    // them many times over.
    std::size_t cell_refs = 0;
    std::size_t area_refs = 0;
    for (const PrecedentLists& lists : precedents.chunks) {
        for (const PrecedentRef& ref : lists.refs) (ref.kind == PrecedentKind::Cell ? cell_refs : area_refs) += 1;
    }
    graph.cell_dependents.reserve(std::min(cell_refs, cells.size()));
    graph.areas.reserve(area_refs);
    if (area_refs != 0) graph.areas_by_dependent.reserve(std::min(area_refs, cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        dependency_graph_add(graph, cells[i], precedent_slice(precedents, i));
    }
    return graph;
}

}  // namespace zorv::sheet
