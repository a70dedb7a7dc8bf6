// Reading the password protections of the binary Office formats: XOR obfuscation,
// RC4 (header 1.1) and CryptoAPI RC4 (headers 2.2, 3.2, 4.2), and decrypting a
// whole BIFF workbook stream in place. Nothing here ever encrypts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "io/crypto/decrypt_error.h"
#include "io/crypto/hash.h"

namespace zorv::io {

struct Rc4Key {
    std::array<std::uint8_t, 5> key{};  // first 5 bytes of the intermediate MD5 hash
};
struct CryptoApiRc4Key {
    CryptoBytes base_hash;  // H0, 20 bytes
    std::uint32_t key_bits = 40;
};
using Rc4KeyMaterial = std::variant<Rc4Key, CryptoApiRc4Key>;

struct Rc4State {
    std::array<std::uint8_t, 256> s{};
    std::uint8_t i = 0;
    std::uint8_t j = 0;
};

DecryptResult<Rc4KeyMaterial> rc4_check_password(ByteView header, std::string_view password);
CryptoBytes rc4_block_key(const Rc4KeyMaterial& material, std::uint32_t block);
CryptoBytes rc4_keystream(const Rc4KeyMaterial& material, std::size_t length, std::size_t block_size);
// The key must not be empty.
Rc4State rc4_init(ByteView key);
void rc4_apply(Rc4State& state, std::span<std::uint8_t> bytes);

CryptoBytes md5_of_parts(std::initializer_list<ByteView> parts);
CryptoBytes sha1_of_parts(std::initializer_list<ByteView> parts);

// XOR obfuscation (method 1).
CryptoBytes xor_password_bytes(std::string_view password);
std::uint16_t xor_password_verifier(std::string_view password);
CryptoBytes xor_obfuscation_array(std::string_view password);

// Decrypts the workbook stream in place when it carries a FILEPASS record: true
// when it was encrypted, false when not; on failure the final text users see and
// the stream unchanged. legacy: BIFF5 and older.
Result<bool> decrypt_biff_stream(CryptoBytes& stream, bool legacy, std::optional<std::string_view> password);

// A copy of the FILEPASS payload, when the record comes before the first BOUNDSHEET, SST or EOF.
std::optional<CryptoBytes> find_filepass(ByteView stream);

}  // namespace zorv::io
