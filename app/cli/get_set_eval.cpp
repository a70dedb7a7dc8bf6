// get, set and eval. set works on the workbook in memory and writes the file
// only after every pair went in, so a failing pair leaves the file untouched.
// While values are typed or formulas computed, the English number conventions
// stand in for the file's own, so scripts behave the same everywhere.
#include "app/cli/get_set_eval.h"

#include "app/cli/command_files.h"
#include "app/cli/print.h"
#include "app/cli/show.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/lookup_recalc.h"
#include "sheet/workbook/names.h"

namespace zorv::app {

namespace {

// A range larger than this is refused instead of exhausting memory.
constexpr std::uint64_t kMaxCellsPerArgument = 10'000'000;

std::uint64_t cell_count(const sheet::CellRange& range) {
    return (std::uint64_t{range.last_row} - range.first_row + 1) *
           (std::uint64_t{range.last_col} - range.first_col + 1);
}

CellTextMode text_mode(const ParsedArgs& args) {
    if (has_option(args, "formulas")) return CellTextMode::Formulas;
    if (has_option(args, "raw")) return CellTextMode::Raw;
    return CellTextMode::Formatted;
}

// "{text}: {message} (position {n})" when the formula text does not parse.
std::optional<std::string> formula_syntax_message(const std::string& text) {
    if (text.size() <= 1 || text.front() != '=') return std::nullopt;
    const sheet::ParseResult parsed = sheet::formula_from_text(text, '.');
    if (sheet::parse_ok(parsed)) return std::nullopt;
    return text + ": " + sheet::parse_error_text(sheet::parse_error(parsed));
}

}  // namespace

std::vector<sheet::CellInput> range_cells(const sheet::CellRange& range, const std::string& text) {
    std::vector<sheet::CellInput> inputs;
    inputs.reserve(static_cast<std::size_t>(cell_count(range)));
    for (std::uint64_t row = range.first_row; row <= range.last_row; ++row)
        for (std::uint64_t col = range.first_col; col <= range.last_col; ++col)
            inputs.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), text});
    return inputs;
}

CommandResult cli_get(const ParsedArgs& args) {
    const auto& positional = args.positional;
    if (positional.empty()) return usage_error("no file given");
    if (positional.size() == 1) return usage_error("no cell given");

    // Only the formulas the cells asked for read are computed, below.
    Result<OpenedWorkbook> opened = open_workbook_for_command(positional[0], args, io::LoadPurpose::Lookup);
    if (!opened.ok()) return command_failed(opened.message());
    sheet::Workbook& workbook = opened->workbook;
    const Result<std::uint32_t> default_sheet = choose_sheet(workbook, option_value(args, "sheet"));
    if (!default_sheet.ok()) return command_failed(default_sheet.message());

    const CellTextMode mode = text_mode(args);
    const std::optional<std::string> format = option_value(args, "format");
    bool all_computed = false;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const Result<SheetRange> target = resolve_range_argument(workbook, *default_sheet, positional[i]);
        if (!target.ok()) return command_failed(target.message());
        const auto& [sheet_index, range] = *target;
        if (!all_computed) all_computed = sheet::recalc_for_lookup(workbook, sheet_index, range);
        if (range.is_single_cell() && !format) {
            const auto texts =
                row_texts(workbook, sheet_index, range.first_row, range.first_col, range.first_col, mode);
            print_out(texts.front() + "\n");
            continue;
        }
        if (cell_count(range) > kMaxCellsPerArgument)
            return command_failed(positional[i] + ": too many cells to print (at most 10,000,000)");
        const Result<std::string> text = print_cells(workbook, sheet_index, range, format.value_or("tsv"), mode);
        if (!text.ok()) return usage_error(text.message());
        print_out(*text);
    }
    keep_until_exit(std::move(opened->workbook));
    return command_exit(0);
}

