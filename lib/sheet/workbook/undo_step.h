// UndoStep: one edit of a workbook as a plain value. Applying a step consumes
// it and yields its inverse (workbook_apply_action, edit.h). Steps name sheets
// by their position in the workbook's sheet list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sheet/column/sheet.h"
#include "sheet/style/named_style.h"
#include "sheet/workbook/defined_name.h"

namespace zorv::sheet {

// One external workbook a formula refers to ([1]Sheet1!A1 is its first link).
struct ExternalLink {
    std::string name;                      // the file name as typed or stored
    std::vector<std::string> sheet_names;  // appended by typed input
    bool operator==(const ExternalLink&) const = default;
};

// The document theme as the style table reads it.
struct Theme {
    std::string name;
    uint32_t colors[12] = {};  // dk1 lt1 dk2 lt2 accent1..6 hlink folHlink, 0xRRGGBB
    std::string major_font;
    std::string minor_font;
    bool operator==(const Theme&) const = default;
};

// Named cell styles and the theme form one collection, replaced together.
struct CellStyleCollection {
    std::vector<NamedCellStyle> named_styles;
    Theme theme;
};

struct CalcOptions {
    double max_change = 0.001;
    uint32_t max_iterations = 100;
    uint8_t manual = 0;  // bit 0: manual calculation
    uint8_t iterate = 0;
    uint8_t date1904 = 0;
    uint8_t r1c1 = 0;
    uint8_t precision_as_displayed = 0;
    uint32_t extra = 0;  // carried with the options, not read here
    bool operator==(const CalcOptions&) const = default;
};

// The workbook's analysis models; only the custom lists are kept so far.
struct AnalysisModels {
    std::vector<std::vector<std::string>> custom_lists;
    bool operator==(const AnalysisModels&) const = default;
};

// ---- the step kinds, in kind order ----

// One cell change: the new entry, or none to remove the cell.
struct CellChange {
    uint32_t row = 0;
    uint32_t col = 0;
    std::optional<CellEntry> entry;
};

struct Edit { uint32_t sheet = 0; std::vector<CellChange> changes; };
struct InsertRows { uint32_t sheet = 0; uint32_t first = 0; uint32_t count = 0; };
struct DeleteRows { uint32_t sheet = 0; uint32_t first = 0; uint32_t count = 0; };
struct InsertCols { uint32_t sheet = 0; uint32_t first = 0; uint32_t count = 0; };
struct DeleteCols { uint32_t sheet = 0; uint32_t first = 0; uint32_t count = 0; };
struct InsertRowList { uint32_t sheet = 0; std::vector<uint32_t> rows; };
struct DeleteRowList { uint32_t sheet = 0; std::vector<uint32_t> rows; };
// (index, size); none = the default size.
struct SizeChange { uint32_t index = 0; std::optional<float> size; };
struct ColWidth { uint32_t sheet = 0; std::vector<SizeChange> sizes; };
struct RowHeight { uint32_t sheet = 0; std::vector<SizeChange> sizes; };
struct AddSheet { Box<Sheet> sheet; uint32_t position = 0; };
struct DeleteSheet { uint32_t position = 0; };
struct RenameSheet { std::string name; uint32_t sheet = 0; };
struct Freeze {
    uint32_t sheet = 0;
    uint32_t top_row = 0;
    uint32_t left_col = 0;
    uint32_t frozen_rows = 0;
    uint32_t frozen_cols = 0;
};
struct Merge { uint32_t sheet = 0; std::vector<CellRange> ranges; };
struct SheetProps {
    uint32_t sheet = 0;
    std::optional<uint32_t> tab_color;
    SheetVisibility visibility = SheetVisibility::Visible;
};
struct MoveSheet { uint32_t from = 0; uint32_t to = 0; };
struct Filter { uint32_t sheet = 0; std::optional<AutoFilter> filter; };
struct Outline { uint32_t sheet = 0; bool rows = true; std::map<uint32_t, uint8_t> levels; };
enum class ProtectTarget : uint8_t { Workbook = 0, Sheet = 1 };
struct Protect { ProtectTarget target = ProtectTarget::Sheet; uint32_t sheet = 0; std::optional<SheetProtection> protection; };
struct EditRanges { uint32_t sheet = 0; std::vector<AllowedEditRange> ranges; };
struct Analysis { Box<AnalysisModels> models; };
struct CellStyles { Box<CellStyleCollection> collection; };
struct Names { std::vector<DefinedName> names; };
struct Links { std::vector<ExternalLink> links; };
struct Calc { CalcOptions options; };
struct UndoStep;
struct Compound { std::vector<UndoStep> steps; };

// The step kinds this workbook knows. The row-list insertions and deletions
// and the sheet list kinds are carried (protection, grouping, labels) but
// applying them is not available yet and gives an error.
struct UndoStep {
    using Kind = std::variant<Edit, InsertRows, DeleteRows, InsertCols, DeleteCols, InsertRowList,
                              DeleteRowList, ColWidth, RowHeight, AddSheet, DeleteSheet, RenameSheet,
                              Freeze, Merge, SheetProps, MoveSheet, Filter, Outline, Protect, EditRanges,
                              Analysis, CellStyles, Names, Links, Calc, Compound>;
    Kind kind;

    UndoStep() = default;
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, UndoStep>>>
    UndoStep(T&& payload) : kind(std::forward<T>(payload)) {}

    template <typename T> bool is() const { return std::holds_alternative<T>(kind); }
    template <typename T> T* get_if() { return std::get_if<T>(&kind); }
    template <typename T> const T* get_if() const { return std::get_if<T>(&kind); }
};

// An undo or redo entry: the step and the label key the caller gave.
struct UndoEntry {
    UndoStep step;
    std::string label;
};

// A deep copy: boxed sheets and records are copied (Box copies its pointee);
// formulas and texts are shared, as cell copies share them. Same as copying.
inline UndoStep undo_step_clone(const UndoStep& step) { return step; }

// The default label key of a step ("undo.edit", "undo.insert_rows" ...); a
// Compound takes its first member's, "undo.edit" when it is empty.
const char* undo_step_label(const UndoStep& step);

}  // namespace zorv::sheet
