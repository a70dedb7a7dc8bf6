// Tokenizer: token kinds and payloads, the whitespace that becomes the
// intersection operator, numbers with either decimal separator, and its errors.
#include "sheet/formula/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zorv::sheet {
namespace {

const char* kind_name(TokenKind kind) {
    static const char* kNames[] = {"Number", "Text", "Ident", "Sheet", "Error", "Op", "LParen",
        "RParen", "Comma", "Semicolon", "Backslash", "LBrace", "RBrace", "AtSign", "Spill",
        "Colon", "Space", "Bracket", "End"};
    return kNames[static_cast<int>(kind)];
}

// "Ident(A1) Space Ident(B1)": the tokens without the final End.
std::string render(std::string_view text, char dec = '.') {
    auto result = formula_tokenize(text, dec);
    if (auto* err = std::get_if<ParseError>(&result))
        return "error: " + err->msg + " @" + std::to_string(err->pos);
    std::string out;
    for (const FormulaToken& t : std::get<0>(result)) {
        if (t.kind == TokenKind::End) break;
        if (!out.empty()) out += " ";
        out += kind_name(t.kind);
        switch (t.kind) {
        case TokenKind::Number: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", t.number);
            out += std::string("(") + buf + ")";
            break;
        }
        case TokenKind::Text: case TokenKind::Ident: case TokenKind::Sheet: case TokenKind::Op:
            out += "(" + t.text + ")";
            break;
        case TokenKind::Error:
            out += "(" + std::to_string(static_cast<int>(t.error)) + ")";
            break;
        case TokenKind::Bracket:
            out += "(" + (t.table ? *t.table + "|" : std::string()) + t.text + ")";
            break;
        default:
            break;
        }
    }
    return out;
}

TEST(Tokenizer, TokenSequences) {
    struct Case {
        const char* text;
        char dec;
        const char* expected;
    };
    const Case cases[] = {
        {"A1 B1", '.', "Ident(A1) Space Ident(B1)"},
        {"SUM (A1)", '.', "Ident(SUM) LParen Ident(A1) RParen"},
        {"(A1) (B1)", '.', "LParen Ident(A1) RParen Space LParen Ident(B1) RParen"},
        {"1:1 2:2", '.', "Number(1) Colon Number(1) Number(2) Colon Number(2)"},
        {"{1, 2}", '.', "LBrace Number(1) Comma Number(2) RBrace"},
        {"SUM(1,5;2)", ',', "Ident(SUM) LParen Number(1.5) Semicolon Number(2) RParen"},
        {",5", ',', "Number(0.5)"},
        {"1.5e3", '.', "Number(1500)"},
        {"5.", '.', "Number(5)"},
        {"1e", '.', "Number(1) Ident(e)"},
        {"1E+", '.', "Number(1) Ident(E) Op(+)"},
        {"\"a\"\"b\"", '.', "Text(a\"b)"},
        {"'It''s'!A1", '.', "Sheet(It's) Ident(A1)"},
        {"#n/a", '.', "Error(1)"},
        {"A1#", '.', "Ident(A1) Spill"},
        {"Table1[[#Data],[Sales]]", '.', "Bracket(Table1|[#Data],[Sales])"},
        {"Table1 [Sales]", '.', "Ident(Table1) Bracket(Sales)"},
        {"[0]Sheet1!A1", '.', "Sheet(Sheet1) Ident(A1)"},
        {"[2]Sheet1!A1", '.', "Sheet([2]Sheet1) Ident(A1)"},
        {"[0]!Total", '.', "Ident(Total)"},
        {"_xlfn.CONCAT(A1)", '.', "Ident(CONCAT) LParen Ident(A1) RParen"},
        {"_xlfn._xlws.FILTER", '.', "Ident(FILTER)"},
        {"_xlfn.", '.', "Ident(_xlfn.)"},
        {"A1!B1", '.', "Sheet(A1) Ident(B1)"},
        {"{1\\2}", '.', "LBrace Number(1) Backslash Number(2) RBrace"},
        {"a\\b", '.', "Ident(a\\b)"},
        {"1<=2<>3>=4", '.', "Number(1) Op(<=) Number(2) Op(<>) Number(3) Op(>=) Number(4)"},
        {"Año+über", '.', "Ident(Año) Op(+) Ident(über)"},
        {"1\xC2\xA0+\xE3\x80\x80" "2", '.', "Number(1) Op(+) Number(2)"},
        {"1e-400", '.', "Number(0)"},
        // Prefixes come off only before a word, however often they repeat.
        {"_xlfn.2+1", '.', "Ident(_xlfn.2) Op(+) Number(1)"},
        {"_xlpm..", '.', "Ident(_xlpm..)"},
        {"_xlpm._xlfn.y", '.', "Ident(y)"},
        {"_xlfn._xlfn.X", '.', "Ident(X)"},
        {"_xlfn.$A$1", '.', "Ident($A$1)"},
        // Inside braces a backslash separates columns even right after a word.
        {"{TRUE\\FALSE}", '.', "LBrace Ident(TRUE) Backslash Ident(FALSE) RBrace"},
        // A spill mark ends an operand: the blank after it intersects.
        {"A1# B1", '.', "Ident(A1) Spill Space Ident(B1)"},
        // An error literal may be intersected («A1 #REF!» once B1 is deleted).
        {"A1 #REF!", '.', "Ident(A1) Space Error(5)"},
    };
    for (const Case& c : cases) EXPECT_EQ(render(c.text, c.dec), c.expected) << c.text;
}

TEST(Tokenizer, Errors) {
    struct Case {
        const char* text;
        char dec;
        const char* expected;
    };
    const Case cases[] = {
        {"\"abc", '.', "error: unterminated string @4"},
        {"\"", '.', "error: unterminated string @1"},
        {"'Q1", '.', "error: unterminated quoted sheet name @3"},
        {"'Q1'A1", '.', "error: expected '!' after the sheet name @4"},
        {"#CONNECT!", '.', "error: unknown error literal @0"},
        {"A1 #", '.', "error: unknown error literal @3"},
        {"1+!2", '.', "error: unexpected character '!' @2"},
        {"1.5", ',', "error: unexpected character '.' @1"},
        {"1+\xE2\x82\xAC", '.', "error: unexpected character '\xE2\x82\xAC' @2"},
        {"SUM([x", '.', "error: missing ']' @4"},
        {"T[x", '.', "error: missing ']' @1"},
        {"1E400", '.', "error: invalid number @0"},
        {"2*1e309", '.', "error: invalid number @2"},
    };
    for (const Case& c : cases) EXPECT_EQ(render(c.text, c.dec), c.expected) << c.text;
}

TEST(Tokenizer, ErrorCodeFromText) {
    EXPECT_EQ(error_code_from_text("#connect!"), CellError::Connect);
    EXPECT_EQ(error_code_from_text("#DIV/0!"), CellError::Div0);
    EXPECT_EQ(error_code_from_text("#n/a"), CellError::Na);
    EXPECT_EQ(error_code_from_text("#N/A "), std::nullopt);
    EXPECT_EQ(error_code_from_text(""), std::nullopt);
}

TEST(Tokenizer, PositionsAreByteOffsets) {
    auto result = formula_tokenize("Año + 1", '.');
    ASSERT_EQ(result.index(), 0u);
    const auto& tokens = std::get<0>(result);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1].pos, 5u);  // "ñ" takes two bytes
    EXPECT_EQ(tokens[2].pos, 7u);
    EXPECT_EQ(tokens[3].pos, 8u);
}

}  // namespace
}  // namespace zorv::sheet
