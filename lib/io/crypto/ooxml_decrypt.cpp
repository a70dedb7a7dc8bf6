// Agile and standard decryption of OOXML packages. The password test (verifier)
// comes first, then the data-integrity HMAC over the whole encrypted stream, and
// only then is any package byte decrypted. Comparisons of secrets are constant-time.
#include "io/crypto/ooxml_decrypt.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "io/crypto/aes.h"
#include "io/crypto/base64.h"
#include "io/text/little_endian.h"
#include "io/text/utf8.h"
#include "io/xml/xml_reader.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {
namespace {

// Unsigned decimal with an optional leading "+"; anything else, or an overflow, is 0.
std::uint64_t parse_u64(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

struct AgileDescriptor {
    std::optional<AgileKeyParams> key_data;
    std::optional<AgileKeyParams> encrypted_key;
    bool has_integrity = false;
    CryptoBytes encrypted_hmac_key;
    CryptoBytes encrypted_hmac_value;
};

DecryptResult<AgileDescriptor> read_descriptor(ByteView bytes) {
    const std::string text = utf8_lossy(bytes);
    AgileDescriptor descriptor;
    XmlReader reader{xml_without_bom(text), 0};
    while (true) {
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        const std::string_view local = xml_local_name(name);
        if (local == "keyData") {
            descriptor.key_data = ZORV_TRY(parse_agile_key_params(attrs));
        } else if (local == "encryptedKey") {
            // The password key encryptor (prefix p:) wins over any other, whatever the order.
            const bool is_password = name.rfind("p:", 0) == 0;
            if (!descriptor.encrypted_key || is_password)
                descriptor.encrypted_key = ZORV_TRY(parse_agile_key_params(attrs));
        } else if (local == "dataIntegrity") {
            descriptor.has_integrity = true;
            descriptor.encrypted_hmac_key = ZORV_TRY(base64_decode(xml_attr(attrs, "encryptedHmacKey").value_or("")));
            descriptor.encrypted_hmac_value = ZORV_TRY(base64_decode(xml_attr(attrs, "encryptedHmacValue").value_or("")));
        }
    }
    return descriptor;
}

}  // namespace

DecryptResult<CryptoBytes> read_compound_stream(const CompoundFile& file, std::string_view path) {
    return cfb_read_stream(file, path);
}

DecryptResult<HashAlg> parse_hash_algorithm(std::string_view name) {
    std::string normal;
    for (char c : name) {
        if (c == '-') continue;
        normal += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    if (normal == "SHA1") return HashAlg::Sha1;
    if (normal == "SHA256") return HashAlg::Sha256;
    if (normal == "SHA384") return HashAlg::Sha384;
    if (normal == "SHA512") return HashAlg::Sha512;
    return decrypt_message("hash " + std::string(name));
}

std::optional<CryptoBytes> spin_password_hash(HashAlg alg, ByteView salt, std::string_view password,
                                              std::uint32_t spin_count, CancelFlag cancel) {
    CryptoBytes password_bytes = utf16le_bytes(password);
    CryptoBytes start = hash_parts(alg, {salt, password_bytes});
    wipe(password_bytes);
    return hash_spin(alg, std::move(start), spin_count, cancel);
}

CryptoBytes fit_to_length(ByteView bytes, std::size_t length) {
    CryptoBytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), length)));
    out.resize(length, 0x36);
    return out;
}

DecryptResult<CryptoBytes> agile_derive_iv(const AgileKeyParams& params, ByteView block) {
    const HashAlg alg = ZORV_TRY(parse_hash_algorithm(params.hashAlgorithm));
    const CryptoBytes digest = hash_parts(alg, {params.saltValue, block});
    return fit_to_length(digest, static_cast<std::size_t>(std::min<std::uint64_t>(params.blockSize, 1u << 20)));
}

DecryptResult<bool> check_agile_cipher(const AgileKeyParams& params) {
    if (!sheet::ascii_eq_nocase(params.cipherAlgorithm, "AES") ||
        !sheet::ascii_eq_nocase(params.cipherChaining, "ChainingModeCBC") || params.blockSize != 16)
        return decrypt_message(params.cipherAlgorithm + " " + params.cipherChaining);
    if (params.keyBits != 128 && params.keyBits != 192 && params.keyBits != 256)
        return decrypt_message("key of " + std::to_string(params.keyBits) + " bits");
    return true;
}

