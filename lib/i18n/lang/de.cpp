// The German interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextDe = R"zorv(# Zorvalen interface texts: German
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = Deutsch

# Options
options.lang_system = Systemsprache
)zorv";

}  // namespace zorv::i18n
