// The Spanish interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextEs = R"zorv(# Zorvalen interface texts: Spanish
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = Español

# Options
options.lang_system = Idioma del sistema
)zorv";

}  // namespace zorv::i18n