DecryptResult<AgileKeyParams> parse_agile_key_params(std::string_view attrs) {
    AgileKeyParams p;
    auto text = [&](std::string_view name) { return xml_attr(attrs, name).value_or(""); };
    p.saltValue = ZORV_TRY(base64_decode(text("saltValue")));
    p.hashAlgorithm = text("hashAlgorithm");
    p.keyBits = parse_u64(text("keyBits"));
    p.blockSize = parse_u64(text("blockSize"));
    p.hashSize = parse_u64(text("hashSize"));
    p.cipherAlgorithm = text("cipherAlgorithm");
    p.cipherChaining = text("cipherChaining");
    // Bounded here so a hostile file cannot demand unbounded key-derivation time.
    const std::uint64_t spin = parse_u64(text("spinCount"));
    p.spinCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(spin, kMaxAgileSpinCount));
    p.encryptedVerifierHashInput = ZORV_TRY(base64_decode(text("encryptedVerifierHashInput")));
    p.encryptedVerifierHashValue = ZORV_TRY(base64_decode(text("encryptedVerifierHashValue")));
    p.encryptedKeyValue = ZORV_TRY(base64_decode(text("encryptedKeyValue")));
    return p;
}

DecryptResult<CryptoBytes> decrypt_ooxml_agile(ByteView descriptor_bytes, ByteView package, std::string_view password,
                                               CancelFlag cancel) {
    const AgileDescriptor descriptor = ZORV_TRY(read_descriptor(descriptor_bytes));
    if (!descriptor.key_data || !descriptor.encrypted_key) return decrypt_message("no password key encryptor");
    const AgileKeyParams& key_data = *descriptor.key_data;
    const AgileKeyParams& encryptor = *descriptor.encrypted_key;
    ZORV_TRY(check_agile_cipher(key_data));
    ZORV_TRY(check_agile_cipher(encryptor));

    const HashAlg h = ZORV_TRY(parse_hash_algorithm(encryptor.hashAlgorithm));
    const std::size_t k = static_cast<std::size_t>(encryptor.keyBits / 8);
    auto spun = spin_password_hash(h, encryptor.saltValue, password, encryptor.spinCount, cancel);
    if (!spun) return decrypt_cancelled();
    CryptoBytes hash = std::move(*spun);
    const CryptoBytes iv = fit_to_length(encryptor.saltValue, static_cast<std::size_t>(encryptor.blockSize));
    auto derived_key = [&](const std::uint8_t (&block)[8]) {
        return fit_to_length(hash_parts(h, {hash, ByteView(block, 8)}), k);
    };

    CryptoBytes k1 = derived_key(kBlockKeyVerifierHashInput);
    const CryptoBytes vi = ZORV_TRY(aes_cbc_decrypt(k1, iv, encryptor.encryptedVerifierHashInput));
    CryptoBytes k2 = derived_key(kBlockKeyVerifierHashValue);
    const CryptoBytes vv = ZORV_TRY(aes_cbc_decrypt(k2, iv, encryptor.encryptedVerifierHashValue));
    const CryptoBytes d = hash_bytes(h, ByteView(vi).first(std::min(vi.size(), encryptor.saltValue.size())));
    const std::size_t m = std::min({d.size(), static_cast<std::size_t>(std::min<std::uint64_t>(encryptor.hashSize, 1u << 20)),
                                    vv.size()});
    if (m == 0 || !bytes_equal_secure(ByteView(d).first(m), ByteView(vv).first(m))) return wrong_password();

    CryptoBytes k3 = derived_key(kBlockKeyEncryptedKeyValue);
    CryptoBytes secret_key = ZORV_TRY(aes_cbc_decrypt(k3, iv, encryptor.encryptedKeyValue));
    wipe(k1);
    wipe(k2);
    wipe(k3);
    wipe(hash);
    if (!descriptor.has_integrity) return decrypt_message("the file was altered after it was encrypted");
    secret_key.resize(std::min<std::uint64_t>(secret_key.size(), key_data.keyBits / 8));

    const CryptoBytes hmac_key_iv = ZORV_TRY(agile_derive_iv(key_data, ByteView(kBlockKeyHmacKey, 8)));
    CryptoBytes hmac_key = ZORV_TRY(aes_cbc_decrypt(secret_key, hmac_key_iv, descriptor.encrypted_hmac_key));
    const CryptoBytes hmac_value_iv = ZORV_TRY(agile_derive_iv(key_data, ByteView(kBlockKeyHmacValue, 8)));
    const CryptoBytes hmac_value = ZORV_TRY(aes_cbc_decrypt(secret_key, hmac_value_iv, descriptor.encrypted_hmac_value));
    const HashAlg g = ZORV_TRY(parse_hash_algorithm(key_data.hashAlgorithm));
    const std::size_t hmac_key_length = static_cast<std::size_t>(std::min<std::uint64_t>(hmac_key.size(), key_data.hashSize));
    const CryptoBytes mac = hmac(g, ByteView(hmac_key).first(hmac_key_length), package);
    wipe(hmac_key);
    if (mac.size() != key_data.hashSize || hmac_value.size() < mac.size() ||
        !bytes_equal_secure(ByteView(hmac_value).first(mac.size()), mac))
        return decrypt_message("the file was altered after it was encrypted");

    const std::uint64_t stream_size = le64(package, 0);
    const ByteView encrypted = package.subspan(8);
    CryptoBytes plain;
    plain.reserve(package.size());
    for (std::size_t offset = 0, segment = 0; offset < encrypted.size(); offset += 4096, ++segment) {
        const auto index = le32_bytes(static_cast<std::uint32_t>(segment));
        const CryptoBytes segment_iv = ZORV_TRY(agile_derive_iv(key_data, index));
        const CryptoBytes piece =
            ZORV_TRY(aes_cbc_decrypt(secret_key, segment_iv, encrypted.subspan(offset, std::min<std::size_t>(4096, encrypted.size() - offset))));
        plain.insert(plain.end(), piece.begin(), piece.end());
    }
    wipe(secret_key);
    if (plain.size() < stream_size) return decrypt_message("truncated package");
    plain.resize(static_cast<std::size_t>(stream_size));
    return plain;
}

