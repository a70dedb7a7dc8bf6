// One encrypted ODF entry to plain bytes: key derivation (cached per salt and
// parameters, and charged against a per-package cost budget), cipher, checksum,
// inflation against a per-package output budget. Wrong passwords show as a failed
// GCM tag, checksum or CBC padding; everything else is a Message.
#define OPENSSL_SUPPRESS_DEPRECATED  // Blowfish has no EVP cipher outside the legacy provider
#include "io/odf_crypto/odf_entry_decrypt.h"

#include <argon2.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "io/crypto/aes.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

DecryptResult<CryptoBytes> run_argon2id(OdfDecryptContext& context, const OdfEncryptionData& record,
                                        const CryptoBytes& start_key, std::size_t length) {
    const std::uint64_t m = record.argon2_memory, t = record.argon2_iterations, p = record.argon2_lanes;
    if (m > 1048576 || m * t > 4194304)
        return decrypt_message("Argon2 with " + std::to_string(m) + " KiB and " + std::to_string(t) + " iterations");
    if (m < 8 || m < 8 * p) return decrypt_message("memory cost is too small");
    if (t == 0) return decrypt_message("time cost is too small");
    if (p == 0) return decrypt_message("not enough threads");
    if (p > 16777215) return decrypt_message("too many threads");
    if (length < 4) return decrypt_message("output is too short");
    if (record.salt.size() < 8) return decrypt_message("salt is too short");
    if (is_cancelled(context.cancel)) return decrypt_cancelled();
    CryptoBytes out(length);
    argon2_context ctx{};
    ctx.out = out.data();
    ctx.outlen = static_cast<std::uint32_t>(length);
    ctx.pwd = const_cast<std::uint8_t*>(start_key.data());
    ctx.pwdlen = static_cast<std::uint32_t>(start_key.size());
    ctx.salt = const_cast<std::uint8_t*>(record.salt.data());
    ctx.saltlen = static_cast<std::uint32_t>(record.salt.size());
    ctx.t_cost = static_cast<std::uint32_t>(t);
    ctx.m_cost = static_cast<std::uint32_t>(m);
    ctx.lanes = static_cast<std::uint32_t>(p);
    ctx.threads = static_cast<std::uint32_t>(std::min<std::uint64_t>(p, 4));  // lanes need not each get a thread
    ctx.version = ARGON2_VERSION_13;
    const int status = argon2_ctx(&ctx, Argon2_id);
    if (status != ARGON2_OK) return decrypt_message(argon2_error_message(status));
    return out;
}

DecryptResult<CryptoBytes> aes_gcm_decrypt(ByteView key, ByteView stored) {
    if (stored.size() < 28) return decrypt_message("short encrypted part");
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_gcm()
                             : key.size() == 24 ? EVP_aes_192_gcm()
                             : key.size() == 32 ? EVP_aes_256_gcm()
                                                : nullptr;
    if (cipher == nullptr) return decrypt_message("AES key of " + std::to_string(key.size()) + " bytes");
    const ByteView nonce = stored.first(12);
    const ByteView body = stored.subspan(12, stored.size() - 28);
    const ByteView tag = stored.last(16);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    CryptoBytes out(body.size() + 16);
    int written = 0, final_written = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &written, body.data(), static_cast<int>(body.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, const_cast<std::uint8_t*>(tag.data())) != 1)
        return decrypt_message("AES-GCM failed");
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &final_written) != 1) {
        wipe(out);
        return wrong_password();
    }
    out.resize(static_cast<std::size_t>(written + final_written));
    return out;
}

DecryptResult<CryptoBytes> blowfish_cfb_decrypt(ByteView key, ByteView iv, ByteView stored) {
    if (key.size() < 4 || key.size() > 56) return decrypt_message("Blowfish key");
    if (iv.size() < 8) return decrypt_message("Blowfish IV");
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
    std::uint8_t reg[8];
    std::copy_n(iv.begin(), 8, reg);
    CryptoBytes out(stored.size());
    for (std::size_t offset = 0; offset < stored.size(); offset += 8) {
        std::uint8_t stream[8];
        BF_ecb_encrypt(reg, stream, &schedule, BF_ENCRYPT);
        const std::size_t n = std::min<std::size_t>(8, stored.size() - offset);
        for (std::size_t i = 0; i < n; ++i) out[offset + i] = stored[offset + i] ^ stream[i];
        if (n == 8) std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(offset), 8, reg);
    }
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return out;
}

// Raw inflate limited to budget bytes: nothing when the data is not deflate data.
DecryptResult<std::optional<CryptoBytes>> inflate_limited(ByteView data, std::uint64_t budget) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return decrypt_message("inflate failed");
    CryptoBytes out;
    std::uint8_t chunk[65536];
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof chunk - stream.avail_out;
        if (out.size() + produced > budget) {
            inflateEnd(&stream);
            return decrypt_message("the document is too large");
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ended before the final block
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::optional<CryptoBytes>();
    return std::optional<CryptoBytes>(std::move(out));
}

}  // namespace

