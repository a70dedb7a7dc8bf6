// The Italian interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextIt = R"zorv(# Zorvalen interface texts: Italian
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = Italiano

# Options
options.lang_system = Lingua di sistema
)zorv";

}  // namespace zorv::i18n
