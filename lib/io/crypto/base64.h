// Base64 as the packages write it (standard alphabet, "=" padding, one line) and
// as they may read it (both alphabets; "=", blanks and line breaks skipped anywhere).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "io/crypto/hash.h"

namespace zorv::io {

std::string base64_encode(ByteView bytes);

// Fails with "bad base64" on a character outside both alphabets; leftover bits are dropped.
Result<CryptoBytes> base64_decode(std::string_view text);

}  // namespace zorv::io
