// AES over OpenSSL EVP with padding switched off: the callers' formats decide what
// happens to partial blocks, so only whole blocks ever reach the cipher.
#include "io/crypto/aes.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace zorv::io {
namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

const EVP_CIPHER* aes_cipher(std::size_t key_length, bool cbc) {
    switch (key_length) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default: return nullptr;
    }
}

Error key_error(std::size_t key_length) { return make_error("AES key of " + std::to_string(key_length) + " bytes"); }

// Runs the cipher over whole blocks only (data.size() must be a multiple of 16).
Result<CryptoBytes> run_blocks(const EVP_CIPHER* cipher, ByteView key, const std::uint8_t* iv, ByteView data,
                               bool encrypt) {
    CryptoBytes out(data.size());
    if (data.empty()) return out;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
        return make_error("AES failed");
    return out;
}

}  // namespace

Result<CryptoBytes> aes_cbc_decrypt(ByteView key, ByteView iv, ByteView data) {
    const EVP_CIPHER* cipher = aes_cipher(key.size(), true);
    if (cipher == nullptr) return key_error(key.size());
    if (iv.size() < 16) return make_error("IV of less than 16 bytes");
    return run_blocks(cipher, key, iv.data(), data.first(data.size() / 16 * 16), false);
}

Result<CryptoBytes> aes_cbc_encrypt(ByteView key, ByteView iv, ByteView data) {
    const EVP_CIPHER* cipher = aes_cipher(key.size(), true);
    if (cipher == nullptr) return key_error(key.size());
    if (iv.size() < 16) return make_error("IV of less than 16 bytes");
    CryptoBytes padded(data.begin(), data.end());
    padded.resize((data.size() + 15) / 16 * 16, 0);
    return run_blocks(cipher, key, iv.data(), padded, true);
}

Result<CryptoBytes> aes_ecb_decrypt(ByteView key, ByteView data) {
    const EVP_CIPHER* cipher = aes_cipher(key.size(), false);
    if (cipher == nullptr) return key_error(key.size());
    const std::size_t whole = data.size() / 16 * 16;
    CryptoBytes out = ZORV_TRY(run_blocks(cipher, key, nullptr, data.first(whole), false));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(whole), data.end());
    return out;
}

Result<CryptoBytes> aes_ecb_encrypt(ByteView key, ByteView data) {
    const EVP_CIPHER* cipher = aes_cipher(key.size(), false);
    if (cipher == nullptr) return key_error(key.size());
    const std::size_t whole = data.size() / 16 * 16;
    CryptoBytes out = ZORV_TRY(run_blocks(cipher, key, nullptr, data.first(whole), true));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(whole), data.end());
    return out;
}

}  // namespace zorv::io
