// The MCP tool table. The descriptions are what the assistant reads to decide
// how to call a tool, so their wording is kept exactly.
#include "app/mcp/tools.h"

namespace zorv::app {

namespace {

using json = nlohmann::json;

json prop(std::string_view type) { return json{{"type", type}}; }

json prop(std::string_view type, std::string_view description) {
    return json{{"type", type}, {"description", description}};
}

json enum_prop(std::initializer_list<const char*> values) {
    json out = prop("string");
    out["enum"] = json::array();
    for (const char* value : values) out["enum"].push_back(value);
    return out;
}

const char* const kSheetDescription = "Sheet name; the sheet shown when left out.";

}  // namespace

json mcp_color_property(std::string_view label) {
    return prop("string", std::string(label) + " as #RRGGBB; \"none\" removes it.");
}

json mcp_tool_entry(std::string_view name, std::string_view description, const json& properties,
                    const std::vector<std::string>& required) {
    json all = json::object();
    all["document"] = prop("string", "Tab name or number from list_documents; the tab shown when left out.");
    if (properties.is_object())
        for (const auto& [key, value] : properties.items()) all[key] = value;
    return json{{"name", name},
                {"description", description},
                {"inputSchema", {{"type", "object"}, {"properties", all}, {"required", required}}}};
}

json mcp_tool_table() {
    json tools = json::array();
    tools.push_back(json{
        {"name", "list_documents"},
        {"description",
         "Lists the tabs open in Zorvalen: number, name, kind (spreadsheet, document, ...), file, whether it has "
         "unsaved changes, and for spreadsheets their sheets and the selected cells."},
        {"inputSchema", {{"type", "object"}, {"properties", json::object()}}}});
    tools.push_back(mcp_tool_entry(
        "read_range",
        "Reads cells of a spreadsheet: their values (numbers, text, true/false, errors as text, null when empty) "
        "row by row, and the formulas of the cells that have one.",
        {{"sheet", prop("string", kSheetDescription)},
         {"range", prop("string", "Cells in A1 notation, like A1:D20; the used area when left out.")}},
        {}));
    tools.push_back(mcp_tool_entry(
        "write_cells",
        "Writes values or formulas into a spreadsheet from `start`, row by row, as one step the user can undo. "
        "Numbers and true/false go as JSON values; text starting with = is a formula in English syntax (commas "
        "between arguments, like =SUM(A1:A9, 2)); other text is entered as if typed (dates and percentages are "
        "recognized); null empties a cell.",
        {{"sheet", prop("string", kSheetDescription)},
         {"start", prop("string", "Top left cell, like B2.")},
         {"values", {{"type", "array"},
                     {"description", "Rows, each an array of cells."},
                     {"items", {{"type", "array"}, {"items", json::object()}}}}}},
        {"start", "values"}));
    tools.push_back(mcp_tool_entry(
        "format_cells",
        "Formats cells of a spreadsheet (font, colors, alignment, number format) as one step the user can undo. "
        "Only the properties given change.",
        {{"sheet", prop("string", kSheetDescription)},
         {"range", prop("string", "Cells in A1 notation, like B2:D9.")},
         {"bold", prop("boolean")},
         {"italic", prop("boolean")},
         {"underline", prop("boolean")},
         {"font", prop("string", "Font family.")},
         {"font_size", prop("number", "Points.")},
         {"color", mcp_color_property("Text color")},
         {"fill", mcp_color_property("Background color")},
         {"align", enum_prop({"general", "left", "center", "right", "justify"})},
         {"wrap", prop("boolean")},
         {"number_format", prop("string", "Number format code, like 0.00, #,##0 or yyyy-mm-dd.")}},
        {"range"}));
    tools.push_back(mcp_tool_entry(
        "read_text",
        "Reads the paragraphs of a text document: number, style and text (in tables, the table cell is noted).",
        {{"from", prop("integer", "First paragraph (0-based); 0 when left out.")},
         {"count", prop("integer", "Paragraphs to read; at most 500.")}},
        {}));
    tools.push_back(mcp_tool_entry(
        "insert_text",
        "Inserts text into a text document, as one step the user can undo. A line break (\\n) starts a new "
        "paragraph.",
        {{"text", prop("string")},
         {"paragraph",
          prop("integer", "Paragraph to insert into (0-based); after the last one when left out, in a new paragraph.")},
         {"offset", prop("integer", "Character in the paragraph to insert before; its end when left out.")}},
        {"text"}));
    tools.push_back(mcp_tool_entry(
        "set_paragraph",
        "Replaces the text of one paragraph of a text document, keeping its style, as one step the user can undo.",
        {{"paragraph", prop("integer", "Paragraph number (0-based).")}, {"text", prop("string")}},
        {"paragraph", "text"}));
    tools.push_back(mcp_tool_entry(
        "replace_text",
        "Replaces every occurrence of a text in a text document, as one step the user can undo. Returns how many "
        "were replaced.",
        {{"find", prop("string")},
         {"replace", prop("string")},
         {"match_case", prop("boolean")},
         {"whole_word", prop("boolean")}},
        {"find", "replace"}));
    json style = enum_prop({"normal", "title", "heading1", "heading2", "heading3", "heading4", "heading5", "heading6",
                            "quote", "code", "bullet", "numbered"});
    style["description"] = "Paragraph style of the paragraphs.";
    tools.push_back(mcp_tool_entry(
        "format_text",
        "Formats characters and paragraphs of a text document (bold, font, size, colors, paragraph style, "
        "alignment) as one step the user can undo. Only the properties given change.",
        {{"paragraph", prop("integer", "First paragraph (0-based, from read_text).")},
         {"to_paragraph", prop("integer", "Last paragraph; the first one when left out.")},
         {"start", prop("integer", "First character in the first paragraph; 0 when left out.")},
         {"end", prop("integer", "Character after the last one in the last paragraph; its end when left out.")},
         {"bold", prop("boolean")},
         {"italic", prop("boolean")},
         {"underline", prop("boolean")},
         {"strike", prop("boolean")},
         {"font", prop("string")},
         {"size", prop("number", "Points.")},
         {"color", mcp_color_property("Text color")},
         {"highlight", mcp_color_property("Highlight")},
         {"style", style},
         {"align", enum_prop({"left", "center", "right", "justify"})}},
        {"paragraph"}));
    tools.push_back(mcp_tool_entry(
        "read_macros",
        "Reads the VBA macros of a spreadsheet: each module's name, kind (module, class, document, form) and code, "
        "and whether the user enabled the file's macros.",
        json::object(), {}));
    json kind = enum_prop({"module", "class"});
    kind["description"] = "For a new module; module when left out.";
    tools.push_back(mcp_tool_entry(
        "write_macro",
        "Writes the VBA code of a module of a spreadsheet (a new module when none has that name), as one step the "
        "user can undo. The file's macros are disabled until the user enables them again, and a signed project "
        "loses its signature.",
        {{"module", prop("string", "Module name, like Module1 or ThisWorkbook.")},
         {"code", prop("string", "The module's whole code, without the Attribute lines.")},
         {"kind", kind}},
        {"module", "code"}));
    tools.push_back(mcp_tool_entry(
        "run_macro",
        "Starts a macro of a spreadsheet whose macros the user enabled; it isn't waited for (its message boxes show "
        "to the user). Read the result with read_range.",
        {{"macro", prop("string", "Sub name, like Main or Module1.Main.")},
         {"args", {{"type", "array"},
                   {"description", "Arguments for its parameters: numbers, true/false or text."},
                   {"items", json::object()}}}},
        {"macro"}));
    tools.push_back(mcp_tool_entry("undo", "Undoes the last change in a tab (the assistant's or the user's), like Ctrl+Z.",
                                   json::object(), {}));
    tools.push_back(mcp_tool_entry("redo", "Redoes the last undone change in a tab, like Ctrl+Y.", json::object(), {}));
    return tools;
}

bool mcp_tool_known(std::string_view name) {
    for (const json& tool : mcp_tool_table())
        if (tool["name"].get_ref<const std::string&>() == name) return true;
    return false;
}

}  // namespace zorv::app
