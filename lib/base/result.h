// Result<T>: the value of an operation that can fail in an expected way, or the
// error message that says why. Libraries return these instead of throwing;
// TRY keeps the happy path reading straight down.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace zorv {

struct Error {
    std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(data_); }
    const T& value() const& { assert(ok()); return std::get<0>(data_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const& { assert(!ok()); return std::get<1>(data_); }
    Error&& error() && { assert(!ok()); return std::get<1>(std::move(data_)); }
    const std::string& message() const { return error().message; }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const& { assert(failed_); return error_; }
    Error&& error() && { assert(failed_); return std::move(error_); }
    const std::string& message() const { return error_.message; }

private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace zorv

// TRY(expr): evaluates a Result; on failure returns its error from the
// enclosing function, otherwise yields the value (GNU statement expression).
#define ZORV_TRY(expr)                                        \
    ({                                                        \
        auto&& zorv_try_result_ = (expr);                     \
        if (!zorv_try_result_.ok())                           \
            return std::move(zorv_try_result_).error();       \
        std::move(zorv_try_result_).value();                  \
    })

// TRY_STATUS(expr): the same for Result<void>.
#define ZORV_TRY_STATUS(expr)                                 \
    do {                                                      \
        auto&& zorv_try_result_ = (expr);                     \
        if (!zorv_try_result_.ok())                           \
            return std::move(zorv_try_result_).error();       \
    } while (0)
