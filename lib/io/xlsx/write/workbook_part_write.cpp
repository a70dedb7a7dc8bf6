// xl/workbook.xml as written. Sheet ids and relationship ids are the sheets'
// 1-based positions; the active tab is not kept.
#include "io/xlsx/write/workbook_part_write.h"

#include <optional>

#include "io/xlsx/write/cell_values_write.h"
#include "io/xlsx/write/protection_write.h"
#include "io/xml/xml_escape.h"
#include "sheet/formula/printer.h"
#include "sheet/value/value.h"

namespace zorv::io {

namespace {

// A sheet name inside a formula text: apostrophes doubled, always quoted.
std::string quoted_sheet(std::string_view name) {
    std::string out = "'";
    for (char ch : name) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    out += '\'';
    return out;
}

std::string absolute_cell(std::uint32_t row, std::uint32_t col) {
    return "$" + sheet::column_letters(col) + "$" + std::to_string(row + 1);
}

// Comma lists of references are read as a parenthesised union; files write
// them bare, so the parentheses are left out on the way back.
std::string defined_name_formula(const sheet::FormulaExpr& expr) {
    const sheet::FormulaExpr* printed = &expr;
    if (const auto* paren = expr.get_if<sheet::ExprParen>(); paren && paren->inner.get()) {
        const auto* bin = paren->inner->get_if<sheet::ExprBinary>();
        if (bin && bin->op == sheet::BinaryOp::Union) printed = paren->inner.get();
    }
    return sheet::expr_print(*printed, "", '.', ',', false, true);
}

std::optional<std::size_t> sheet_position_nocase(const sheet::Workbook& workbook, std::string_view name) {
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        if (sheet::text_eq_nocase(workbook.sheets[i].name, name)) return i;
    }
    return std::nullopt;
}

// A print range: whole rows as "$1:$3", whole columns as "$A:$C".
std::string print_range_text(const sheet::CellRange& r) {
    if (r.first_col == 0 && r.last_col == sheet::kLastCol)
        return "$" + std::to_string(r.first_row + 1) + ":$" + std::to_string(r.last_row + 1);
    if (r.first_row == 0 && r.last_row == sheet::kLastRow)
        return "$" + sheet::column_letters(r.first_col) + ":$" + sheet::column_letters(r.last_col);
    return absolute_cell(r.first_row, r.first_col) + ":" + absolute_cell(r.last_row, r.last_col);
}

// The print area and print titles of each sheet as its built-in names.
std::string print_names_text(const sheet::Workbook& workbook) {
    std::string out;
    const auto add = [&](std::size_t index, const char* name, const std::string& refs) {
        out += "<definedName name=\"";
        out += name;
        out += "\" localSheetId=\"" + std::to_string(index) + "\">";
        out += xml_escape(refs).str();
        out += "</definedName>";
    };
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        const auto& sheet = workbook.sheets[i];
        const auto& setup = sheet.page_setup;
        const std::string prefix = quoted_sheet(sheet.name) + "!";
        if (!setup.print_area.empty()) {
            std::string refs;
            for (const auto& range : setup.print_area) {
                if (!refs.empty()) refs += ",";
                refs += prefix + print_range_text(range);
            }
            add(i, "_xlnm.Print_Area", refs);
        }
        std::string titles;
        if (const auto& cols = setup.title_cols)
            titles += prefix + print_range_text({0, cols->first, sheet::kLastRow, cols->second});
        if (const auto& rows = setup.title_rows) {
            if (!titles.empty()) titles += ",";
            titles += prefix + print_range_text({rows->first, 0, rows->second, sheet::kLastCol});
        }
        if (!titles.empty()) add(i, "_xlnm.Print_Titles", titles);
    }
    return out;
}

std::string defined_names_text(const sheet::Workbook& workbook) {
    std::string out;
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        const auto& sheet = workbook.sheets[i];
        if (!sheet.auto_filter) continue;
        const auto& r = sheet.auto_filter->range;
        out += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) + "\" hidden=\"1\">";
        out += xml_escape(quoted_sheet(sheet.name) + "!" + absolute_cell(r.first_row, r.first_col) + ":" +
                          absolute_cell(r.last_row, r.last_col))
                   .str();
        out += "</definedName>";
    }
    out += print_names_text(workbook);
    for (const auto& name : workbook.names) {
        std::string local;
        if (name.scope) {
            const auto position = sheet_position_nocase(workbook, *name.scope);
            if (!position) continue;  // its sheet is gone; the name cannot be placed
            local = " localSheetId=\"" + std::to_string(*position) + "\"";
        }
        out += "<definedName name=\"";
        out += xml_escape(name.name).str();
        out += "\"";
        out += local;
        if (!name.comment.empty()) {
            out += " comment=\"";
            out += xml_escape(name.comment).str();
            out += "\"";
        }
        if (name.hidden) out += " hidden=\"1\"";
        out += ">";
        if (name.formula) out += xml_escape(defined_name_formula(*name.formula)).str();
        out += "</definedName>";
    }
    return out;
}

}  // namespace

std::string workbook_part_xml(const sheet::Workbook& workbook, std::string_view kept_elements) {
    const auto& calc = workbook.calc_options;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out +=
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (calc.date1904 || workbook.kept.code_name) {
        out += "<workbookPr";
        if (calc.date1904) out += " date1904=\"1\"";
        if (workbook.kept.code_name) {
            out += " codeName=\"";
            out += xml_escape(*workbook.kept.code_name).str();
            out += "\"";
        }
        out += "/>";
    }
    write_workbook_protection(out, workbook);
    out += "<bookViews><workbookView/></bookViews><sheets>";
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        const auto& sheet = workbook.sheets[i];
        const std::string k = std::to_string(i + 1);
        out += "<sheet name=\"";
        out += xml_escape(sheet.name).str();
        out += "\" sheetId=\"" + k + "\"";
        if (sheet.visibility != sheet::SheetVisibility::Visible) out += " state=\"hidden\"";
        out += " r:id=\"rId" + k + "\"/>";
    }
    out += "</sheets>";
    const std::string names = defined_names_text(workbook);
    if (!names.empty()) out += "<definedNames>" + names + "</definedNames>";
    out += "<calcPr calcId=\"191029\"";
    out += (calc.manual & 1) ? " calcMode=\"manual\"" : " fullCalcOnLoad=\"1\"";
    if (calc.iterate) {
        out += " iterate=\"1\" iterateCount=\"" + std::to_string(calc.max_iterations) + "\" iterateDelta=\"" +
               cell_number_text(calc.max_change) + "\"";
    }
    if (calc.r1c1) out += " refMode=\"R1C1\"";
    if (calc.precision_as_displayed) out += " fullPrecision=\"0\"";
    out += "/>";
    out += kept_elements;
    out += "</workbook>";
    return out;
}

}  // namespace zorv::io
