// Password verifiers: the legacy 16-bit hash, the salted SHA-512 spin hash and
// the SHA-256 digest, against values made independently (openpyxl's legacy
// hash, Python's hashlib for the salted hashes and digests).
#include "sheet/protection/protection_hash.h"

#include <gtest/gtest.h>

namespace zorv::sheet {
namespace {

constexpr const char* kSaltZeroToFifteen = "AAECAwQFBgcICQoLDA0ODw==";  // bytes 0..15
constexpr const char* kSha256Uri = "http://www.w3.org/2000/09/xmldsig#sha256";

TEST(ProtectionHash, LegacyHashOfKnownPasswords) {
    struct Case {
        const char* password;
        uint16_t hash;
    };
    const Case cases[] = {
        {"", 0xCE4B}, {"password", 0x83AF}, {"abc", 0xCC1A}, {"secret", 0xDAA7},
    };
    for (const Case& c : cases) EXPECT_EQ(legacy_password_hash(c.password), c.hash) << c.password;
    // Only the first 15 characters count, each by the low 8 bits of its code point.
    EXPECT_EQ(legacy_password_hash("0123456789abcdeX"), legacy_password_hash("0123456789abcde"));
    EXPECT_NE(legacy_password_hash("0123456789abcd"), legacy_password_hash("0123456789abcde"));
    EXPECT_EQ(legacy_password_hash("\xC5\x81"), legacy_password_hash("A"));      // U+0141
    EXPECT_EQ(legacy_password_hash("\xC3\xA9"), legacy_password_hash("\xC7\xA9"));  // U+00E9, U+01E9
}

TEST(ProtectionHash, VerifiesEachKind) {
    struct Case {
        ProtectionHash hash;
        const char* password;
        VerifyResult expected;
    };
    const std::string zorvalen_100000 =
        "Qq0eNmJF3Zym1tdCXPFodPfxF1M2xvY7FqkH0M2ElmaKeFjgKRutrurTvOOHJs2/QMVP29BgpUTek19IvNJmnA==";
    const std::string zorvalen_0 =
        "zl77XNBppsl6CIcWTTiCFsENAuoK7SsM5J4ipvu6/nEwknFthmxCacDV00AsBSfth0p7d7cXiX4cd+5GS4k60A==";
    const std::string astral_3 =
        "dkf3bgRR6ngFo024Kj5NZHEeYxqfm5EwIUo3NDuVcRf9qzNRrp2QAkKpNAia1xgWibImF2VFTQwZxK4Z/fZYGw==";
    const Case cases[] = {
        {LegacyHash{0x83AF}, "password", VerifyResult::Match},
        {LegacyHash{0x83AF}, "Password", VerifyResult::Mismatch},
        {LegacyHash{0xCE4B}, "", VerifyResult::Match},
        {SaltedHash{"SHA-512", zorvalen_100000, kSaltZeroToFifteen, 100000}, "Zorvalen", VerifyResult::Match},
        {SaltedHash{"SHA-512", zorvalen_100000, kSaltZeroToFifteen, 100000}, "zorvalen", VerifyResult::Mismatch},
        {SaltedHash{"sha-512", zorvalen_0, kSaltZeroToFifteen, 0}, "Zorvalen", VerifyResult::Match},
        {SaltedHash{"Sha-512", zorvalen_0, "AAECAwQF\r\nBgcICQoL DA0ODw", 0}, "Zorvalen", VerifyResult::Match},
        {SaltedHash{"SHA-512", astral_3, kSaltZeroToFifteen, 3}, "pass\xF0\x9F\x98\x80", VerifyResult::Match},
        {SaltedHash{"SHA-512", zorvalen_0, "AAECAwQF-gcICQoLDA0ODw==", 0}, "Zorvalen", VerifyResult::Unverifiable},
        {SaltedHash{"SHA512", zorvalen_0, kSaltZeroToFifteen, 0}, "Zorvalen", VerifyResult::Unverifiable},
        {SaltedHash{"SHA-256", zorvalen_0, kSaltZeroToFifteen, 0}, "Zorvalen", VerifyResult::Unverifiable},
        // The stored hash is compared as text: a line break inside it never matches.
        {SaltedHash{"SHA-512", zorvalen_0.substr(0, 40) + "\n" + zorvalen_0.substr(40), kSaltZeroToFifteen, 0},
         "Zorvalen", VerifyResult::Mismatch},
        {DigestHash{kSha256Uri, "XohImNooBHFR0OVvjcYpJ3NgPQ1qq73WKhHvch0VQtg="}, "password", VerifyResult::Match},
        {DigestHash{kSha256Uri, "XohImNooBHFR0OVvjcYpJ3NgPQ1qq73WKhHvch0VQtg="}, "passwort", VerifyResult::Mismatch},
        {DigestHash{"http://www.w3.org/2001/04/xmlenc#sha256", "XohImNooBHFR0OVvjcYpJ3NgPQ1qq73WKhHvch0VQtg="},
         "password", VerifyResult::Unverifiable},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(protection_password_verify(cases[i].hash, cases[i].password), cases[i].expected) << "case " << i;
    }
}

TEST(ProtectionHash, ListAcceptsOnlyOnCheckableMatch) {
    const ProtectionHash unknown = SaltedHash{"RIPEMD-128", "x", "AAAA", 1};
    const ProtectionHash legacy = LegacyHash{0x83AF};
    EXPECT_TRUE(protection_password_matches({}, "anything"));
    EXPECT_FALSE(protection_password_matches({unknown, legacy}, "wrong"));
    EXPECT_TRUE(protection_password_matches({unknown, legacy}, "password"));
    EXPECT_FALSE(protection_password_matches({unknown}, "password"));
}

TEST(ProtectionHash, Base64TextPadsTheLastGroup) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {{{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
                          {{0xFB, 0xFF}, "+/8="}};
    for (const Case& c : cases) EXPECT_EQ(base64_text(c.bytes), c.text);
}

}  // namespace
}  // namespace zorv::sheet
