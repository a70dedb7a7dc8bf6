#include "base/result.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

Result<int> half(int n) {
    if (n % 2) return make_error("odd number");
    return n / 2;
}

Result<int> quarter(int n) {
    int h = ZORV_TRY(half(n));
    return ZORV_TRY(half(h));
}

TEST(Result, TryPassesValuesAndStopsAtTheFirstError) {
    EXPECT_EQ(quarter(8).value(), 2);
    Result<int> r = quarter(6);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "odd number");
}

}  // namespace
}  // namespace zorv
