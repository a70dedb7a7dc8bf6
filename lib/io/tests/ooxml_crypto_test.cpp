// OOXML package encryption and decryption: round trips, the written layout, the
// agile descriptor's reading rules, tampering, wrong passwords, cancellation and
// the standard (binary header) scheme.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "io/cfb/compound_file.h"
#include "io/crypto/aes.h"
#include "io/crypto/base64.h"
#include "io/crypto/ooxml_decrypt.h"
#include "io/crypto/ooxml_encrypt.h"
#include "io/zip/zip_reader.h"

namespace zorv::io {
namespace {

CryptoBytes read_fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + name, std::ios::binary);
    return CryptoBytes(std::istreambuf_iterator<char>(in), {});
}

CryptoBytes sample_package(std::size_t size) {
    CryptoBytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return out;
}

CryptoBytes stream_of(const CryptoBytes& file_bytes, const std::string& path) {
    const auto file = cfb_open(file_bytes);
    EXPECT_TRUE(file.ok());
    return std::move(cfb_read_stream(*file, path)).value();
}

// A new compound file with the two encryption streams given.
CryptoBytes container(const CryptoBytes& info, const CryptoBytes& package) {
    CfbWriter writer;
    EXPECT_TRUE(cfb_write_stream(writer, "/EncryptionInfo", info).ok());
    EXPECT_TRUE(cfb_write_stream(writer, "/EncryptedPackage", package).ok());
    return std::move(cfb_finish(writer)).value();
}

std::string descriptor_of(const CryptoBytes& file_bytes) {
    const CryptoBytes info = stream_of(file_bytes, "/EncryptionInfo");
    return std::string(info.begin() + 8, info.end());
}

