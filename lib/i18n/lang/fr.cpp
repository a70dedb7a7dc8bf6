// The French interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextFr = R"zorv(# Zorvalen interface texts: French
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = Français

# Options
options.lang_system = Langue du système
)zorv";

}  // namespace zorv::i18n
