// Checking a typed password against stored protection verifiers. Hash and
// salt texts are compared as text: a stored hash that is not canonical Base64
// never matches, and an unreadable salt makes the verifier uncheckable.
#include "sheet/protection/protection_hash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>

#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {

namespace {

constexpr std::string_view kSha256SignatureUri = "http://www.w3.org/2000/09/xmldsig#sha256";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Digest of the pieces, one after the other, into `out` (sized by the caller).
void digest_into(EVP_MD_CTX* context, const EVP_MD* md, std::initializer_list<std::string_view> pieces,
                 uint8_t* out) {
    EVP_DigestInit_ex(context, md, nullptr);
    for (std::string_view piece : pieces) EVP_DigestUpdate(context, piece.data(), piece.size());
    EVP_DigestFinal_ex(context, out, nullptr);
}

std::string_view as_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

std::string utf16le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (size_t pos = 0; pos < utf8.size();) {
        size_t len = 1;
        const char32_t c = utf8_decode_at(utf8, pos, len);
        pos += len;
        if (c > 0xFFFF) {
            const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(static_cast<uint32_t>(c));
        }
    }
    return out;
}

// Base64 read leniently: blanks and "=" are skipped anywhere, leftover bits
// dropped; nothing when another character is outside the alphabet.
std::optional<std::vector<uint8_t>> base64_decode_lenient(std::string_view text) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (const char ch : text) {
        if (ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r' || ch == ' ' || ch == '=') continue;
        uint32_t six;
        if (ch >= 'A' && ch <= 'Z') six = static_cast<uint32_t>(ch - 'A');
        else if (ch >= 'a' && ch <= 'z') six = static_cast<uint32_t>(ch - 'a') + 26;
        else if (ch >= '0' && ch <= '9') six = static_cast<uint32_t>(ch - '0') + 52;
        else if (ch == '+') six = 62;
        else if (ch == '/') six = 63;
        else return std::nullopt;
        bits = (bits << 6) | six;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    return out;
}

uint16_t rotate15(uint16_t x) { return static_cast<uint16_t>(((x >> 14) & 1) | ((x << 1) & 0x7FFF)); }

VerifyResult verdict(bool equal) { return equal ? VerifyResult::Match : VerifyResult::Mismatch; }

}  // namespace

uint16_t legacy_password_hash(std::string_view password) {
    uint8_t bytes[15];
    size_t n = 0;
    for (size_t pos = 0; pos < password.size() && n < 15;) {
        size_t len = 1;
        bytes[n++] = static_cast<uint8_t>(utf8_decode_at(password, pos, len) & 0xFF);
        pos += len;
    }
    uint16_t h = 0;
    for (size_t i = n; i-- > 0;) h = rotate15(h) ^ bytes[i];
    return static_cast<uint16_t>(rotate15(h) ^ n ^ 0xCE4B);
}

std::vector<uint8_t> spin_hash(const std::vector<uint8_t>& salt, std::string_view password, uint32_t spins) {
    const DigestContext context(EVP_MD_CTX_new());
    const EVP_MD* md = EVP_sha512();
    uint8_t h[68];  // the hash, then room for the round number
    const std::string text = utf16le(password);
    digest_into(context.get(), md, {as_text(salt.data(), salt.size()), text}, h);
    for (uint32_t i = 0; i < spins; ++i) {
        for (int b = 0; b < 4; ++b) h[64 + b] = static_cast<uint8_t>(i >> (8 * b));
        digest_into(context.get(), md, {as_text(h, sizeof h)}, h);
    }
    return {h, h + 64};
}

std::string base64_text(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[i + 2]} : 0);
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return out;
}

VerifyResult protection_password_verify(const ProtectionHash& hash, std::string_view password) {
    if (const auto* legacy = std::get_if<LegacyHash>(&hash)) {
        return verdict(legacy_password_hash(password) == legacy->value);
    }
    if (const auto* salted = std::get_if<SaltedHash>(&hash)) {
        if (!ascii_eq_nocase(salted->algorithm_name, "SHA-512")) return VerifyResult::Unverifiable;
        const std::optional<std::vector<uint8_t>> salt = base64_decode_lenient(salted->salt_value);
        if (!salt) return VerifyResult::Unverifiable;
        const uint32_t spins = std::min(salted->spin_count, kMaxVerifySpins);
        return verdict(base64_text(spin_hash(*salt, password, spins)) == salted->hash_value);
    }
    const auto& digest = std::get<DigestHash>(hash);
    if (digest.algorithm_uri != kSha256SignatureUri) return VerifyResult::Unverifiable;
    const DigestContext context(EVP_MD_CTX_new());
    std::vector<uint8_t> sum(32);
    digest_into(context.get(), EVP_sha256(), {password}, sum.data());
    return verdict(base64_text(sum) == digest.digest);
}

bool protection_password_matches(const ProtectionHashes& hashes, std::string_view password) {
    if (hashes.empty()) return true;
    for (const ProtectionHash& hash : hashes) {
        if (protection_password_verify(hash, password) == VerifyResult::Match) return true;
    }
    return false;
}

}  // namespace zorv::sheet
