// The formula parser on arbitrary text, with the round trip every accepted
// formula must survive: printing it (display, file and plain forms, with either
// decimal separator) and parsing the print again gives the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"

using namespace zorv::sheet;

namespace {

void expect_same_tree(const FormulaExpr& tree, std::string_view form, const std::string& printed, char decimal) {
    const ParseResult again = formula_from_text(printed, decimal);
    if (parse_ok(again) && parsed_expr(again) == tree) return;
    std::fprintf(stderr, "round trip of the %.*s form changes the formula\n  printed: %s\n  before:  %s\n  after:   %s\n",
                 static_cast<int>(form.size()), form.data(), printed.c_str(), expr_debug(tree).c_str(),
                 parse_ok(again) ? expr_debug(parsed_expr(again)).c_str()
                                 : parse_error_text(parse_error(again)).c_str());
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char decimal : {'.', ','}) {
        const ParseResult parsed = formula_from_text(text, decimal);
        if (!parse_ok(parsed)) continue;
        const FormulaExpr& tree = parsed_expr(parsed);
        expect_same_tree(tree, "display", formula_display_text(tree, static_cast<char32_t>(decimal)), decimal);
        expect_same_tree(tree, "file", formula_file_text(tree), '.');
        expect_same_tree(tree, "plain", formula_plain_text(tree), '.');
    }
    return 0;
}
