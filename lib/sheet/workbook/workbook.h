// The Workbook: the root of the spreadsheet model. It owns the sheets, the
// style table every cell points into, named styles and theme, defined names,
// external links, number conventions, undo and redo lists, calculation options
// and the recalculation's state. Every change goes through workbook_edit (edit.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sheet/addr/addr.h"
#include "sheet/column/sheet.h"
#include "sheet/functions/eval_source.h"
#include "sheet/style/cell_style.h"
#include "sheet/style/named_style.h"
#include "sheet/value/cell_pos.h"
#include "sheet/value/number_locale.h"
#include "sheet/workbook/data_query.h"
#include "sheet/workbook/defined_name.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/macro_hooks.h"
#include "sheet/workbook/undo_step.h"

namespace zorv::sheet {

struct CustomProperty {
    std::string name;
    uint8_t type = 0;
    std::string value;
    bool operator==(const CustomProperty&) const = default;
};

// Document properties: title, subject, author, keywords, description, a sixth
// text, company, manager, category; the custom properties; a second list and
// a flag kept for the file formats.
struct DocProperties {
    std::array<std::string, 9> texts;
    std::vector<CustomProperty> custom;
    std::vector<CustomProperty> extra;
    bool flag = false;
    bool operator==(const DocProperties&) const = default;
};

struct CustomView {
    std::string name;
};

// The area a dynamic-array formula anchored at a cell fills; a blocked entry
// counts as absent for readers.
struct SpillEntry {
    CellRange area;
    bool blocked = false;
};

// The anchors of spill_map by the tiles of 64 x 64 cells their areas touch
// (4096 x 4096 for large areas), live and blocked apart, so the anchors over a
// cell are found without a scan of the map. The spill step (recalc/spill.h) keeps it; `anchors` counts the
// entries indexed, and an index that disagrees with the map is rebuilt.
struct SpillTiles {
    CellPosMap<std::vector<CellPos>> live;
    CellPosMap<std::vector<CellPos>> blocked;
    size_t anchors = 0;
};

// At most this many undo entries are kept.
inline constexpr size_t kMaxUndoEntries = 500;

// What a file's workbook protection holds beside the structure lock (the
// window and revision locks and their verifiers), kept for the next save.
struct WorkbookLocks {
    bool lock_windows = false;
    bool lock_revision = false;
    // The workbook verifiers when the structure is not locked; with a
    // structure lock they are the hashes of structure_protection.
    ProtectionHashes workbook_hashes;
    ProtectionHashes revisions_hashes;
    std::optional<std::string> workbook_password_character_set;
    std::optional<std::string> revisions_password_character_set;
    bool operator==(const WorkbookLocks&) const = default;
};

struct Workbook {
    std::vector<Sheet> sheets;
    DocProperties properties;
    StyleTable styles;
    DependencyGraph dependency_graph;
    std::vector<UndoEntry> undo;  // newest last
    std::vector<UndoEntry> redo;  // newest last
    std::vector<CellPos> changed_cells;
    AnalysisModels analysis;
    std::vector<NamedCellStyle> named_styles;
    Theme theme;
    std::vector<DefinedName> names;
    std::vector<ExternalLink> links;
    std::vector<DataQuery> data_queries;
    std::vector<uint32_t> sheet_group;
    std::vector<CustomView> custom_views;
    std::optional<SheetProtection> structure_protection;
    WorkbookLocks workbook_locks;
    std::optional<CellPos> circular_cell;
    NumberLocale number_locale;
    CalcOptions calc_options;
    CellPosSet volatile_cells;
    CellPosSet subtotal_cells;
    CellPosMap<SpillEntry> spill_map;
    SpillTiles spill_tiles;
    CellPosSet stale_cells;
    uint64_t recalc_counter = 0;
    uint64_t edit_counter = 0;
    // Watches reads of pending cells during one evaluation pass; evaluators
    // holding the workbook read-only still report reads to it.
    mutable ReadProbe read_probe;
    // Parts of the opened package the model does not hold, for the writer.
    KeptPackage kept;
    // Workbook-level content the reader met and did not read.
    SkippedContent skipped;
    std::shared_ptr<MacroFunctions> macro_functions;
    // Present while a macro is being recorded.
    std::optional<MacroRecorder> recorder;
    uint32_t recalc_depth = 0;
    bool modified = false;
    bool recalculated_on_load = false;
    bool full_recalc_requested = false;
    bool enforce_protection = false;
    bool read_only = false;
    bool edit_refused = false;
    bool calculation_pending = false;
};

// An empty workbook: style 0 "General", number conventions from the
// environment, theme preset 0 with its built-in named styles, default
// calculation options, no sheets.
Workbook workbook_new();
// workbook_new with one empty sheet "Sheet1" set up for A4 portrait pages.
Workbook workbook_new_default();
// The paper code of A4 (210 x 297 mm, 595.3 x 841.9 pt) in page setups.
inline constexpr uint32_t kPaperSizeA4 = 9;

// Theme preset `preset`; numbers out of range give the "Office" theme (0).
Theme theme_preset(uint32_t preset);
// The built-in named cell styles of a new workbook (Normal, id 0, first).
std::vector<NamedCellStyle> builtin_cell_styles(const Theme& theme, const NumberLocale& locale);

// `existing`'s content and extras with style `style`; none when that leaves no
// content, no extras and style 0.
std::optional<CellEntry> cell_with_style(const CellEntry* existing, uint32_t style);

// The first named style whose name equals `name` ignoring ASCII case.
const NamedCellStyle* named_style_find(const std::vector<NamedCellStyle>& styles, std::string_view name);

// Removes a custom view and every sheet's same-named per-view settings; marks
// the workbook modified. Not an undoable step. Error for an index out of range.
Status custom_view_delete(Workbook& workbook, size_t index);

// The link a key names: a decimal number n (optional "+") is position n - 1;
// any other key matches a link's name, or the file-name part of it, ignoring
// ASCII case. Gives the position.
std::optional<size_t> external_link_find(const std::vector<ExternalLink>& links, std::string_view key);

// The sheet at `position`, or an error naming the bad position.
Result<Sheet*> workbook_sheet(Workbook& workbook, uint32_t position);

}  // namespace zorv::sheet
