// Saving an ODF package with a password: each content entry deflated, then
// AES-256-CBC encrypted under one PBKDF2 key per package; the manifest rebuilt with
// one encryption-data element per encrypted entry.
#pragma once

#include <string_view>

#include "base/result.h"
#include "io/crypto/hash.h"

namespace zorv::io {

// Fails (and never returns unencrypted bytes) when the input is no ZIP package or
// the cancel flag was raised.
Result<CryptoBytes> encrypt_odf_package(ByteView package, std::string_view password, CancelFlag cancel = nullptr);

}  // namespace zorv::io