// Only what changes the key goes in: fields the chosen derivation ignores are zeroed,
// and names are reduced to the choice they make.
OdfKeyCacheKey odf_key_cache_key(const OdfEncryptionData& record) {
    OdfKeyCacheKey key;
    key.salt = record.salt;
    key.key_length = std::clamp<std::uint32_t>(record.key_size, 1, 64);
    key.key_derivation_name = sheet::ascii_lowered(record.key_derivation_name);
    if (key.key_derivation_name == "pbkdf2") {
        key.iteration_count = std::clamp<std::uint32_t>(record.iteration_count, 1, 1000000);
    } else {
        key.argon2_iterations = record.argon2_iterations;
        key.argon2_memory = record.argon2_memory;
        key.argon2_lanes = record.argon2_lanes;
    }
    key.start_key_generation_name =
        sheet::ascii_lowered(record.start_key_generation_name).find("sha256") != std::string::npos ? "sha256" : "sha1";
    return key;
}

std::uint64_t odf_key_derivation_cost(const OdfEncryptionData& record) {
    constexpr std::uint64_t kSha1Length = 20;
    if (sheet::ascii_lowered(record.key_derivation_name) == "pbkdf2") {
        const std::uint64_t iterations = std::clamp<std::uint32_t>(record.iteration_count, 1, 1000000);
        const std::uint64_t length = std::clamp<std::uint32_t>(record.key_size, 1, 64);
        return iterations * ((length + kSha1Length - 1) / kSha1Length);
    }
    return static_cast<std::uint64_t>(record.argon2_iterations) * record.argon2_memory * 8;
}

DecryptResult<CryptoBytes> derive_odf_key(OdfDecryptContext& context, const OdfEncryptionData& record) {
    const OdfKeyCacheKey cache_key = odf_key_cache_key(record);
    if (const auto hit = context.key_cache.find(cache_key); hit != context.key_cache.end()) return hit->second;

    const std::string derivation = sheet::ascii_lowered(record.key_derivation_name);
    const bool is_pbkdf2 = derivation == "pbkdf2";
    const std::uint32_t iterations = std::clamp<std::uint32_t>(record.iteration_count, 1, 1000000);
    const std::uint64_t cost = odf_key_derivation_cost(record);
    if (context.cost_spent + cost > kOdfKeyDerivationCostLimit) return decrypt_message("key derivation too costly");
    context.cost_spent += cost;

    CryptoBytes start_key = sheet::ascii_lowered(record.start_key_generation_name).find("sha256") != std::string::npos
                                ? hash_bytes(HashAlg::Sha256, as_bytes(context.password))
                                : hash_bytes(HashAlg::Sha1, as_bytes(context.password));
    const std::size_t length = std::clamp<std::uint32_t>(record.key_size, 1, 64);

    CryptoBytes key;
    if (is_pbkdf2) {
        auto derived = pbkdf2_hmac_sha1(start_key, record.salt, iterations, length, context.cancel);
        if (!derived) {
            wipe(start_key);
            return decrypt_cancelled();
        }
        key = std::move(*derived);
    } else if (derivation.size() >= 8 && ends_with(derivation, "argon2id")) {
        auto derived = run_argon2id(context, record, start_key, length);
        if (!derived) {
            wipe(start_key);
            return std::move(derived).error();
        }
        key = std::move(derived).value();
    } else {
        wipe(start_key);
        return decrypt_message("key derivation " + record.key_derivation_name);
    }
    wipe(start_key);
    ++context.derivations_run;
    context.key_cache.emplace(cache_key, key);
    return key;
}

DecryptResult<CryptoBytes> decrypt_odf_entry(OdfDecryptContext& context, const OdfEncryptionData& record,
                                             ByteView stored) {
    CryptoBytes key = ZORV_TRY(derive_odf_key(context, record));
    const std::string algorithm = sheet::ascii_lowered(record.algorithm_name);
    CryptoBytes plain;
    if (ends_with(algorithm, "-gcm")) {
        plain = ZORV_TRY(aes_gcm_decrypt(key, stored));
    } else if (ends_with(algorithm, "-cbc")) {
        plain = ZORV_TRY(aes_cbc_decrypt(key, record.initialisation_vector, stored));
        const std::size_t pad = plain.empty() ? 0 : plain.back();
        if (!plain.empty() && pad >= 1 && pad <= 16 && pad <= plain.size()) {
            plain.resize(plain.size() - pad);
        } else if (record.checksum.empty()) {
            return wrong_password();
        }
    } else if (algorithm.find("blowfish") != std::string::npos) {
        plain = ZORV_TRY(blowfish_cfb_decrypt(key, record.initialisation_vector, stored));
    } else {
        return decrypt_message("cipher " + record.algorithm_name);
    }
    wipe(key);

    if (!record.checksum.empty()) {
        const HashAlg alg = sheet::ascii_lowered(record.checksum_type).find("sha256") != std::string::npos ? HashAlg::Sha256
                                                                                                    : HashAlg::Sha1;
        const CryptoBytes digest = hash_bytes(alg, ByteView(plain).first(std::min<std::size_t>(plain.size(), 1024)));
        if (!bytes_equal_secure(digest, record.checksum)) return wrong_password();
    }

    auto inflated = ZORV_TRY(inflate_limited(plain, context.inflate_budget));
    CryptoBytes content = inflated ? std::move(*inflated) : std::move(plain);
    context.inflate_budget -= std::min<std::uint64_t>(content.size(), context.inflate_budget);
    return content;
}

}  // namespace zorv::io
