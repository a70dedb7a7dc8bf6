// The error of every package decryptor: a wrong password, which callers answer by
// asking again, told apart from every other failure, and the texts users see.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "base/result.h"

namespace zorv::io {

enum class DecryptErrorKind : std::uint8_t {
    WrongPassword,
    Message,
    Cancelled,  // the caller's cancel flag was raised during key derivation
};

struct DecryptError {
    DecryptErrorKind kind = DecryptErrorKind::Message;
    std::string message;  // for Message only
};

inline DecryptError wrong_password() { return {DecryptErrorKind::WrongPassword, {}}; }
inline DecryptError decrypt_message(std::string text) { return {DecryptErrorKind::Message, std::move(text)}; }
inline DecryptError decrypt_cancelled() { return {DecryptErrorKind::Cancelled, {}}; }

// "the password is not correct", "unsupported encryption: {}" or "cancelled".
std::string decrypt_error_text(const DecryptError& error);

// Raised by another thread to stop a long key derivation; may be null (never raised).
using CancelFlag = const std::atomic<bool>*;

inline bool is_cancelled(CancelFlag cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// A value or a DecryptError. An Error from a lower layer converts into a Message,
// so ZORV_TRY works over both kinds of result.
template <typename T>
class [[nodiscard]] DecryptResult {
public:
    DecryptResult(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    DecryptResult(DecryptError error) : data_(std::in_place_index<1>, std::move(error)) {}
    DecryptResult(Error error) : data_(std::in_place_index<1>, decrypt_message(std::move(error.message))) {}
    DecryptResult(Result<T> result)
        : data_(result.ok() ? std::variant<T, DecryptError>(std::in_place_index<0>, std::move(result).value())
                            : std::variant<T, DecryptError>(std::in_place_index<1>,
                                                            decrypt_message(std::move(result).error().message))) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const DecryptError& error() const& { return std::get<1>(data_); }
    DecryptError&& error() && { return std::get<1>(std::move(data_)); }
    bool is_wrong_password() const { return !ok() && error().kind == DecryptErrorKind::WrongPassword; }
    // The text callers show (decrypt_error_text of the error).
    std::string message() const { return decrypt_error_text(error()); }

private:
    std::variant<T, DecryptError> data_;
};

}  // namespace zorv::io
