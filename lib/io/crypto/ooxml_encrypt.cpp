// Agile encryption of an OOXML package into a compound file. Every salt, key and
// verifier is drawn fresh per call; the parameters are fixed (AES-256-CBC, SHA-512,
// 100,000 spins), so nothing in the input can make the encryption fail.
#include "io/crypto/ooxml_encrypt.h"

#include <cstring>

#include "io/cfb/compound_file.h"
#include "io/crypto/aes.h"
#include "io/crypto/base64.h"
#include "io/crypto/ooxml_decrypt.h"
#include "io/text/little_endian.h"

namespace zorv::io {
namespace {

constexpr std::uint32_t kSpinCount = 100000;
constexpr std::size_t kSegment = 4096;

// All inputs have fixed, valid lengths here, so AES cannot fail.
CryptoBytes cbc(ByteView key, ByteView iv, ByteView data) { return std::move(aes_cbc_encrypt(key, iv, data)).value(); }

CryptoBytes derive_iv(const AgileKeyParams& params, ByteView block) { return std::move(agile_derive_iv(params, block)).value(); }

const char kCommonAttributes[] =
    " blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\""
    " hashAlgorithm=\"SHA512\"";

CryptoBytes version_stream() {
    CryptoBytes out;
    write_unicode_lp_p4(out, u"Microsoft.Container.DataSpaces");
    append_le32(out, 1);
    append_le32(out, 1);
    append_le32(out, 1);
    return out;
}

CryptoBytes data_space_map_stream() {
    CryptoBytes out;
    append_le32(out, 8);
    append_le32(out, 1);
    append_le32(out, 104);
    append_le32(out, 1);
    append_le32(out, 0);
    write_unicode_lp_p4(out, u"EncryptedPackage");
    write_unicode_lp_p4(out, u"StrongEncryptionDataSpace");
    return out;
}

CryptoBytes data_space_info_stream() {
    CryptoBytes out;
    append_le32(out, 8);
    append_le32(out, 1);
    write_unicode_lp_p4(out, u"StrongEncryptionTransform");
    return out;
}

CryptoBytes primary_stream() {
    CryptoBytes out;
    append_le32(out, 88);
    append_le32(out, 1);
    write_unicode_lp_p4(out, u"{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
    write_unicode_lp_p4(out, u"Microsoft.Container.EncryptionTransform");
    append_le32(out, 1);
    append_le32(out, 1);
    append_le32(out, 1);
    append_le32(out, 0);
    append_le32(out, 0);
    append_le32(out, 0);
    append_le32(out, 4);
    return out;
}

}  // namespace

void write_unicode_lp_p4(CryptoBytes& buffer, std::u16string_view text) {
    append_le32(buffer, static_cast<std::uint32_t>(text.size() * 2));
    for (char16_t unit : text) {
        buffer.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        buffer.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    while (buffer.size() % 4 != 0) buffer.push_back(0);
}

std::optional<CryptoBytes> encrypt_ooxml_package(ByteView package, std::string_view password, CancelFlag cancel) {
    AgileKeyParams key_data;
    key_data.saltValue = random_bytes(16);
    key_data.hashAlgorithm = "SHA512";
    key_data.keyBits = 256;
    key_data.blockSize = 16;
    key_data.hashSize = 64;
    const CryptoBytes password_salt = random_bytes(16);
    CryptoBytes package_key = random_bytes(32);

    CryptoBytes stream;
    stream.reserve(8 + (package.size() + 15) / 16 * 16);
    append_le64(stream, package.size());
    for (std::size_t offset = 0, segment = 0; offset < package.size(); offset += kSegment, ++segment) {
        const auto index = le32_bytes(static_cast<std::uint32_t>(segment));
        const CryptoBytes piece =
            cbc(package_key, derive_iv(key_data, index), package.subspan(offset, std::min(kSegment, package.size() - offset)));
        stream.insert(stream.end(), piece.begin(), piece.end());
    }

    auto spun = spin_password_hash(HashAlg::Sha512, password_salt, password, kSpinCount, cancel);
    if (!spun) {
        wipe(package_key);
        return std::nullopt;
    }
    CryptoBytes hash = std::move(*spun);
    auto key_for = [&](const std::uint8_t (&block)[8]) {
        CryptoBytes key = hash_parts(HashAlg::Sha512, {hash, ByteView(block, 8)});
        key.resize(32);
        return key;
    };
    CryptoBytes verifier = random_bytes(16);
    CryptoBytes k1 = key_for(kBlockKeyVerifierHashInput), k2 = key_for(kBlockKeyVerifierHashValue),
                k3 = key_for(kBlockKeyEncryptedKeyValue);
    const CryptoBytes encrypted_verifier_input = cbc(k1, password_salt, verifier);
    const CryptoBytes encrypted_verifier_value = cbc(k2, password_salt, hash_bytes(HashAlg::Sha512, verifier));
    const CryptoBytes encrypted_key_value = cbc(k3, password_salt, package_key);
    wipe(k1);
    wipe(k2);
    wipe(k3);
    wipe(hash);
    wipe(verifier);

    CryptoBytes hmac_key = random_bytes(64);
    const CryptoBytes encrypted_hmac_key = cbc(package_key, derive_iv(key_data, ByteView(kBlockKeyHmacKey, 8)), hmac_key);
    const CryptoBytes mac = hmac(HashAlg::Sha512, hmac_key, stream);
    const CryptoBytes encrypted_hmac_value = cbc(package_key, derive_iv(key_data, ByteView(kBlockKeyHmacValue, 8)), mac);
    wipe(hmac_key);
    wipe(package_key);

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    xml += "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\""
           " xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\""
           " xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">";
    xml += "<keyData saltSize=\"16\"";
    xml += kCommonAttributes;
    xml += " saltValue=\"" + base64_encode(key_data.saltValue) + "\"/>";
    xml += "<dataIntegrity encryptedHmacKey=\"" + base64_encode(encrypted_hmac_key) + "\" encryptedHmacValue=\"" +
           base64_encode(encrypted_hmac_value) + "\"/>";
    xml += "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">";
    xml += "<p:encryptedKey spinCount=\"100000\" saltSize=\"16\"";
    xml += kCommonAttributes;
    xml += " saltValue=\"" + base64_encode(password_salt) + "\"";
    xml += " encryptedVerifierHashInput=\"" + base64_encode(encrypted_verifier_input) + "\"";
    xml += " encryptedVerifierHashValue=\"" + base64_encode(encrypted_verifier_value) + "\"";
    xml += " encryptedKeyValue=\"" + base64_encode(encrypted_key_value) + "\"/>";
    xml += "</keyEncryptor></keyEncryptors></encryption>";

    CryptoBytes info = {0x04, 0x00, 0x04, 0x00, 0x40, 0x00, 0x00, 0x00};
    info.insert(info.end(), xml.begin(), xml.end());

    CfbWriter writer;
    // 512-byte sectors: some readers (LibreOffice among them) accept no other
    // compound-file version, and every reader accepts this one.
    writer.major_version = 3;
    const std::string ds = "/\x06" "DataSpaces";
    // The names are fixed and valid, but a stream can still be refused (a
    // package beyond what the compound file can hold): nothing half-made leaves.
    const Status steps[] = {
        cfb_create_storage(writer, ds),
        cfb_create_storage(writer, ds + "/DataSpaceInfo"),
        cfb_create_storage(writer, ds + "/TransformInfo"),
        cfb_create_storage(writer, ds + "/TransformInfo/StrongEncryptionTransform"),
        cfb_write_stream(writer, ds + "/Version", version_stream()),
        cfb_write_stream(writer, ds + "/DataSpaceMap", data_space_map_stream()),
        cfb_write_stream(writer, ds + "/DataSpaceInfo/StrongEncryptionDataSpace", data_space_info_stream()),
        cfb_write_stream(writer, ds + "/TransformInfo/StrongEncryptionTransform/\x06Primary", primary_stream()),
        cfb_write_stream(writer, "/EncryptionInfo", info),
        cfb_write_stream(writer, "/EncryptedPackage", stream),
    };
    for (const Status& step : steps)
        if (!step.ok()) return std::nullopt;
    auto finished = cfb_finish(writer);
    if (!finished) return std::nullopt;
    return std::move(finished).value();
}

}  // namespace zorv::io
