// ODF package encryption and decryption: LibreOffice's encrypted package opens,
// ours round-trips, the manifest rules hold, and the entry layer's ciphers,
// budgets, key cache and wrong-password tests behave.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>

#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "io/crypto/aes.h"
#include "io/crypto/base64.h"
#include "io/odf_crypto/odf_decrypt.h"
#include "io/odf_crypto/odf_encrypt.h"
#include "io/odf_crypto/odf_entry_decrypt.h"
#include "io/zip/deflate.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_writer.h"

namespace zorv::io {
namespace {

CryptoBytes read_fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + name, std::ios::binary);
    return CryptoBytes(std::istreambuf_iterator<char>(in), {});
}

std::string error_text(const DecryptResult<CryptoBytes>& result) {
    return result.ok() ? std::string("(no error)") : decrypt_error_text(result.error());
}

std::vector<std::string> entry_names(const CryptoBytes& package) {
    const auto archive = zip_read_archive(package);
    std::vector<std::string> names;
    for (const ZipEntry& entry : archive->entries) names.push_back(entry.name);
    return names;
}

std::string entry_text(const CryptoBytes& package, const std::string& name) {
    const auto archive = zip_read_archive(package);
    return zip_read_text(*archive, name).value_or("(missing)");
}

TEST(OdfCrypto, OpensLibreOfficesEncryptedSpreadsheet) {
    const CryptoBytes file = read_fixture("lo_encrypted.ods");
    const auto plain = decrypt_odf_package(file, "Secret123");
    ASSERT_TRUE(plain.ok()) << error_text(plain);
    const auto names = entry_names(*plain);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "mimetype");
    EXPECT_EQ(entry_text(*plain, "mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    EXPECT_NE(entry_text(*plain, "content.xml").find("Zorvalen"), std::string::npos);
    const std::string manifest = entry_text(*plain, "META-INF/manifest.xml");
    EXPECT_EQ(manifest.find("encryption-data"), std::string::npos);
    EXPECT_NE(manifest.find("manifest:size=\""), std::string::npos);
    const auto archive = zip_read_archive(*plain);
    EXPECT_EQ(archive->entries.front().method, 0);  // mimetype stays stored

    const auto wrong = decrypt_odf_package(file, "secret123");
    EXPECT_EQ(error_text(wrong), "the password is not correct");
}

TEST(OdfCrypto, OursRoundTripsAndDropsThumbnails) {
    ZipWriter writer;
    zip_add_entry(writer, "mimetype", std::string_view("application/vnd.oasis.opendocument.text"), false);
    zip_add_entry(writer, "content.xml", std::string_view(std::string(5000, 'c')), true);
    zip_add_entry(writer, "empty.xml", std::string_view(""), true);
    zip_add_entry(writer, "Pictures/", std::string_view(""), false);
    zip_add_entry(writer, "Thumbnails/thumbnail.png", std::string_view("png"), false);
    zip_add_entry(writer, "META-INF/other.xml", std::string_view("<x/>"), true);
    zip_add_entry(writer, "extra & more.xml", std::string_view("unlisted"), true);
    const std::string input_manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:"
        "xmlns:manifest:1.0\" manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\" manifest:size=\"1\">"
        "<manifest:encryption-data manifest:checksum=\"old\"/></manifest:file-entry>\n"
        " <manifest:file-entry manifest:full-path=\"empty.xml\" manifest:media-type=\"text/xml\"/>\n"
        " <manifest:file-entry manifest:full-path=\"Thumbnails/thumbnail.png\" manifest:media-type=\"image/png\"/>\n"
        "</manifest:manifest>";
    zip_add_entry(writer, "META-INF/manifest.xml", std::string_view(input_manifest), true);
    const CryptoBytes plain = *zip_finish(std::move(writer));

    const auto encrypted = encrypt_odf_package(plain, "pa55");
    ASSERT_TRUE(encrypted.ok()) << encrypted.message();
    const auto names = entry_names(*encrypted);
    EXPECT_EQ(names.front(), "mimetype");
    EXPECT_EQ(names.back(), "META-INF/manifest.xml");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Thumbnails/thumbnail.png"), 0);
    const std::string manifest = entry_text(*encrypted, "META-INF/manifest.xml");
    EXPECT_EQ(manifest.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=", 0), 0u);
    EXPECT_NE(manifest.find("manifest:version=\"1.2\""), std::string::npos);
    EXPECT_EQ(manifest.find("Thumbnails"), std::string::npos);
    EXPECT_EQ(manifest.find("\"old\""), std::string::npos);
    EXPECT_NE(manifest.find("<manifest:file-entry manifest:full-path=\"/\" manifest:media-type="
                            "\"application/vnd.oasis.opendocument.text\"/>"),
              std::string::npos);
    EXPECT_NE(manifest.find("manifest:full-path=\"empty.xml\" manifest:media-type=\"text/xml\" manifest:size=\"0\">"),
              std::string::npos);
    EXPECT_NE(manifest.find("manifest:full-path=\"extra &amp; more.xml\" manifest:media-type=\"\" manifest:size=\"8\">"),
              std::string::npos);
    // One size attribute per entry even when the input had one.
    const auto content_at = manifest.find("full-path=\"content.xml\"");
    const auto content_end = manifest.find('>', content_at);
    EXPECT_EQ(manifest.substr(content_at, content_end - content_at).find("size=\"1\""), std::string::npos);
    // One salt for the package, a fresh IV per entry.
    const auto salt_at = manifest.find("manifest:salt=\"");
    EXPECT_NE(manifest.find(manifest.substr(salt_at, 40), salt_at + 1), std::string::npos);
    const auto iv_at = manifest.find("manifest:initialisation-vector=\"");
    EXPECT_EQ(manifest.find(manifest.substr(iv_at, 56), iv_at + 1), std::string::npos);

    const auto back = decrypt_odf_package(*encrypted, "pa55");
    ASSERT_TRUE(back.ok()) << error_text(back);
    for (const std::string name : {"mimetype", "content.xml", "empty.xml", "META-INF/other.xml", "extra & more.xml"}) {
        const auto original = zip_read_entry(*zip_read_archive(plain), name);
        const auto restored = zip_read_entry(*zip_read_archive(*back), name);
        ASSERT_TRUE(restored.ok()) << name;
        EXPECT_EQ(*restored, *original) << name;
    }
    EXPECT_TRUE(is_wrong_password(decrypt_odf_package(*encrypted, "pass")));
    EXPECT_FALSE(encrypt_odf_package(CryptoBytes{'n', 'o'}, "x").ok());  // never unencrypted output
}

TEST(OdfCrypto, OpensTheFixtureWeEncrypted) {
    const auto plain = decrypt_odf_package(read_fixture("ours_encrypted.ods"), "Secret123");
    ASSERT_TRUE(plain.ok()) << error_text(plain);
    EXPECT_NE(entry_text(*plain, "content.xml").find("Zorvalen"), std::string::npos);
}

TEST(OdfCrypto, StripEncryptionData) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"<a><e x=\"1\"><m:encryption-data a=\"b\"/></e></a>", "<a><e x=\"1\"></e></a>"},
        {"<e><m:encryption-data a=\"b\"><m:algorithm/></m:encryption-data></e>", "<e></e>"},
        {"<e note=\"x encryption-data\"/>", "<e note=\"x encryption-data\"/>"},
        {"<a><m:encryption-data", "<a>"},
        {"no markup encryption-data here", "no markup encryption-data here"},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_encryption_data(c.input), c.expected) << c.input;
}

