// The Traditional Chinese interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextZhHant = R"zorv(# Zorvalen interface texts: Traditional Chinese
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = 繁體中文

# Options
options.lang_system = 系統語言
)zorv";

}  // namespace zorv::i18n