CommandResult cli_set(const ParsedArgs& args) {
    const auto& positional = args.positional;
    if (positional.empty()) return usage_error("no file given");
    if (positional.size() < 3 || positional.size() % 2 == 0) return usage_error("give pairs of CELL VALUE");

    const std::string& path = positional[0];
    Result<OpenedWorkbook> opened = open_workbook_for_command(path, args);
    if (!opened.ok()) return command_failed(opened.message());
    sheet::Workbook& workbook = opened->workbook;
    const Result<OutputTarget> target = output_target(path, opened->format, args);
    if (!target.ok()) return usage_error(target.message());
    const Result<std::uint32_t> default_sheet = choose_sheet(workbook, option_value(args, "sheet"));
    if (!default_sheet.ok()) return command_failed(default_sheet.message());

    const CommandResult edited =
        set_cell_pairs(workbook, *default_sheet, path, std::span<const std::string>(positional).subspan(1));
    if (edited.kind != CommandResult::Kind::Exit) return edited;
    const Status saved = save_workbook_for_command(workbook, target->path, target->format, args);
    if (!saved.ok()) return command_failed(saved.message());
    return command_exit(0);
}

CommandResult set_cell_pairs(sheet::Workbook& workbook, std::uint32_t default_sheet, const std::string& file,
                             std::span<const std::string> pairs) {
    const sheet::NumberLocale file_locale = workbook.number_locale;
    workbook.number_locale = sheet::number_locale_dot();
    workbook.enforce_protection = true;
    auto finish = [&](CommandResult result) {
        workbook.enforce_protection = false;
        workbook.number_locale = file_locale;
        return result;
    };

    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const std::string& cell = pairs[i];
        const std::string& value = pairs[i + 1];
        // Every position is checked before any edit step is built for it.
        const Result<SheetRange> place = resolve_range_argument(workbook, default_sheet, cell);
        if (!place.ok()) return finish(command_failed(place.message()));
        if (const auto message = formula_syntax_message(value)) return finish(command_failed(*message));
        if (cell_count(place->range) > kMaxCellsPerArgument)
            return finish(command_failed(cell + ": too many cells to change (at most 10,000,000)"));

        const std::vector<sheet::CellInput> inputs = range_cells(place->range, value);
        const Status entered = sheet::enter_cell_inputs(workbook, place->sheet, inputs);
        if (workbook.edit_refused) {
            workbook.edit_refused = false;
            return finish(command_failed(file + ": " + cell + " is protected"));
        }
        if (!entered.ok()) return finish(command_failed(file + ": " + cell + ": " + entered.message()));
    }
    return finish(command_exit(0));
}

CommandResult cli_eval(const ParsedArgs& args) {
    const auto& positional = args.positional;
    if (positional.empty()) return usage_error("no formula given");
    if (positional.size() > 2) return usage_error("unexpected argument '" + positional[2] + "'");

    sheet::Workbook workbook;
    if (positional.size() == 1) {
        workbook = sheet::workbook_new_default();
    } else {
        Result<OpenedWorkbook> opened = open_workbook_for_command(positional[0], args);
        if (!opened.ok()) return command_failed(opened.message());
        workbook = std::move(opened->workbook);
    }
    const Result<std::uint32_t> sheet_index = choose_sheet(workbook, option_value(args, "sheet"));
    if (!sheet_index.ok()) return command_failed(sheet_index.message());
    workbook.number_locale = sheet::number_locale_dot();

    const std::string& typed = positional.back();
    const std::string formula = !typed.empty() && typed.front() == '=' ? typed : "=" + typed;
    if (const auto message = formula_syntax_message(formula)) return command_failed(*message);

    const sheet::Value result = sheet::workbook_eval_text(workbook, *sheet_index, formula);
    if (result.is_array() && result.as_array()) {
        const sheet::Matrix& matrix = *result.as_array();
        CellGrid grid(matrix.rows);
        for (std::size_t r = 0; r < matrix.rows; ++r)
            for (std::size_t c = 0; c < matrix.cols; ++c) grid[r].push_back(value_plain_text(matrix.at(r, c)));
        print_out(cells_as_delimited(grid, '\t'));
    } else {
        print_out(value_plain_text(result) + "\n");
    }
    return command_exit(0);
}

}  // namespace zorv::app
