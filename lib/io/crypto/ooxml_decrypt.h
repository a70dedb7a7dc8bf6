// Opening password-protected OOXML packages: a compound file whose EncryptionInfo
// stream says how (agile XML descriptor, or the older "standard" binary header) and
// whose EncryptedPackage stream holds the ZIP package, AES-encrypted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/cfb/compound_file.h"
#include "io/crypto/decrypt_error.h"
#include "io/crypto/hash.h"

namespace zorv::io {

// One keyData or encryptedKey element of an agile descriptor.
struct AgileKeyParams {
    CryptoBytes saltValue;
    std::string hashAlgorithm;
    std::uint64_t keyBits = 0;
    std::uint64_t blockSize = 0;
    std::uint64_t hashSize = 0;
    std::string cipherAlgorithm;
    std::string cipherChaining;
    std::uint32_t spinCount = 0;
    CryptoBytes encryptedVerifierHashInput;
    CryptoBytes encryptedVerifierHashValue;
    CryptoBytes encryptedKeyValue;
};

inline constexpr std::uint32_t kMaxAgileSpinCount = 10000000;

// The block keys of agile encryption.
inline constexpr std::uint8_t kBlockKeyVerifierHashInput[8] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
inline constexpr std::uint8_t kBlockKeyVerifierHashValue[8] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
inline constexpr std::uint8_t kBlockKeyEncryptedKeyValue[8] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
inline constexpr std::uint8_t kBlockKeyHmacKey[8] = {0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6};
inline constexpr std::uint8_t kBlockKeyHmacValue[8] = {0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33};

// The plain ZIP package of an encrypted OOXML file. The cancel flag stops the
// password hashing (up to ten million rounds) with a Cancelled error.
DecryptResult<CryptoBytes> decrypt_ooxml_package(ByteView file_bytes, std::string_view password,
                                                 CancelFlag cancel = nullptr);
// descriptor = EncryptionInfo from offset 8; package = the whole EncryptedPackage stream.
DecryptResult<CryptoBytes> decrypt_ooxml_agile(ByteView descriptor, ByteView package, std::string_view password,
                                               CancelFlag cancel = nullptr);
// header = EncryptionInfo from offset 8.
DecryptResult<CryptoBytes> decrypt_ooxml_standard(ByteView header, ByteView package, std::string_view password,
                                                  CancelFlag cancel = nullptr);

DecryptResult<CryptoBytes> read_compound_stream(const CompoundFile& file, std::string_view path);
DecryptResult<HashAlg> parse_hash_algorithm(std::string_view name);

// The iterated password hash; nothing when cancelled.
std::optional<CryptoBytes> spin_password_hash(HashAlg alg, ByteView salt, std::string_view password,
                                              std::uint32_t spin_count, CancelFlag cancel = nullptr);
DecryptResult<CryptoBytes> agile_derive_iv(const AgileKeyParams& params, ByteView block);
CryptoBytes fit_to_length(ByteView bytes, std::size_t length);
DecryptResult<bool> check_agile_cipher(const AgileKeyParams& params);
// attrs: the attribute text of a keyData or encryptedKey start tag.
DecryptResult<AgileKeyParams> parse_agile_key_params(std::string_view attrs);

}  // namespace zorv::io
