// Decrypting one entry of a password-protected ODF package: the key derivation
// (PBKDF2 or Argon2id over a SHA-1/SHA-256 start key), the cipher (AES-GCM, AES-CBC,
// Blowfish-CFB), the checksum and the inflation, with budgets a crafted manifest
// cannot exceed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "io/crypto/decrypt_error.h"
#include "io/crypto/hash.h"

namespace zorv::io {

struct OdfEncryptionData {
    std::string full_path;
    std::string checksum_type;
    CryptoBytes checksum;
    std::string algorithm_name;
    CryptoBytes initialisation_vector;
    std::string start_key_generation_name;
    std::string key_derivation_name;
    CryptoBytes salt;
    std::uint32_t key_size = 16;
    std::uint32_t iteration_count = 0;
    std::uint32_t argon2_iterations = 0;
    std::uint32_t argon2_memory = 0;  // KiB
    std::uint32_t argon2_lanes = 0;
};

// Key-derivation work one package may ask for, in units of one PBKDF2 iteration of
// one output block (an Argon2 KiB-pass counts 8): a few seconds of work at most.
inline constexpr std::uint64_t kOdfKeyDerivationCostLimit = 144217728;
inline constexpr std::uint64_t kOdfInflateBudget = 2147483648ull;

// Everything a derived key depends on besides the password; equal keys share one derivation.
struct OdfKeyCacheKey {
    CryptoBytes salt;
    std::uint32_t key_length = 0;  // the effective output length, not the manifest's number
    std::string key_derivation_name;
    std::uint32_t iteration_count = 0;
    std::uint32_t argon2_iterations = 0;
    std::uint32_t argon2_memory = 0;
    std::uint32_t argon2_lanes = 0;
    std::string start_key_generation_name;
    auto operator<=>(const OdfKeyCacheKey&) const = default;
};

// State shared by the entries of one package.
struct OdfDecryptContext {
    std::string password;  // UTF-8
    std::map<OdfKeyCacheKey, CryptoBytes> key_cache;
    std::uint64_t cost_spent = 0;
    std::uint64_t inflate_budget = kOdfInflateBudget;
    std::uint64_t derivations_run = 0;  // key derivations actually computed (cache misses)
    CancelFlag cancel = nullptr;  // stops PBKDF2, and Argon2 before it starts
};

OdfKeyCacheKey odf_key_cache_key(const OdfEncryptionData& record);

// The work one derivation of the record's key costs: PBKDF2 iterations times the
// output blocks (each block of a long key reruns every iteration), Argon2 memory
// times passes times 8.
std::uint64_t odf_key_derivation_cost(const OdfEncryptionData& record);

DecryptResult<CryptoBytes> derive_odf_key(OdfDecryptContext& context, const OdfEncryptionData& record);
DecryptResult<CryptoBytes> decrypt_odf_entry(OdfDecryptContext& context, const OdfEncryptionData& record,
                                             ByteView stored);

}  // namespace zorv::io