// A record and stored bytes for one AES-CBC entry under a PBKDF2 key.
struct CbcEntry {
    OdfEncryptionData record;
    CryptoBytes stored;
};

CbcEntry cbc_entry(const std::string& password, const CryptoBytes& content, const CryptoBytes& salt,
                   std::uint32_t iterations = 10) {
    CbcEntry entry;
    entry.record.full_path = "content.xml";
    entry.record.algorithm_name = "http://www.w3.org/2001/04/xmlenc#aes256-cbc";
    entry.record.start_key_generation_name = "http://www.w3.org/2000/09/xmldsig#sha256";
    entry.record.key_derivation_name = "PBKDF2";
    entry.record.iteration_count = iterations;
    entry.record.key_size = 32;
    entry.record.salt = salt;
    entry.record.initialisation_vector = CryptoBytes(16, 0x24);
    CryptoBytes compressed = deflate_raw(content);
    const std::size_t pad = 16 - compressed.size() % 16;
    compressed.insert(compressed.end(), pad, static_cast<std::uint8_t>(pad));
    const CryptoBytes start = hash_bytes(HashAlg::Sha256, as_bytes(password));
    const CryptoBytes key = *pbkdf2_hmac_sha1(start, salt, iterations, 32);
    entry.stored = *aes_cbc_encrypt(key, entry.record.initialisation_vector, compressed);
    return entry;
}

