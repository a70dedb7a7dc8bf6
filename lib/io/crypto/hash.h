// Hashes, HMAC, PBKDF2 and random bytes over OpenSSL, in the shapes the package
// encryption code needs: digests of several pieces, and derivations that check a
// cancel flag while they run so callers can stop them from another thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "io/crypto/decrypt_error.h"

namespace zorv::io {

using CryptoBytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

enum class HashAlg : std::uint8_t { Sha1 = 0, Sha256 = 1, Sha384 = 2, Sha512 = 3, Md5 = 4 };

std::size_t hash_length(HashAlg alg);

// Digest of the concatenation of the pieces.
CryptoBytes hash_parts(HashAlg alg, std::initializer_list<ByteView> parts);
inline CryptoBytes hash_bytes(HashAlg alg, ByteView data) { return hash_parts(alg, {data}); }

// Iterates H = h(i as u32 little-endian, followed by H) for i = 0 .. count-1, reusing one
// digest state; nothing when cancelled (the flag is read every few thousand rounds).
std::optional<CryptoBytes> hash_spin(HashAlg alg, CryptoBytes start, std::uint32_t count, CancelFlag cancel = nullptr);

// HMAC (RFC 2104) of data under key.
CryptoBytes hmac(HashAlg alg, ByteView key, ByteView data);

// PBKDF2 with HMAC-SHA1 (RFC 8018); nothing when cancelled.
std::optional<CryptoBytes> pbkdf2_hmac_sha1(ByteView password, ByteView salt, std::uint32_t iterations,
                                            std::size_t length, CancelFlag cancel = nullptr);

// Bytes from the system's cryptographically secure random source.
CryptoBytes random_bytes(std::size_t count);

// Constant-time comparison of equal-length byte runs (false when the lengths differ).
bool bytes_equal_secure(ByteView a, ByteView b);

// The password as UTF-16LE bytes, no terminator (invalid UTF-8 as U+FFFD).
CryptoBytes utf16le_bytes(std::string_view utf8);

// Overwrites a buffer holding a secret before it is freed.
void wipe(CryptoBytes& secret);

}  // namespace zorv::io
