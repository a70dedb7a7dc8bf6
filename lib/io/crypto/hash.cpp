// Digests and derivations over OpenSSL EVP. The long loops (PBKDF2) reuse one
// prepared HMAC state per iteration and look at the cancel flag every few thousand
// rounds, so a hostile iteration count can be abandoned by the caller.
#include "io/crypto/hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <cstdlib>
#include <new>

#include "io/text/utf8.h"

namespace zorv::io {
namespace {

const EVP_MD* md_of(HashAlg alg) {
    switch (alg) {
    case HashAlg::Sha1: return EVP_sha1();
    case HashAlg::Sha256: return EVP_sha256();
    case HashAlg::Sha384: return EVP_sha384();
    case HashAlg::Sha512: return EVP_sha512();
    case HashAlg::Md5: return EVP_md5();
    }
    return EVP_sha1();
}

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

MdCtx new_ctx() {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx) throw std::bad_alloc();
    return ctx;
}

// HMAC as two prepared digest states (key XOR ipad, key XOR opad absorbed), copied
// per message so an iterated HMAC does no key setup per round.
struct PreparedHmac {
    const EVP_MD* md;
    MdCtx inner;
    MdCtx outer;
    MdCtx work;

    PreparedHmac(HashAlg alg, ByteView key) : md(md_of(alg)), inner(new_ctx()), outer(new_ctx()), work(new_ctx()) {
        const std::size_t block = static_cast<std::size_t>(EVP_MD_get_block_size(md));
        CryptoBytes k(block, 0);
        if (key.size() > block) {
            CryptoBytes digest = hash_bytes(alg, key);
            std::memcpy(k.data(), digest.data(), digest.size());
        } else if (!key.empty()) {
            std::memcpy(k.data(), key.data(), key.size());
        }
        CryptoBytes ipad(block), opad(block);
        for (std::size_t i = 0; i < block; ++i) {
            ipad[i] = k[i] ^ 0x36;
            opad[i] = k[i] ^ 0x5c;
        }
        EVP_DigestInit_ex(inner.get(), md, nullptr);
        EVP_DigestUpdate(inner.get(), ipad.data(), block);
        EVP_DigestInit_ex(outer.get(), md, nullptr);
        EVP_DigestUpdate(outer.get(), opad.data(), block);
        wipe(k);
        wipe(ipad);
        wipe(opad);
    }

    // out receives the MAC (digest length) of the concatenated pieces.
    void mac(std::initializer_list<ByteView> parts, std::uint8_t* out) {
        unsigned len = 0;
        std::uint8_t inner_digest[EVP_MAX_MD_SIZE];
        EVP_MD_CTX_copy_ex(work.get(), inner.get());
        for (ByteView part : parts)
            if (!part.empty()) EVP_DigestUpdate(work.get(), part.data(), part.size());
        EVP_DigestFinal_ex(work.get(), inner_digest, &len);
        EVP_MD_CTX_copy_ex(work.get(), outer.get());
        EVP_DigestUpdate(work.get(), inner_digest, len);
        EVP_DigestFinal_ex(work.get(), out, &len);
        OPENSSL_cleanse(inner_digest, sizeof inner_digest);
    }
};

}  // namespace

std::size_t hash_length(HashAlg alg) { return static_cast<std::size_t>(EVP_MD_get_size(md_of(alg))); }

CryptoBytes hash_parts(HashAlg alg, std::initializer_list<ByteView> parts) {
    MdCtx ctx = new_ctx();
    EVP_DigestInit_ex(ctx.get(), md_of(alg), nullptr);
    for (ByteView part : parts)
        if (!part.empty()) EVP_DigestUpdate(ctx.get(), part.data(), part.size());
    CryptoBytes out(EVP_MAX_MD_SIZE);
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx.get(), out.data(), &len);
    out.resize(len);
    return out;
}

std::optional<CryptoBytes> hash_spin(HashAlg alg, CryptoBytes start, std::uint32_t count, CancelFlag cancel) {
    const EVP_MD* md = md_of(alg);
    MdCtx ctx = new_ctx();
    CryptoBytes h = std::move(start);
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned written = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if ((i & 0x3FFF) == 0 && is_cancelled(cancel)) {
            wipe(h);
            return std::nullopt;
        }
        const std::uint8_t index[4] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                       static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 24)};
        EVP_DigestInit_ex(ctx.get(), md, nullptr);
        EVP_DigestUpdate(ctx.get(), index, 4);
        EVP_DigestUpdate(ctx.get(), h.data(), h.size());
        EVP_DigestFinal_ex(ctx.get(), digest, &written);
        h.assign(digest, digest + written);  // same length every round: no reallocation
    }
    OPENSSL_cleanse(digest, sizeof digest);
    return h;
}

CryptoBytes hmac(HashAlg alg, ByteView key, ByteView data) {
    PreparedHmac prepared(alg, key);
    CryptoBytes out(hash_length(alg));
    prepared.mac({data}, out.data());
    return out;
}

std::optional<CryptoBytes> pbkdf2_hmac_sha1(ByteView password, ByteView salt, std::uint32_t iterations,
                                            std::size_t length, CancelFlag cancel) {
    constexpr std::size_t kDigest = 20;
    PreparedHmac prepared(HashAlg::Sha1, password);
    CryptoBytes out;
    out.reserve(length + kDigest);
    for (std::uint32_t block = 1; out.size() < length; ++block) {
        const std::uint8_t index[4] = {static_cast<std::uint8_t>(block >> 24), static_cast<std::uint8_t>(block >> 16),
                                       static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
        std::uint8_t u[kDigest];
        std::uint8_t t[kDigest];
        prepared.mac({salt, ByteView(index, 4)}, u);
        std::memcpy(t, u, kDigest);
        for (std::uint32_t round = 1; round < iterations; ++round) {
            if ((round & 0xFFF) == 0 && is_cancelled(cancel)) {
                OPENSSL_cleanse(t, kDigest);
                wipe(out);
                return std::nullopt;
            }
            prepared.mac({ByteView(u, kDigest)}, u);
            for (std::size_t i = 0; i < kDigest; ++i) t[i] ^= u[i];
        }
        out.insert(out.end(), t, t + kDigest);
        OPENSSL_cleanse(t, kDigest);
        OPENSSL_cleanse(u, kDigest);
    }
    if (is_cancelled(cancel)) {
        wipe(out);
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

CryptoBytes random_bytes(std::size_t count) {
    CryptoBytes out(count);
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        std::abort();  // a system without a working random source cannot save secrets safely
    return out;
}

bool bytes_equal_secure(ByteView a, ByteView b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

CryptoBytes utf16le_bytes(std::string_view utf8) {
    const std::u16string units = utf8_to_utf16(utf8);
    CryptoBytes out;
    out.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

void wipe(CryptoBytes& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

}  // namespace zorv::io
