// The lowercase mapping table behind text_cmp_nocase: characters above U+007F
// with a one-character lowercase, sorted by code point. U+0130 (capital I with
// dot above), the one character whose lowercase is two characters, is handled
// in code.
#pragma once

#include <cstddef>

namespace zorv::sheet {

struct LowercasePair {
    char32_t upper;
    char32_t lower;
};
extern const LowercasePair kLowercasePairs[];
extern const std::size_t kLowercasePairCount;

}  // namespace zorv::sheet
