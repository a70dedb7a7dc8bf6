// The macro-recorder slot of the edit road. The recorder is taken out of the
// workbook while it writes, so nothing it calls can see or change it.
#include "sheet/workbook/macro_recording.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorv::sheet {

namespace {

// The sort line of a recorded sort: R.Sort Key1:=..., Order1:=..., Header:=xlNo ...
std::string sort_record_line(const MacroRecorder& recorder, const Workbook& workbook, const SortRecordSpec& sort) {
    std::string line = recorder_range_ref(recorder, workbook, sort.sheet, sort.range) + ".Sort ";
    std::vector<std::string> parts;
    for (size_t i = 0; i < sort.keys.size(); ++i) {
        const SortRecordKey& key = sort.keys[i];
        const CellRange cell = sort.left_to_right ? CellRange::cell(key.index, sort.range.first_col)
                                                  : CellRange::cell(sort.range.first_row, key.index);
        const std::string n = std::to_string(i + 1);
        parts.push_back("Key" + n + ":=" + recorder_range_ref(recorder, workbook, sort.sheet, cell) + ", Order" +
                        n + ":=" + (key.ascending ? "xlAscending" : "xlDescending"));
    }
    parts.push_back("Header:=xlNo");
    if (sort.match_case) parts.push_back("MatchCase:=True");
    if (sort.left_to_right) parts.push_back("Orientation:=xlLeftToRight");
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) line += ", ";
        line += parts[i];
    }
    return line;
}

}  // namespace

void record_step(Workbook& workbook, const UndoStep& inverse, std::string_view label) {
    // The recorder is out of the workbook while it writes, so nothing it
    // calls can see or change it.
    MacroRecorder recorder = std::move(*workbook.recorder);
    workbook.recorder.reset();
    recorder_sync_selection(recorder);
    std::optional<SortRecordSpec> sort = std::move(recorder.sort_spec);
    recorder.sort_spec.reset();
    std::vector<std::string> lines;
    if (sort && label == "undo.sort" && inverse.is<Edit>()) {
        lines.push_back(sort_record_line(recorder, workbook, *sort));
    }
    // Other kinds of steps are written by the sheet-object recorder, which
    // this workbook does not have yet; they record no lines.
    if (lines.size() > kMaxRecordedLinesPerStep) {
        lines.resize(kMaxRecordedLinesPerStep);
        lines.push_back("' ...");
    }
    for (std::string& line : lines) recorder.lines.push_back(std::move(line));
    workbook.recorder = std::move(recorder);
}

}  // namespace zorv::sheet
