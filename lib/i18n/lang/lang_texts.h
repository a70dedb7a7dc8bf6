// The built-in language texts, one per language (files lang/<code>.cpp).
#pragma once

#include <string_view>

namespace zorv::i18n {

extern const std::string_view kLangTextEn;
extern const std::string_view kLangTextDe;
extern const std::string_view kLangTextEs;
extern const std::string_view kLangTextFr;
extern const std::string_view kLangTextIt;
extern const std::string_view kLangTextJa;
extern const std::string_view kLangTextKo;
extern const std::string_view kLangTextPt;
extern const std::string_view kLangTextZh;
extern const std::string_view kLangTextZhHant;

}  // namespace zorv::i18n
