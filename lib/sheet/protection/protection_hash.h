// Password verifiers of sheet, workbook and range protection. The password is
// never stored: files carry a legacy 16-bit hash, a salted iterated hash
// (algorithm, hash, salt, spin count) or an unsalted digest, kept as read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorv::sheet {

// The 16-bit verifier of the older spreadsheet formats.
struct LegacyHash {
    uint16_t value = 0;
    bool operator==(const LegacyHash&) const = default;
};

// Salted, iterated hash; hash and salt are the Base64 texts as stored.
struct SaltedHash {
    std::string algorithm_name;
    std::string hash_value;
    std::string salt_value;
    uint32_t spin_count = 0;
    bool operator==(const SaltedHash&) const = default;
};

// Unsalted digest of the password under an algorithm URI (OpenDocument files).
struct DigestHash {
    std::string algorithm_uri;
    std::string digest;
    bool operator==(const DigestHash&) const = default;
};

using ProtectionHash = std::variant<LegacyHash, SaltedHash, DigestHash>;

// An empty list means the protection has no password.
using ProtectionHashes = std::vector<ProtectionHash>;

enum class VerifyResult : uint8_t { Mismatch = 0, Match = 1, Unverifiable = 2 };

// Spin counts above this are cut to it, which bounds the time of one check.
inline constexpr uint32_t kMaxVerifySpins = 10'000'000;

// The legacy 16-bit hash of the first 15 characters (low 8 bits of each).
uint16_t legacy_password_hash(std::string_view password);

// SHA-512 of salt and UTF-16LE password, then `spins` rounds of SHA-512 over
// the previous hash followed by the round number (u32 little-endian).
std::vector<uint8_t> spin_hash(const std::vector<uint8_t>& salt, std::string_view password, uint32_t spins);

// Checks one verifier: only SHA-512 salted hashes and SHA-256 digests under
// the XML Signature URI can be checked; others are Unverifiable.
VerifyResult protection_password_verify(const ProtectionHash& hash, std::string_view password);

// True for an empty list; otherwise true when some checkable verifier
// matches. Verifiers that cannot be checked never accept a password.
bool protection_password_matches(const ProtectionHashes& hashes, std::string_view password);

// Standard Base64 with "=" padding.
std::string base64_text(const std::vector<uint8_t>& bytes);

}  // namespace zorv::sheet
