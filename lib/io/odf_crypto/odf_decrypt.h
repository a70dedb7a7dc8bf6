// Opening a password-protected ODF package: reads the manifest's encryption data,
// decrypts the listed entries smallest first (a wrong password shows on the
// cheapest entry) and rebuilds a plain package, or returns an encrypted-package whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/crypto/decrypt_error.h"
#include "io/crypto/hash.h"

namespace zorv::io {

// What opening one package cost: filled whether the call succeeds or not.
struct OdfDecryptStats {
    std::uint64_t derivations_run = 0;  // key derivations actually computed
    std::uint64_t cost_planned = 0;     // the work the manifest asks for, each distinct key once
};

// The whole key-derivation work of the manifest is charged before any runs: a package
// asking for more than kOdfKeyDerivationCostLimit fails at once, whatever the password.
DecryptResult<CryptoBytes> decrypt_odf_package(ByteView package, std::string_view password,
                                               CancelFlag cancel = nullptr, OdfDecryptStats* stats = nullptr);

// The manifest text without its encryption-data elements, everything else byte for byte.
std::string strip_encryption_data(std::string_view manifest);

}  // namespace zorv::io