DecryptResult<CryptoBytes> decrypt_ooxml_standard(ByteView header, ByteView package, std::string_view password,
                                                  CancelFlag cancel) {
    // Offsets in the header table count from the start of EncryptionInfo, 8 bytes before `header`.
    auto info_size = header.size() + 8;
    auto at = [&](std::size_t info_offset) { return info_offset - 8; };
    if (info_size < 32) return decrypt_message("bad standard encryption header");
    const std::uint32_t alg_id = le32(header, at(20));
    if (alg_id != 0x660E && alg_id != 0x660F && alg_id != 0x6610) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", alg_id);
        return decrypt_message(std::string("cipher ") + text);
    }
    const std::uint32_t key_bits = le32(header, at(28));
    const std::uint64_t hs = le32(header, at(8));
    if (info_size < 16 + hs) return decrypt_message("bad standard encryption header");
    const std::uint64_t ss = le32(header, at(12 + hs));
    if (info_size < 68 + hs + ss) return decrypt_message("bad standard encryption header");
    const ByteView salt = header.subspan(at(16 + hs), ss);
    const ByteView verifier = header.subspan(at(16 + hs + ss), 16);
    const ByteView verifier_hash = header.subspan(at(36 + hs + ss), 32);

    auto spun = spin_password_hash(HashAlg::Sha1, salt, password, 50000, cancel);
    if (!spun) return decrypt_cancelled();
    const auto block0 = le32_bytes(0);
    CryptoBytes f = hash_parts(HashAlg::Sha1, {*spun, block0});
    wipe(*spun);
    std::uint8_t buffer1[64], buffer2[64];
    std::memset(buffer1, 0x36, 64);
    std::memset(buffer2, 0x5C, 64);
    for (std::size_t i = 0; i < 20; ++i) {
        buffer1[i] ^= f[i];
        buffer2[i] ^= f[i];
    }
    CryptoBytes x = hash_bytes(HashAlg::Sha1, ByteView(buffer1, 64));
    const CryptoBytes x2 = hash_bytes(HashAlg::Sha1, ByteView(buffer2, 64));
    x.insert(x.end(), x2.begin(), x2.end());
    x.resize(std::min<std::size_t>(40, key_bits / 8));
    wipe(f);
    const CryptoBytes v = ZORV_TRY(aes_ecb_decrypt(x, verifier));
    const CryptoBytes w = ZORV_TRY(aes_ecb_decrypt(x, verifier_hash));
    const CryptoBytes v_hash = hash_bytes(HashAlg::Sha1, v);
    if (!bytes_equal_secure(v_hash, ByteView(w).first(20))) return wrong_password();

    const std::uint64_t stream_size = le64(package, 0);
    const ByteView encrypted = package.subspan(8);
    CryptoBytes plain = ZORV_TRY(aes_ecb_decrypt(x, encrypted.first(encrypted.size() / 16 * 16)));
    wipe(x);
    if (plain.size() < stream_size) return decrypt_message("truncated package");
    plain.resize(static_cast<std::size_t>(stream_size));
    return plain;
}

DecryptResult<CryptoBytes> decrypt_ooxml_package(ByteView file_bytes, std::string_view password, CancelFlag cancel) {
    const CompoundFile file = ZORV_TRY(cfb_open(file_bytes));
    const CryptoBytes info = ZORV_TRY(read_compound_stream(file, "/EncryptionInfo"));
    const CryptoBytes package = ZORV_TRY(read_compound_stream(file, "/EncryptedPackage"));
    if (info.size() < 8 || package.size() < 8) return decrypt_message("short encryption streams");
    const std::uint16_t major = le16(info, 0);
    const std::uint16_t minor = le16(info, 2);
    const ByteView rest = ByteView(info).subspan(8);
    if (major == 4 && minor == 4) return decrypt_ooxml_agile(rest, package, password, cancel);
    if ((major == 2 || major == 3 || major == 4) && minor == 2) return decrypt_ooxml_standard(rest, package, password, cancel);
    return decrypt_message("encryption version " + std::to_string(major) + "." + std::to_string(minor));
}

}  // namespace zorv::io
