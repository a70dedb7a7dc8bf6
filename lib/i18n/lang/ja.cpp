// The Japanese interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextJa = R"zorv(# Zorvalen interface texts: Japanese
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = 日本語

# Options
options.lang_system = システムの言語
)zorv";

}  // namespace zorv::i18n
