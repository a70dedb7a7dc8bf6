// What the workbook keeps for the macro engine: the handle through which
// formulas find and call macro functions, and the macro recorder's state that
// the edit road writes to while a macro is being recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/value/cell_pos.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;

// Installed by the macro engine once a macro project is loaded. Names compare
// ignoring ASCII case.
class MacroFunctions {
public:
    virtual ~MacroFunctions() = default;
    virtual bool has_function(std::string_view name) const = 0;
    // Asked only when has_function answered true.
    virtual bool is_volatile(std::string_view name) const = 0;
    virtual std::optional<Value> call(const Workbook& workbook, std::string_view name,
                                      std::span<const Value> args, std::optional<CellPos> caller) const = 0;
};

struct SortRecordKey {
    uint32_t index = 0;  // row or column index of the key
    bool ascending = true;
};

// Left by a sort command before its edit; consumed by the next recorded step.
struct SortRecordSpec {
    std::vector<SortRecordKey> keys;
    uint32_t sheet = 0;
    CellRange range;
    bool match_case = false;
    bool left_to_right = false;
};

struct RecorderCell {
    uint32_t row = 0;
    uint32_t col = 0;
    bool operator==(const RecorderCell&) const = default;
};

struct MacroRecorder {
    std::vector<std::string> lines;
    std::optional<std::string> last_sheet;
    CellRange last_selection;
    RecorderCell last_active;
    // Kept up to date by the holder of the recorder.
    std::optional<std::string> current_sheet;
    CellRange selection;
    RecorderCell active;
    std::optional<SortRecordSpec> sort_spec;
    bool relative = false;
};

// The recorded step of one edit is cut to this many lines plus "' ...".
inline constexpr size_t kMaxRecordedLinesPerStep = 2000;

// Writes the selection lines that bring the recording to the current sheet,
// selection and active cell.
void recorder_sync_selection(MacroRecorder& recorder);
// Writes the pending selection lines and gives a copy of every recorded line.
std::vector<std::string> recorder_finish(MacroRecorder& recorder);
// The macro text of a range: "ActiveCell", "Selection", a relative reference
// in relative mode, else Range("A1:B2") (Sheets(...).Range(...) on another sheet).
std::string recorder_range_ref(const MacroRecorder& recorder, const Workbook& workbook, uint32_t sheet,
                               const CellRange& range);
// ActiveCell.Offset(r, c) with .Resize(rows, cols) for more than one cell.
std::string recorder_relative_ref(RecorderCell origin, const CellRange& range);
// The text between double quotes, inner double quotes doubled.
std::string macro_string_quote(std::string_view text);

}  // namespace zorv::sheet
