// Result<T, E>: the value of an operation that can fail in an expected way, or
// the error that says why: by default an Error holding a message; a module whose
// callers act on the kind of failure names its own error type E. Libraries
// return these instead of throwing; TRY keeps the happy path reading straight down.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zorv {

struct Error {
    std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

// The text an error shows. An error type with a kind gives its own overload
// beside it (found by argument-dependent lookup).
inline const std::string& error_message(const Error& error) { return error.message; }

// Whether a plain Error (from a lower layer) converts into the error type E.
template <typename F, typename E>
inline constexpr bool kErrorConvertsInto =
    std::is_same_v<F, Error> && !std::is_same_v<E, Error> && std::is_constructible_v<E, Error>;

template <typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : data_(std::in_place_index<1>, std::move(error)) {}
    template <typename F>
        requires kErrorConvertsInto<F, E>
    Result(F error) : data_(std::in_place_index<1>, E(std::move(error))) {}
    template <typename F>
        requires kErrorConvertsInto<F, E>
    Result(Result<T, F> other)
        : data_(other.ok() ? std::variant<T, E>(std::in_place_index<0>, std::move(other).value())
                           : std::variant<T, E>(std::in_place_index<1>, E(std::move(other).error()))) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(data_); }
    const T& value() const& { assert(ok()); return std::get<0>(data_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const& { assert(!ok()); return std::get<1>(data_); }
    E&& error() && { assert(!ok()); return std::get<1>(std::move(data_)); }
    decltype(auto) message() const { return error_message(error()); }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, E> data_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : error_(std::move(error)), failed_(true) {}
    template <typename F>
        requires kErrorConvertsInto<F, E>
    Result(F error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const& { assert(failed_); return error_; }
    E&& error() && { assert(failed_); return std::move(error_); }
    decltype(auto) message() const { return error_message(error_); }

private:
    E error_{};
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
