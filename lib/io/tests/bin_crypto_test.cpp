// Legacy binary encryption: LibreOffice's RC4-encrypted workbook decrypts with the
// record rules intact, RC4 matches its published vector, CryptoAPI key sizes and
// XOR obfuscation follow their rules, and failures leave the stream unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "io/bin_crypto/legacy_crypto.h"
#include "io/cfb/compound_file.h"

namespace zorv::io {
namespace {

CryptoBytes workbook_stream(const std::string& fixture) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + fixture, std::ios::binary);
    const CryptoBytes bytes(std::istreambuf_iterator<char>(in), {});
    const auto file = cfb_open(bytes);
    EXPECT_TRUE(file.ok());
    return std::move(cfb_read_stream(*file, "/Workbook")).value();
}

void put16(CryptoBytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(CryptoBytes& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
void record(CryptoBytes& out, std::uint16_t type, const CryptoBytes& payload) {
    put16(out, type);
    put16(out, static_cast<std::uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

bool contains(const CryptoBytes& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(BinCrypto, DecryptsLibreOfficesRc4Workbook) {
    const CryptoBytes encrypted = workbook_stream("lo_rc4.xls");
    ASSERT_TRUE(find_filepass(encrypted).has_value());
    EXPECT_FALSE(contains(encrypted, "Zorvalen"));

    CryptoBytes stream = encrypted;
    EXPECT_EQ(decrypt_biff_stream(stream, false, std::nullopt).message(), "the file is protected with a password");
    EXPECT_EQ(decrypt_biff_stream(stream, false, std::string_view("wrong")).message(), "the password is not correct");
    EXPECT_EQ(stream, encrypted);

    const auto result = decrypt_biff_stream(stream, false, std::string_view("Secret123"));
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_TRUE(*result);
    EXPECT_TRUE(contains(stream, "Zorvalen"));
    // Record headers, the never-encrypted records and the first 4 bytes of BOUNDSHEET stay as they were.
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t type = static_cast<std::uint16_t>(stream[at] | (stream[at + 1] << 8));
        const std::size_t length = static_cast<std::size_t>(stream[at + 2] | (stream[at + 3] << 8));
        EXPECT_TRUE(std::equal(stream.begin() + at, stream.begin() + at + 4, encrypted.begin() + at));
        std::size_t kept = 0;
        if (type == 0x0809 || type == 0x002F || type == 0x00E1 || type == 0x0138 || type == 0x0194 ||
            type == 0x0195 || type == 0x0196)
            kept = length;
        if (type == 0x0085) kept = 4;
        kept = std::min(kept, stream.size() - at - 4);
        EXPECT_TRUE(std::equal(stream.begin() + at + 4, stream.begin() + at + 4 + kept, encrypted.begin() + at + 4))
            << "record " << type;
        at += 4 + length;
    }
    // A plain stream is reported as not encrypted and left alone.
    CryptoBytes plain = stream;
    plain[4 + (plain[2] | (plain[3] << 8))] = 0x00;  // no longer FILEPASS (second record)
    const CryptoBytes before = plain;
    EXPECT_FALSE(*decrypt_biff_stream(plain, false, std::string_view("Secret123")));
    EXPECT_EQ(plain, before);
}

TEST(BinCrypto, Rc4PublishedVector) {
    const std::string key = "Key";
    std::string text = "Plaintext";
    Rc4State state = rc4_init(as_bytes(key));
    rc4_apply(state, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(CryptoBytes(text.begin(), text.end()),
              (CryptoBytes{0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}));
}

CryptoBytes crypto_api_header(std::uint32_t key_bits, const std::string& password) {
    const CryptoBytes salt(16, 0x5A);
    CryptoBytes header;
    put16(header, 4);
    put16(header, 2);
    put32(header, 0);
    put32(header, 32);  // HeaderSize
    for (std::uint32_t v : {0u, 0u, 0x6801u, 0x8004u, key_bits, 1u, 0u, 0u}) put32(header, v);
    put32(header, 16);
    header.insert(header.end(), salt.begin(), salt.end());
    // The verifier and its SHA-1, encrypted as one RC4 stream with the block-0 key.
    CryptoApiRc4Key material;
    material.base_hash = sha1_of_parts({salt, utf16le_bytes(password)});
    material.key_bits = key_bits == 0 ? 40 : key_bits;
    const CryptoBytes verifier(16, 0x33);
    CryptoBytes secret = verifier;
    const CryptoBytes digest = sha1_of_parts({verifier});
    secret.insert(secret.end(), digest.begin(), digest.end());
    Rc4State state = rc4_init(rc4_block_key(material, 0));
    rc4_apply(state, secret);
    header.insert(header.end(), secret.begin(), secret.begin() + 16);
    put32(header, 20);
    header.insert(header.end(), secret.begin() + 16, secret.end());
    return header;
}

TEST(BinCrypto, CryptoApiKeySizes) {
    struct Case {
        std::uint32_t key_bits;
        std::size_t key_length;
        std::string error;
    };
    for (const Case& c : {Case{0, 16, ""}, Case{40, 16, ""}, Case{56, 7, ""}, Case{128, 16, ""},
                          Case{36, 0, "unsupported encryption: RC4 key of 36 bits"},
                          Case{136, 0, "unsupported encryption: RC4 key of 136 bits"}}) {
        const auto material = rc4_check_password(crypto_api_header(c.key_bits, "pw"), "pw");
        if (!c.error.empty()) {
            EXPECT_EQ(material.message(), c.error);
            continue;
        }
        ASSERT_TRUE(material.ok()) << c.key_bits << ": " << material.message();
        const CryptoBytes key = rc4_block_key(*material, 3);
        EXPECT_EQ(key.size(), c.key_length) << c.key_bits;
        if (c.key_bits <= 40) EXPECT_EQ(CryptoBytes(key.begin() + 5, key.end()), CryptoBytes(11, 0));
        EXPECT_TRUE(is_wrong_password(rc4_check_password(crypto_api_header(c.key_bits, "pw"), "pW")));
    }
    CryptoBytes cut = crypto_api_header(128, "pw");
    cut.pop_back();
    EXPECT_EQ(rc4_check_password(cut, "pw").message(), "unsupported encryption: bad RC4 encryption header");
    EXPECT_EQ(rc4_check_password(CryptoBytes{1, 0, 3, 0}, "pw").message(), "unsupported encryption: encryption version 1.3");
    EXPECT_EQ(rc4_check_password(CryptoBytes{1, 0}, "pw").message(), "unsupported encryption: bad RC4 encryption header");

    // Keystream blocks restart the cipher with their own key.
    const auto material = rc4_check_password(crypto_api_header(128, "pw"), "pw");
    const CryptoBytes stream = rc4_keystream(*material, 1500, 1024);
    CryptoBytes second(476, 0);
    Rc4State state = rc4_init(rc4_block_key(*material, 1));
    rc4_apply(state, second);
    EXPECT_EQ(CryptoBytes(stream.begin() + 1024, stream.end()), second);
}

TEST(BinCrypto, XorPasswordBytes) {
    const auto bytes = [](std::string_view text) { return CryptoBytes(text.begin(), text.end()); };
    EXPECT_EQ(xor_password_bytes("abcdefghijklmnopq"), bytes("abcdefghijklmno"));
    EXPECT_EQ(xor_password_bytes("\xC4\x80" "A"), (CryptoBytes{0x01, 'A'}));  // U+0100: its low byte is 0
    EXPECT_EQ(xor_obfuscation_array(""), CryptoBytes(16, 0));
    EXPECT_NE(xor_obfuscation_array("abc"), CryptoBytes(16, 0));
    EXPECT_NE(xor_password_verifier("abc"), xor_password_verifier("abd"));
}

// A workbook stream: BOF, FILEPASS with the given payload, one encrypted record, EOF.
CryptoBytes xor_workbook(const CryptoBytes& filepass, const CryptoBytes& array, const CryptoBytes& plain) {
    CryptoBytes stream;
    record(stream, 0x0809, {0x00, 0x06, 0x05, 0x00});
    record(stream, 0x002F, filepass);
    const std::size_t start = stream.size() + 4;
    CryptoBytes payload = plain;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const std::uint8_t rotated = static_cast<std::uint8_t>((plain[i] >> 3) | (plain[i] << 5));
        payload[i] = rotated ^ array[(start + i + plain.size()) % 16];
    }
    record(stream, 0x0031, payload);
    record(stream, 0x000A, {});
    return stream;
}

TEST(BinCrypto, XorObfuscatedWorkbooks) {
    const std::string password = "Zorvalen";
    const CryptoBytes array = xor_obfuscation_array(password);
    const std::uint16_t verifier = xor_password_verifier(password);
    const CryptoBytes plain = {'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3, 250, 251};
    struct Case {
        bool legacy;
        CryptoBytes filepass;
    };
    const auto lo = static_cast<std::uint8_t>(verifier), hi = static_cast<std::uint8_t>(verifier >> 8);
    for (const Case& c : {Case{false, {0, 0, 0x12, 0x34, lo, hi}}, Case{true, {0x12, 0x34, lo, hi}}}) {
        CryptoBytes stream = xor_workbook(c.filepass, array, plain);
        const CryptoBytes before = stream;
        EXPECT_EQ(decrypt_biff_stream(stream, c.legacy, std::string_view("zorvalen")).message(),
                  "the password is not correct");
        EXPECT_EQ(stream, before);
        const auto result = decrypt_biff_stream(stream, c.legacy, std::string_view(password));
        ASSERT_TRUE(result.ok()) << result.message();
        EXPECT_TRUE(*result);
        const std::size_t at = 8 + c.filepass.size() + 4 + 4;
        EXPECT_EQ(CryptoBytes(stream.begin() + at, stream.begin() + at + plain.size()), plain) << c.legacy;
    }
    CryptoBytes other_type = xor_workbook({2, 0}, array, plain);
    EXPECT_EQ(decrypt_biff_stream(other_type, false, std::string_view(password)).message(),
              "unsupported encryption: Excel encryption type 2");
}

TEST(BinCrypto, FindFilepass) {
    CryptoBytes after_boundsheet;
    record(after_boundsheet, 0x0809, {0, 6, 5, 0});
    record(after_boundsheet, 0x0085, {0, 0, 0, 0, 0, 0});
    record(after_boundsheet, 0x002F, {0, 0, 1, 2, 3, 4});
    EXPECT_FALSE(find_filepass(after_boundsheet).has_value());

    CryptoBytes past_end;
    record(past_end, 0x0809, {0, 6, 5, 0});
    record(past_end, 0x002F, {0, 0, 1, 2, 3, 4});
    past_end.pop_back();
    EXPECT_FALSE(find_filepass(past_end).has_value());
    past_end.push_back(4);
    EXPECT_EQ(*find_filepass(past_end), (CryptoBytes{0, 0, 1, 2, 3, 4}));
    EXPECT_FALSE(find_filepass(CryptoBytes{0x2F, 0}).has_value());
}

}  // namespace
}  // namespace zorv::io