TEST(OdfCrypto, EntryKeyCacheAndCosts) {
    OdfDecryptContext context;
    context.password = "pw";
    const CryptoBytes content(300, 'z');
    const CbcEntry first = cbc_entry("pw", content, CryptoBytes(16, 1));
    const CbcEntry second = cbc_entry("pw", content, CryptoBytes(16, 1));
    const CbcEntry third = cbc_entry("pw", content, CryptoBytes(16, 2));
    for (const CbcEntry* entry : {&first, &second, &third}) {
        const auto plain = decrypt_odf_entry(context, entry->record, entry->stored);
        ASSERT_TRUE(plain.ok()) << error_text(plain);
        EXPECT_EQ(*plain, content);
    }
    EXPECT_EQ(context.derivations_run, 2u);
    EXPECT_EQ(context.cost_spent, 40u);  // 10 iterations of a 32-byte key: two SHA-1 blocks each

    struct Case {
        std::uint32_t iterations;
        std::uint64_t cost;
    };
    for (const Case& c : {Case{0, 1}, Case{5000000, 1000000}}) {
        OdfDecryptContext fresh;
        fresh.password = "pw";
        OdfEncryptionData record = first.record;
        record.iteration_count = c.iterations;
        record.key_size = 0;  // one-byte key
        EXPECT_EQ(error_text(decrypt_odf_entry(fresh, record, first.stored)), "unsupported encryption: AES key of 1 bytes");
        EXPECT_EQ(fresh.cost_spent, c.cost);
    }

    OdfDecryptContext spent;
    spent.password = "pw";
    spent.cost_spent = kOdfKeyDerivationCostLimit - 5;
    EXPECT_EQ(error_text(decrypt_odf_entry(spent, first.record, first.stored)),
              "unsupported encryption: key derivation too costly");

    std::atomic<bool> cancel{true};
    OdfDecryptContext cancelled;
    cancelled.password = "pw";
    cancelled.cancel = &cancel;
    OdfEncryptionData slow = first.record;
    slow.iteration_count = 1000000;
    const auto stopped = decrypt_odf_entry(cancelled, slow, first.stored);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().kind, DecryptErrorKind::Cancelled);
}

// A manifest of Blowfish entries without checksums (no wrong password ever shows),
// each as (entry name, salt byte, iterations, key size); the entries hold 64 bytes.
CryptoBytes blowfish_package(const std::vector<std::tuple<std::string, int, int, int>>& records) {
    ZipWriter writer;
    zip_add_entry(writer, "mimetype", std::string_view("application/vnd.oasis.opendocument.spreadsheet"), false);
    std::string manifest = "<manifest:manifest>";
    std::set<std::string> added;
    for (const auto& [name, salt, iterations, key_size] : records) {
        if (added.insert(name).second) zip_add_entry(writer, name, std::string_view(std::string(64, 'q')), false);
        manifest += "<manifest:file-entry manifest:full-path=\"" + name +
                    "\"><manifest:encryption-data><manifest:algorithm manifest:algorithm-name=\"Blowfish CFB\""
                    " manifest:initialisation-vector=\"AAAAAAAAAAA=\"/><manifest:key-derivation"
                    " manifest:key-derivation-name=\"PBKDF2\" manifest:iteration-count=\"" +
                    std::to_string(iterations) + "\" manifest:key-size=\"" + std::to_string(key_size) +
                    "\" manifest:salt=\"" + base64_encode(CryptoBytes(16, static_cast<std::uint8_t>(salt))) +
                    "\"/></manifest:encryption-data></manifest:file-entry>";
    }
    manifest += "</manifest:manifest>";
    zip_add_entry(writer, "META-INF/manifest.xml", std::string_view(manifest), true);
    return *zip_finish(std::move(writer));
}

