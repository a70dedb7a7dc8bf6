// The error of every package decryptor: a wrong password, which callers answer by
// asking again, told apart from every other failure, and the texts users see.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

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

    DecryptError() = default;
    DecryptError(DecryptErrorKind kind, std::string message) : kind(kind), message(std::move(message)) {}
    // An Error from a lower layer (a damaged container, a short stream) is a Message,
    // so ZORV_TRY passes it on from a decryptor.
    DecryptError(Error error) : message(std::move(error.message)) {}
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

// The text a Result<T, DecryptError> shows as its message().
inline std::string error_message(const DecryptError& error) { return decrypt_error_text(error); }

// What every decryptor returns: a value or a DecryptError.
template <typename T>
using DecryptResult = Result<T, DecryptError>;

template <typename T>
bool is_wrong_password(const DecryptResult<T>& result) {
    return !result.ok() && result.error().kind == DecryptErrorKind::WrongPassword;
}

}  // namespace zorv::io