CryptoBytes with_descriptor(const std::string& xml) {
    CryptoBytes info = {0x04, 0x00, 0x04, 0x00, 0x40, 0x00, 0x00, 0x00};
    info.insert(info.end(), xml.begin(), xml.end());
    return info;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// One encrypted sample shared by the tests that edit it (100,000 spins are paid once).
struct Encrypted {
    CryptoBytes plain = sample_package(5000);
    CryptoBytes file = std::move(*encrypt_ooxml_package(plain, "Secret123"));
    std::string xml = descriptor_of(file);
    CryptoBytes package = stream_of(file, "/EncryptedPackage");
};
const Encrypted& encrypted() {
    static const Encrypted sample;
    return sample;
}

std::string error_text(const DecryptResult<CryptoBytes>& result) {
    return result.ok() ? std::string("(no error)") : decrypt_error_text(result.error());
}

TEST(OoxmlCrypto, RoundTripsAndTellsAWrongPassword) {
    const Encrypted& sample = encrypted();
    const auto plain = decrypt_ooxml_package(sample.file, "Secret123");
    ASSERT_TRUE(plain.ok()) << error_text(plain);
    EXPECT_EQ(*plain, sample.plain);

    const auto wrong = decrypt_ooxml_package(sample.file, "secret123");
    ASSERT_FALSE(wrong.ok());
    EXPECT_TRUE(is_wrong_password(wrong));
    EXPECT_EQ(error_text(wrong), "the password is not correct");

    // Non-ASCII passwords are hashed as UTF-16LE.
    const CryptoBytes small = sample_package(10);
    const auto file = encrypt_ooxml_package(small, "p\xC3\xA4\xC3\x9F \xF0\x9F\x94\x91");
    const auto again = decrypt_ooxml_package(*file, "p\xC3\xA4\xC3\x9F \xF0\x9F\x94\x91");
    ASSERT_TRUE(again.ok()) << error_text(again);
    EXPECT_EQ(*again, small);
}

TEST(OoxmlCrypto, WrittenLayout) {
    struct Case {
        std::size_t plain_size;
        std::size_t stream_size;
    };
    for (const Case& c : {Case{0, 8}, Case{4097, 8 + 4096 + 16}}) {
        const CryptoBytes plain = sample_package(c.plain_size);
        const auto file = encrypt_ooxml_package(plain, "pw");
        const CryptoBytes package = stream_of(*file, "/EncryptedPackage");
        EXPECT_EQ(package.size(), c.stream_size);
        EXPECT_EQ(package[0], static_cast<std::uint8_t>(c.plain_size & 0xFF));
        const auto back = decrypt_ooxml_package(*file, "pw");
        ASSERT_TRUE(back.ok()) << error_text(back);
        EXPECT_EQ(*back, plain);
    }
    const CryptoBytes& file = encrypted().file;
    const CryptoBytes info = stream_of(file, "/EncryptionInfo");
    EXPECT_EQ(CryptoBytes(info.begin(), info.begin() + 8), (CryptoBytes{4, 0, 4, 0, 0x40, 0, 0, 0}));
    const std::string xml(info.begin() + 8, info.end());
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<encryption ", 0), 0u);
    EXPECT_NE(xml.back(), '\n');

    const auto container = cfb_open(file);
    ASSERT_TRUE(container.ok());
    EXPECT_EQ(container->sector_size, 512u);
    const CryptoBytes map = stream_of(file, "/\x06" "DataSpaces/DataSpaceMap");
    ASSERT_EQ(map.size(), 112u);
    EXPECT_EQ(map[8], 104);
    EXPECT_EQ(stream_of(file, "/\x06" "DataSpaces/Version").size(), 76u);
    EXPECT_EQ(stream_of(file, "/\x06" "DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace").size(), 64u);
    EXPECT_EQ(stream_of(file, "/\x06" "DataSpaces/TransformInfo/StrongEncryptionTransform/\x06Primary").size(), 200u);

    // Fresh salts and keys every time, and both files open.
    const auto second = encrypt_ooxml_package(encrypted().plain, "Secret123");
    EXPECT_NE(*second, file);
    EXPECT_TRUE(decrypt_ooxml_package(*second, "Secret123").ok());
}

TEST(OoxmlCrypto, OpensTheFixtureEncryptedFromALibreOfficeWorkbook) {
    const CryptoBytes file = read_fixture("ours_agile.xlsx");
    const auto plain = decrypt_ooxml_package(file, "Secret123");
    ASSERT_TRUE(plain.ok()) << error_text(plain);
    EXPECT_EQ(*plain, read_fixture("lo_plain.xlsx"));
    const auto archive = zip_read_archive(*plain);
    ASSERT_TRUE(archive.ok());
    EXPECT_TRUE(archive->exact_index.count("xl/workbook.xml"));
}

TEST(OoxmlCrypto, AnyChangedByteFailsTheIntegrityTest) {
    const Encrypted& sample = encrypted();
    for (std::size_t at : {std::size_t{0}, std::size_t{8}, sample.package.size() - 1}) {
        CryptoBytes package = sample.package;
        package[at] ^= 1;
        const auto result = decrypt_ooxml_package(container(with_descriptor(sample.xml), package), "Secret123");
        EXPECT_EQ(error_text(result), "unsupported encryption: the file was altered after it was encrypted") << at;
    }
}

TEST(OoxmlCrypto, DescriptorRules) {
    const Encrypted& sample = encrypted();
    struct Case {
        std::string from;
        std::string to;
        std::string password;
        std::string expected;  // error text, or empty for success
    };
    const std::string integrity_start = "<dataIntegrity ";
    const auto integrity_end = sample.xml.find("/>", sample.xml.find(integrity_start)) + 2;
    const std::string integrity =
        sample.xml.substr(sample.xml.find(integrity_start), integrity_end - sample.xml.find(integrity_start));
    const std::string password_key = sample.xml.substr(sample.xml.find("<p:encryptedKey"),
                                                       sample.xml.find("/>", sample.xml.find("<p:encryptedKey")) + 2 -
                                                           sample.xml.find("<p:encryptedKey"));
    std::string certificate_key = password_key;
    replace_all(certificate_key, "<p:encryptedKey", "<c:encryptedKey");
    replace_all(certificate_key, "spinCount=\"100000\"", "spinCount=\"7\"");
    const std::vector<Case> cases = {
        {integrity, "", "Secret123", "unsupported encryption: the file was altered after it was encrypted"},
        {integrity, "", "wrong", "the password is not correct"},
        {"cipherChaining=\"ChainingModeCBC\"", "cipherChaining=\"ChainingModeCFB\"", "Secret123",
         "unsupported encryption: AES ChainingModeCFB"},
        {"cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\"",
         "cipherAlgorithm=\"aes\" cipherChaining=\"chainingmodecbc\"", "Secret123", ""},
        {"hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"sha-512\"", "Secret123", ""},
        {"hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"SHA3\"", "Secret123", "unsupported encryption: hash SHA3"},
        {"keyBits=\"256\"", "keyBits=\"100\"", "Secret123", "unsupported encryption: key of 100 bits"},
        {"saltValue=\"", "saltValue=\"!", "Secret123", "unsupported encryption: bad base64"},
        {"<keyData ", "<other ", "Secret123", "unsupported encryption: no password key encryptor"},
        // A certificate key encryptor listed first does not hide the password one.
        {"<keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">",
         "<keyEncryptor uri=\"x\">" + certificate_key + "</keyEncryptor><keyEncryptor uri=\"y\">", "Secret123", ""},
    };
    for (const Case& c : cases) {
        std::string xml = sample.xml;
        ASSERT_NE(xml.find(c.from), std::string::npos) << c.from;
        replace_all(xml, c.from, c.to);
        const auto result = decrypt_ooxml_package(container(with_descriptor(xml), sample.package), c.password);
        if (c.expected.empty()) {
            ASSERT_TRUE(result.ok()) << c.to << ": " << error_text(result);
            EXPECT_EQ(*result, sample.plain);
        } else {
            EXPECT_EQ(error_text(result), c.expected) << c.to;
        }
    }
    // Base64 values may carry line breaks and blanks.
    std::string spaced = sample.xml;
    replace_all(spaced, "saltValue=\"", "saltValue=\"\r\n ");
    EXPECT_TRUE(decrypt_ooxml_package(container(with_descriptor(spaced), sample.package), "Secret123").ok());
    // Without a hash size no password ever opens it.
    std::string no_hash_size = sample.xml;
    const auto key_at = no_hash_size.find("<p:encryptedKey");
    no_hash_size.replace(no_hash_size.find("hashSize=\"64\"", key_at), 13, "");
    EXPECT_TRUE(is_wrong_password(
        decrypt_ooxml_package(container(with_descriptor(no_hash_size), sample.package), "Secret123")));
}

TEST(OoxmlCrypto, NumbersAndSpinCounts) {
    struct Case {
        std::string spin;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{"20000000", 10000000}, Case{"+5", 5}, Case{"-5", 0}, Case{"abc", 0}, Case{"+", 0},
                          Case{"99999999999999999999999", 0}}) {
        const auto params = parse_agile_key_params(" spinCount=\"" + c.spin + "\"");
        ASSERT_TRUE(params.ok());
        EXPECT_EQ(params->spinCount, c.expected) << c.spin;
    }
    // With no spins the hash is h(salt followed by the password) alone.
    const CryptoBytes salt = {1, 2, 3};
    const auto zero = spin_password_hash(HashAlg::Sha1, salt, "ab", 0);
    EXPECT_EQ(*zero, hash_parts(HashAlg::Sha1, {salt, CryptoBytes{'a', 0, 'b', 0}}));
    EXPECT_EQ(fit_to_length(CryptoBytes{1, 2}, 4), (CryptoBytes{1, 2, 0x36, 0x36}));
    EXPECT_EQ(fit_to_length(CryptoBytes{1, 2, 3}, 2), (CryptoBytes{1, 2}));
}

