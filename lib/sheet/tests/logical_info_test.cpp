// The logical functions (lazy branches, folds over ranges) and the IS
// functions, which test errors instead of passing them on.
#include <gtest/gtest.h>

#include <vector>

#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::eval_at;
using testing::show;
using testing::expect_cases;
using testing::TestSource;

using Case = testing::FormulaCase;

TEST(Logical, BranchFunctions) {
    TestSource src;
    expect_cases(src, {
                          {"=IF(FALSE,1)", "FALSE"},
                          {"=IF(TRUE)", "TRUE"},
                          {"=IF(TRUE,,2)", "<empty>"},
                          {"=IF(1/0,1,2)", "#DIV/0!"},
                          {"=IF(TRUE,1,1/0)", "1"},
                          {"=IF(\"yes\",1,2)", "#VALUE!"},
                          {"=IF(\"true\",1,2)", "1"},
                          {"=IF(\"FALSO\",1,2)", "2"},
                          {"=IF(1,2,3,4)", "#VALUE!"},
                          {"=IFERROR(1/0,\"x\")", "\"x\""},
                          {"=IFERROR(5,\"x\")", "5"},
                          {"=IFERROR({1,0}/{1,0},\"z\")", "{1,\"z\"}"},   // lifted per element
                          {"=IFNA(1/0,\"x\")", "#DIV/0!"},
                          {"=IFNA(NA(),\"x\")", "\"x\""},
                          {"=IFS(FALSE,1,TRUE,2)", "2"},
                          {"=IFS(FALSE,1)", "#N/A"},
                          {"=IFS(TRUE)", "#VALUE!"},
                          {"=IFS(1/0,1,TRUE,2)", "#DIV/0!"},
                          {"=IFS(TRUE,1,1/0,2)", "1"},
                          {"=NOT(0)", "TRUE"},
                          {"=NOT(\"x\")", "#VALUE!"},
                          {"=TRUE(1)", "TRUE"},
                          {"=FALSE(1,2)", "FALSE"},
                      });
}

TEST(Logical, Folds) {
    TestSource src;
    src.set_text("A1", "x");
    src.set_text("A2", "y");
    src.set(std::string_view("B1"), Value::boolean(true));
    src.set_text("B2", "x");
    src.set_number("B3", 1);
    src.set(std::string_view("C1"), Value::error(CellError::Na));
    src.set(std::string_view("C2"), Value::error(CellError::Ref));
    expect_cases(src, {
                          {"=AND(TRUE,)", "FALSE"},
                          {"=OR(,)", "FALSE"},
                          {"=AND(A1:A3)", "#VALUE!"},
                          {"=AND(B1:B3)", "TRUE"},
                          {"=AND(\"TRUE\",1)", "TRUE"},
                          {"=AND(\"maybe\")", "#VALUE!"},
                          {"=XOR(TRUE,TRUE,TRUE)", "TRUE"},
                          {"=XOR(TRUE,TRUE)", "FALSE"},
                          {"=AND(C1:C2)", "#REF!"},       // the cell visited last
                          {"=OR(C1:C2,TRUE)", "#REF!"},
                          {"=OR(FALSE,{0,2})", "TRUE"},
                          {"=AND()", "#VALUE!"},
                      });
}

TEST(Information, IsFunctions) {
    TestSource src;
    src.set_text("A2", "");
    src.set_number("A3", 0);
    src.set_text("A4", "12");
    src.set_number("A5", 1);
    expect_cases(src, {
                          {"=ISBLANK(A1)", "TRUE"},
                          {"=ISBLANK(A2)", "FALSE"},
                          {"=ISBLANK(A3)", "FALSE"},
                          {"=ISNUMBER(A4)", "FALSE"},
                          {"=ISNUMBER(A1)", "FALSE"},
                          {"=ISNUMBER(A3)", "TRUE"},
                          {"=ISTEXT(A4)", "TRUE"},
                          {"=ISTEXT(1,2)", "#VALUE!"},
                          {"=ISERROR(1/0)", "TRUE"},
                          {"=ISNA(1/0)", "FALSE"},
                          {"=ISNA(NA())", "TRUE"},
                          {"=NA(1,2)", "#N/A"},
                          {"=ISNUMBER(A3:A5)", "{TRUE;FALSE;TRUE}"},
                      });
}

}  // namespace
}  // namespace zorv::sheet
