// The macro recorder's selection lines and range texts: before each recorded
// step the recording is brought to the sheet, selection and active cell the
// user has now, so the recorded macro replays on the same cells.
#include "sheet/workbook/macro_hooks.h"

#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

CellRange range_of(RecorderCell cell) { return CellRange::cell(cell.row, cell.col); }

}  // namespace

std::string macro_string_quote(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string recorder_relative_ref(RecorderCell origin, const CellRange& range) {
    const int64_t rows = static_cast<int64_t>(range.first_row) - origin.row;
    const int64_t cols = static_cast<int64_t>(range.first_col) - origin.col;
    std::string text = "ActiveCell.Offset(" + std::to_string(rows) + ", " + std::to_string(cols) + ")";
    if (!range.is_single_cell()) {
        text += ".Resize(" + std::to_string(range.last_row - range.first_row + 1) + ", " +
                std::to_string(range.last_col - range.first_col + 1) + ")";
    }
    return text;
}

std::string recorder_range_ref(const MacroRecorder& recorder, const Workbook& workbook, uint32_t sheet,
                               const CellRange& range) {
    const std::string* name = sheet < workbook.sheets.size() ? &workbook.sheets[sheet].name : nullptr;
    const bool same_sheet = name && recorder.last_sheet && *recorder.last_sheet == *name;
    const std::string a1 = "Range(\"" + range_ref_a1(range) + "\")";
    if (!same_sheet) {
        if (!name) return a1;
        return "Sheets(" + macro_string_quote(*name) + ")." + a1;
    }
    if (range == range_of(recorder.last_active)) return "ActiveCell";
    if (range == recorder.last_selection) return "Selection";
    if (recorder.relative) return recorder_relative_ref(recorder.last_active, range);
    return a1;
}

void recorder_sync_selection(MacroRecorder& recorder) {
    if (!recorder.last_sheet || !recorder.current_sheet) return;
    if (*recorder.last_sheet == *recorder.current_sheet && recorder.selection == recorder.last_selection &&
        recorder.active == recorder.last_active) {
        return;
    }
    auto range_select = [&] { return "Range(\"" + range_ref_a1(recorder.selection) + "\").Select"; };
    if (*recorder.last_sheet != *recorder.current_sheet) {
        recorder.lines.push_back("Sheets(" + macro_string_quote(*recorder.current_sheet) + ").Select");
        const bool only_a1 = recorder.selection == CellRange::cell(0, 0) && recorder.active == RecorderCell{0, 0};
        if (!only_a1) recorder.lines.push_back(range_select());
    } else if (recorder.relative) {
        recorder.lines.push_back(recorder_relative_ref(recorder.last_active, recorder.selection) + ".Select");
    } else {
        recorder.lines.push_back(range_select());
    }
    const RecorderCell top_left{recorder.selection.first_row, recorder.selection.first_col};
    if (!(recorder.active == top_left)) {
        if (recorder.relative) {
            recorder.lines.push_back(recorder_relative_ref(top_left, range_of(recorder.active)) + ".Activate");
        } else {
            recorder.lines.push_back("Range(\"" + cell_ref_a1(recorder.active.row, recorder.active.col) +
                                     "\").Activate");
        }
    }
    recorder.last_sheet = recorder.current_sheet;
    recorder.last_selection = recorder.selection;
    recorder.last_active = recorder.active;
}

std::vector<std::string> recorder_finish(MacroRecorder& recorder) {
    recorder_sync_selection(recorder);
    return recorder.lines;
}

}  // namespace zorv::sheet
