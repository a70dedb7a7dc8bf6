// AES in CBC and ECB modes, block by block and without padding rules of its own:
// decryption takes only whole 16-byte blocks, encryption zero-fills the last block.
// Callers that pad or unpad (PKCS #7 in ODF) do it themselves.
#pragma once

#include "base/result.h"
#include "io/crypto/hash.h"

namespace zorv::io {

// Fails with "AES key of {n} bytes" or "IV of less than 16 bytes".
Result<CryptoBytes> aes_cbc_decrypt(ByteView key, ByteView iv, ByteView data);
// Output is the data length rounded up to 16; the last partial block is completed with zeros.
Result<CryptoBytes> aes_cbc_encrypt(ByteView key, ByteView iv, ByteView data);
// Whole blocks decrypted; a trailing partial block is copied unchanged.
Result<CryptoBytes> aes_ecb_decrypt(ByteView key, ByteView data);
// Whole blocks encrypted in ECB mode; a trailing partial block is copied unchanged.
Result<CryptoBytes> aes_ecb_encrypt(ByteView key, ByteView data);

}  // namespace zorv::io