TEST(OoxmlCrypto, VersionsAndStreamSizes) {
    const Encrypted& sample = encrypted();
    CryptoBytes info = with_descriptor(sample.xml);
    info[2] = 3;
    EXPECT_EQ(error_text(decrypt_ooxml_package(container(info, sample.package), "x")),
              "unsupported encryption: encryption version 4.3");
    EXPECT_EQ(error_text(decrypt_ooxml_package(container(CryptoBytes{4, 0, 4}, sample.package), "x")),
              "unsupported encryption: short encryption streams");
    EXPECT_FALSE(decrypt_ooxml_package(CryptoBytes{1, 2, 3}, "x").ok());
}

// EncryptionInfo of the standard scheme, written the way the format describes it.
CryptoBytes standard_header(std::uint32_t alg_id, std::uint32_t key_bits, const CryptoBytes& salt,
                            const CryptoBytes& verifier, const CryptoBytes& verifier_hash) {
    CryptoBytes info = {3, 0, 2, 0, 0x24, 0, 0, 0};
    auto u32 = [&info](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) info.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(32);  // HeaderSize: flags .. reserved2, no CSP name
    u32(0x24);
    u32(0);
    u32(alg_id);
    u32(0x8004);
    u32(key_bits);
    u32(0x18);
    u32(0);
    u32(0);
    u32(static_cast<std::uint32_t>(salt.size()));
    info.insert(info.end(), salt.begin(), salt.end());
    info.insert(info.end(), verifier.begin(), verifier.end());
    u32(20);
    info.insert(info.end(), verifier_hash.begin(), verifier_hash.end());
    return info;
}

