// The Korean interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextKo = R"zorv(# Zorvalen interface texts: Korean
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = 한국어

# Options
options.lang_system = 시스템 언어
)zorv";

}  // namespace zorv::i18n
