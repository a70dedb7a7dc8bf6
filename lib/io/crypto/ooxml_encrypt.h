// Saving OOXML packages with a password: agile encryption (AES-256-CBC, SHA-512,
// 100,000 spins) into a version-4 compound file with the DataSpaces streams that
// mark it as an encrypted package.
#pragma once

#include <string>
#include <string_view>

#include "io/crypto/hash.h"

namespace zorv::io {

// The bytes of the compound file to store. Nothing when the cancel flag was raised.
std::optional<CryptoBytes> encrypt_ooxml_package(ByteView package, std::string_view password,
                                                 CancelFlag cancel = nullptr);

// Appends a UNICODE-LP-P4 string: u32 byte length, UTF-16LE text, zeros up to a multiple of 4.
void write_unicode_lp_p4(CryptoBytes& buffer, std::u16string_view text);

}  // namespace zorv::io