TEST(OdfCrypto, PackageKeyDerivationWorkIsCappedBeforeAnyRuns) {
    // 40 entries of 1,000,000 iterations of a 64-byte key (four SHA-1 blocks each): minutes
    // of PBKDF2 that no password stops. The whole plan is refused before one derivation.
    std::vector<std::tuple<std::string, int, int, int>> costly;
    for (int i = 0; i < 40; ++i) costly.emplace_back("e" + std::to_string(i), i, 1000000, 64);
    OdfDecryptStats stats;
    EXPECT_EQ(error_text(decrypt_odf_package(blowfish_package(costly), "any", nullptr, &stats)),
              "unsupported encryption: key derivation too costly");
    EXPECT_EQ(stats.derivations_run, 0u);
    EXPECT_EQ(stats.cost_planned, 40u * 4000000u);

    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, int, int, int>> records;
        std::uint64_t derivations;
        std::uint64_t cost;
    };
    const std::vector<Case> cases = {
        {"duplicate records of one entry derive once",
         {{"a", 1, 1000, 16}, {"a", 2, 1000, 16}, {"a", 3, 1000, 16}, {"a", 4, 1000, 16}}, 1, 1000},
        {"entries sharing salt and parameters derive once", {{"a", 1, 1000, 16}, {"b", 1, 1000, 16}}, 1, 1000},
        {"another key size is another key", {{"a", 1, 1000, 16}, {"b", 1, 1000, 40}}, 2, 3000},
        {"another salt is another key", {{"a", 1, 1000, 16}, {"b", 2, 1000, 16}}, 2, 2000},
    };
    for (const Case& c : cases) {
        OdfDecryptStats counted;
        const auto plain = decrypt_odf_package(blowfish_package(c.records), "any", nullptr, &counted);
        EXPECT_TRUE(plain.ok()) << c.what << ": " << error_text(plain);
        EXPECT_EQ(counted.derivations_run, c.derivations) << c.what;
        EXPECT_EQ(counted.cost_planned, c.cost) << c.what;
    }
}

TEST(OdfCrypto, KeysOfOneSaltAndAnotherLengthAreNotShared) {
    OdfDecryptContext context;
    context.password = "pw";
    const CbcEntry entry = cbc_entry("pw", CryptoBytes(50, 'k'), CryptoBytes(16, 9));
    OdfEncryptionData shorter = entry.record;
    shorter.key_size = 16;
    ASSERT_TRUE(derive_odf_key(context, shorter).ok());
    const auto plain = decrypt_odf_entry(context, entry.record, entry.stored);
    ASSERT_TRUE(plain.ok()) << error_text(plain);
    EXPECT_EQ(*plain, CryptoBytes(50, 'k'));
    EXPECT_EQ(context.derivations_run, 2u);
}

TEST(OdfCrypto, KeyDerivationNamesAndArgon2Limits) {
    OdfEncryptionData record;
    record.salt = CryptoBytes(16, 3);
    record.key_derivation_name = "urn:org:documentfoundation:names:experimental:office:manifest:argon2id";
    struct Case {
        std::uint32_t memory, iterations, lanes, key_size;
        std::size_t salt;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {1048576, 5, 1, 32, 16, "Argon2 with 1048576 KiB and 5 iterations"},
        {2000000, 1, 1, 32, 16, "Argon2 with 2000000 KiB and 1 iterations"},
        {7, 1, 1, 32, 16, "memory cost is too small"},
        {64, 1, 9, 32, 16, "memory cost is too small"},
        {64, 0, 1, 32, 16, "time cost is too small"},
        {64, 1, 0, 32, 16, "not enough threads"},
        {64, 1, 1, 3, 16, "output is too short"},
        {64, 1, 1, 32, 7, "salt is too short"},
        {64, 2, 2, 32, 16, ""},
    };
    for (const Case& c : cases) {
        OdfDecryptContext context;
        context.password = "pw";
        record.argon2_memory = c.memory;
        record.argon2_iterations = c.iterations;
        record.argon2_lanes = c.lanes;
        record.key_size = c.key_size;
        record.salt = CryptoBytes(c.salt, 3);
        const auto key = derive_odf_key(context, record);
        if (c.expected.empty()) {
            ASSERT_TRUE(key.ok()) << error_text(key);
            EXPECT_EQ(key->size(), 32u);
        } else {
            EXPECT_EQ(error_text(key), "unsupported encryption: " + c.expected);
        }
    }
    OdfDecryptContext context;
    record.key_derivation_name = "scrypt";
    EXPECT_EQ(error_text(derive_odf_key(context, record)), "unsupported encryption: key derivation scrypt");
    record.key_derivation_name = "";
    EXPECT_EQ(error_text(derive_odf_key(context, record)), "unsupported encryption: key derivation ");
}

