// The Portuguese interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextPt = R"zorv(# Zorvalen interface texts: Portuguese
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = Português

# Options
options.lang_system = Idioma do sistema
)zorv";

}  // namespace zorv::i18n
