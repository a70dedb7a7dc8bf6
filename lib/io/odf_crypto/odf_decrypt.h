// Opening a password-protected ODF package: reads the manifest's encryption data,
// decrypts the listed entries smallest first (a wrong password shows on the
// cheapest entry) and rebuilds a plain package, or returns an encrypted-package whole.
#pragma once

#include <string>
#include <string_view>

#include "io/crypto/decrypt_error.h"
#include "io/crypto/hash.h"

namespace zorv::io {

DecryptResult<CryptoBytes> decrypt_odf_package(ByteView package, std::string_view password,
                                               CancelFlag cancel = nullptr);

// The manifest text without its encryption-data elements, everything else byte for byte.
std::string strip_encryption_data(std::string_view manifest);

}  // namespace zorv::io