TEST(OdfCrypto, CipherModesAndChecks) {
    OdfDecryptContext context;
    context.password = "pw";
    const CryptoBytes content(100, 'q');
    CbcEntry entry = cbc_entry("pw", content, CryptoBytes(16, 5));

    // Start-key names compare without case; anything without sha256 means SHA-1.
    OdfEncryptionData sha1_named = entry.record;
    sha1_named.start_key_generation_name = "SHA1";
    EXPECT_TRUE(is_wrong_password(decrypt_odf_entry(context, sha1_named, entry.stored)));
    OdfEncryptionData upper = entry.record;
    upper.start_key_generation_name = "HTTP://WWW.W3.ORG/2000/09/XMLDSIG#SHA256";
    EXPECT_TRUE(decrypt_odf_entry(context, upper, entry.stored).ok());

    // A checksum decides when the padding is not valid; a wrong one is a wrong password.
    OdfEncryptionData with_checksum = entry.record;
    with_checksum.checksum_type = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k";
    const CryptoBytes compressed = deflate_raw(content);
    with_checksum.checksum = hash_bytes(HashAlg::Sha256, compressed);
    EXPECT_EQ(*decrypt_odf_entry(context, with_checksum, entry.stored), content);
    with_checksum.checksum[0] ^= 1;
    EXPECT_TRUE(is_wrong_password(decrypt_odf_entry(context, with_checksum, entry.stored)));
    EXPECT_TRUE(is_wrong_password(decrypt_odf_entry(context, entry.record, CryptoBytes(15, 0))));

    OdfEncryptionData unknown = entry.record;
    unknown.algorithm_name = "rot13";
    EXPECT_EQ(error_text(decrypt_odf_entry(context, unknown, entry.stored)), "unsupported encryption: cipher rot13");
    OdfEncryptionData short_iv = entry.record;
    short_iv.initialisation_vector.resize(8);
    EXPECT_EQ(error_text(decrypt_odf_entry(context, short_iv, entry.stored)),
              "unsupported encryption: IV of less than 16 bytes");

    // AES-GCM: nonce, ciphertext, tag; 28 bytes is an empty entry.
    OdfEncryptionData gcm = entry.record;
    gcm.algorithm_name = "http://www.w3.org/2009/xmlenc11#aes256-gcm";
    const CryptoBytes key = *derive_odf_key(context, gcm);
    const CryptoBytes nonce(12, 7);
    CryptoBytes tag(16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    EVP_EncryptFinal_ex(ctx, tag.data(), &n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    CryptoBytes stored = nonce;
    stored.insert(stored.end(), tag.begin(), tag.end());
    const auto empty = decrypt_odf_entry(context, gcm, stored);
    ASSERT_TRUE(empty.ok()) << error_text(empty);
    EXPECT_TRUE(empty->empty());
    stored.back() ^= 1;
    EXPECT_TRUE(is_wrong_password(decrypt_odf_entry(context, gcm, stored)));
    EXPECT_EQ(error_text(decrypt_odf_entry(context, gcm, CryptoBytes(27, 0))), "unsupported encryption: short encrypted part");

    // Blowfish CFB-64 agrees with OpenSSL's own; without a checksum garbage comes back as it is.
    OdfEncryptionData blowfish = entry.record;
    blowfish.algorithm_name = "Blowfish CFB";
    blowfish.key_size = 16;
    blowfish.initialisation_vector = CryptoBytes(8, 9);
    const CryptoBytes bf_key = *derive_odf_key(context, blowfish);
    const std::string text = "not deflate data at all, 33 bytes";
    CryptoBytes bf_stored(text.size());
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(bf_key.size()), bf_key.data());
    CryptoBytes iv = blowfish.initialisation_vector;
    int num = 0;
    BF_cfb64_encrypt(reinterpret_cast<const unsigned char*>(text.data()), bf_stored.data(), static_cast<long>(text.size()),
                     &schedule, iv.data(), &num, BF_ENCRYPT);
    const auto bf_plain = decrypt_odf_entry(context, blowfish, bf_stored);
    ASSERT_TRUE(bf_plain.ok()) << error_text(bf_plain);
    EXPECT_EQ(std::string(bf_plain->begin(), bf_plain->end()), text);
    blowfish.key_size = 3;  // the cached key ignores key_size: a fresh context derives again
    OdfDecryptContext fresh;
    fresh.password = "pw";
    EXPECT_EQ(error_text(decrypt_odf_entry(fresh, blowfish, bf_stored)), "unsupported encryption: Blowfish key");
    blowfish.key_size = 16;
    blowfish.initialisation_vector.resize(7);
    EXPECT_EQ(error_text(decrypt_odf_entry(context, blowfish, bf_stored)), "unsupported encryption: Blowfish IV");
}

TEST(OdfCrypto, InflateBudget) {
    OdfDecryptContext context;
    context.password = "pw";
    const CbcEntry entry = cbc_entry("pw", CryptoBytes(10000, 'a'), CryptoBytes(16, 6));
    context.inflate_budget = 15000;
    EXPECT_TRUE(decrypt_odf_entry(context, entry.record, entry.stored).ok());
    EXPECT_EQ(context.inflate_budget, 5000u);
    EXPECT_EQ(error_text(decrypt_odf_entry(context, entry.record, entry.stored)),
              "unsupported encryption: the document is too large");
}

TEST(OdfCrypto, ManifestNumbersAndBase64) {
    // A package whose manifest lists one entry with odd numbers and a broken salt.
    auto package_with = [](const std::string& key_derivation) {
        ZipWriter writer;
        zip_add_entry(writer, "mimetype", std::string_view("application/vnd.oasis.opendocument.text"), false);
        zip_add_entry(writer, "content.xml", std::string_view("xxxxxxxxxxxxxxxx"), false);
        const std::string manifest =
            "<manifest:manifest><manifest:file-entry manifest:full-path=\"content.xml\">"
            "<manifest:encryption-data><manifest:algorithm manifest:algorithm-name=\"x-cbc\""
            " manifest:initialisation-vector=\"AAAAAAAAAAAAAAAAAAAAAA==\"/>" +
            key_derivation + "</manifest:encryption-data></manifest:file-entry></manifest:manifest>";
        zip_add_entry(writer, "META-INF/manifest.xml", std::string_view(manifest), true);
        return *zip_finish(std::move(writer));
    };
    EXPECT_EQ(error_text(decrypt_odf_package(
                  package_with("<manifest:key-derivation manifest:key-derivation-name=\"PBKDF2\" manifest:salt=\"ab!c\"/>"), "pw")),
              "unsupported encryption: bad base64");
    // key-size " +8 " reads as 8 (not an AES key length), "-1" as the default 16 (a valid one).
    EXPECT_EQ(error_text(decrypt_odf_package(
                  package_with("<manifest:key-derivation manifest:key-derivation-name=\"PBKDF2\" manifest:key-size=\" +8 \""
                               " manifest:iteration-count=\"1\" manifest:salt=\"AAAA\"/>"), "pw")),
              "unsupported encryption: AES key of 8 bytes");
    EXPECT_EQ(error_text(decrypt_odf_package(
                  package_with("<manifest:key-derivation manifest:key-derivation-name=\"PBKDF2\" manifest:key-size=\"-1\""
                               " manifest:iteration-count=\"1\" manifest:salt=\"AAAA\"/>"), "pw")),
              "the password is not correct");
}

}  // namespace
}  // namespace zorv::io