TEST(OoxmlCrypto, StandardEncryption) {
    const CryptoBytes salt(16, 0x11);
    const std::string password = "Secret123";
    const CryptoBytes h = *spin_password_hash(HashAlg::Sha1, salt, password, 50000);
    const CryptoBytes f = hash_parts(HashAlg::Sha1, {h, CryptoBytes{0, 0, 0, 0}});
    CryptoBytes b1(64, 0x36), b2(64, 0x5C);
    for (int i = 0; i < 20; ++i) {
        b1[i] ^= f[i];
        b2[i] ^= f[i];
    }
    CryptoBytes key = hash_bytes(HashAlg::Sha1, b1);
    key.resize(16);
    const CryptoBytes verifier(16, 0x42);
    CryptoBytes verifier_hash = hash_bytes(HashAlg::Sha1, verifier);
    verifier_hash.resize(32, 0);
    const CryptoBytes plain = sample_package(100);
    CryptoBytes package = {100, 0, 0, 0, 0, 0, 0, 0};
    CryptoBytes padded = plain;
    padded.resize(112, 0);
    const CryptoBytes body = *aes_ecb_encrypt(key, padded);
    package.insert(package.end(), body.begin(), body.end());
    const CryptoBytes info = standard_header(0x660E, 128, salt, *aes_ecb_encrypt(key, verifier),
                                             *aes_ecb_encrypt(key, verifier_hash));

    const auto result = decrypt_ooxml_package(container(info, package), password);
    ASSERT_TRUE(result.ok()) << error_text(result);
    EXPECT_EQ(*result, plain);
    EXPECT_TRUE(is_wrong_password(decrypt_ooxml_package(container(info, package), "wrong")));

    const CryptoBytes rc4 = standard_header(0x6801, 128, salt, verifier, verifier_hash);
    EXPECT_EQ(error_text(decrypt_ooxml_package(container(rc4, package), password)),
              "unsupported encryption: cipher 0x6801");
    CryptoBytes cut = info;
    cut.resize(cut.size() - 1);
    EXPECT_EQ(error_text(decrypt_ooxml_package(container(cut, package), password)),
              "unsupported encryption: bad standard encryption header");
    CryptoBytes short_package = package;
    short_package.resize(8 + 96);
    EXPECT_EQ(error_text(decrypt_ooxml_package(container(info, short_package), password)),
              "unsupported encryption: truncated package");
}

TEST(OoxmlCrypto, KeyDerivationCanBeCancelled) {
    const Encrypted& sample = encrypted();
    std::atomic<bool> cancel{true};
    const auto at_once = decrypt_ooxml_package(sample.file, "Secret123", &cancel);
    ASSERT_FALSE(at_once.ok());
    EXPECT_EQ(at_once.error().kind, DecryptErrorKind::Cancelled);

    // A hostile spin count of ten million stops when another thread raises the flag.
    std::string xml = sample.xml;
    replace_all(xml, "spinCount=\"100000\"", "spinCount=\"4000000000\"");
    cancel = false;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
    });
    const auto stopped = decrypt_ooxml_package(container(with_descriptor(xml), sample.package), "Secret123", &cancel);
    canceller.join();
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().kind, DecryptErrorKind::Cancelled);
}

TEST(OoxmlCrypto, SharedPrimitives) {
    struct Case {
        CryptoBytes bytes;
        std::string text;
    };
    for (const Case& c : {Case{{}, ""}, Case{{'f'}, "Zg=="}, Case{{'f', 'o'}, "Zm8="}, Case{{'f', 'o', 'o'}, "Zm9v"},
                          Case{{0xFB, 0xFF}, "+/8="}}) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        EXPECT_EQ(*base64_decode(c.text), c.bytes);
    }
    EXPECT_EQ(*base64_decode("-_8"), (CryptoBytes{0xFB, 0xFF}));
    EXPECT_EQ(*base64_decode(" Zm\r\n9v = "), (CryptoBytes{'f', 'o', 'o'}));
    EXPECT_EQ(base64_decode("Zm9v!").message(), "bad base64");

    const CryptoBytes iv(16, 0);
    EXPECT_EQ(aes_cbc_decrypt(CryptoBytes(15, 0), iv, CryptoBytes(16, 0)).message(), "AES key of 15 bytes");
    EXPECT_EQ(aes_cbc_decrypt(CryptoBytes(16, 0), CryptoBytes(15, 0), CryptoBytes(16, 0)).message(),
              "IV of less than 16 bytes");
    EXPECT_EQ(aes_cbc_decrypt(CryptoBytes(15, 0), CryptoBytes(15, 0), {}).message(), "AES key of 15 bytes");
    const auto encrypted = aes_cbc_encrypt(CryptoBytes(32, 1), iv, CryptoBytes(17, 9));
    ASSERT_EQ(encrypted->size(), 32u);
    const auto decrypted = aes_cbc_decrypt(CryptoBytes(32, 1), iv, CryptoBytes(encrypted->begin(), encrypted->end() - 1));
    EXPECT_EQ(decrypted->size(), 16u);  // a trailing partial block is ignored
    EXPECT_EQ(*decrypted, CryptoBytes(16, 9));
    // FIPS 197 appendix C.1.
    const CryptoBytes key = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const CryptoBytes block = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(*aes_ecb_encrypt(key, block), (CryptoBytes{0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd,
                                                         0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a}));
    EXPECT_EQ(parse_hash_algorithm("Sha-256").value(), HashAlg::Sha256);
}

}  // namespace
}  // namespace zorv::io
