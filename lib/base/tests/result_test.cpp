// Result and Status: values and errors, TRY, and errors that carry a kind.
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

enum class LockKind { Refused, Other };

// An error type whose callers act on the kind; a plain Error becomes Other.
struct LockError {
    LockKind kind = LockKind::Other;
    std::string detail;
    LockError() = default;
    LockError(LockKind kind, std::string detail) : kind(kind), detail(std::move(detail)) {}
    LockError(Error error) : detail(std::move(error.message)) {}
};

std::string error_message(const LockError& error) {
    return error.kind == LockKind::Refused ? "refused" : "other: " + error.detail;
}

Result<int, LockError> unlock(int n) {
    if (n < 0) return LockError{LockKind::Refused, {}};
    const int h = ZORV_TRY(half(n));  // an Error from below passes on as Other
    return h;
}

Result<void, LockError> unlock_status(int n) {
    if (n == 3) return make_error("three");
    ZORV_TRY_STATUS(unlock(n));  // a Result<int, LockError> used for its error only
    return {};
}

TEST(Result, ErrorsCarryAKindWhereTheTypeNamesOne) {
    struct Case {
        int input;
        bool ok;
        LockKind kind;
        const char* message;
    };
    const Case cases[] = {
        {4, true, LockKind::Other, ""},
        {-1, false, LockKind::Refused, "refused"},
        {5, false, LockKind::Other, "other: odd number"},
    };
    for (const Case& c : cases) {
        Result<int, LockError> r = unlock(c.input);
        ASSERT_EQ(r.ok(), c.ok) << c.input;
        if (c.ok) {
            EXPECT_EQ(*r, 2);
            continue;
        }
        EXPECT_EQ(r.error().kind, c.kind) << c.input;
        EXPECT_EQ(r.message(), c.message) << c.input;
    }
    // A whole plain Result converts, value or error.
    Result<int, LockError> converted = half(6);
    EXPECT_EQ(converted.value(), 3);
    converted = half(7);
    EXPECT_EQ(converted.message(), "other: odd number");

    EXPECT_TRUE(unlock_status(4).ok());
    EXPECT_EQ(unlock_status(3).message(), "other: three");
    EXPECT_EQ(unlock_status(-2).error().kind, LockKind::Refused);
}

TEST(Result, StatusMessageIsEmptyWhenItSucceeded) {
    Status fine;
    EXPECT_TRUE(fine.ok());
    EXPECT_EQ(fine.message(), "");
    Status failed = make_error("no");
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), "no");
}

}  // namespace
}  // namespace zorv
