// The Simplified Chinese interface texts; keys not defined here fall back to English.
#include "i18n/lang/lang_texts.h"

namespace zorv::i18n {

const std::string_view kLangTextZh = R"zorv(# Zorvalen interface texts: Simplified Chinese
# Keys missing here are shown in English.
# \n = line break, {name} = placeholder
lang.name = 简体中文

# Options
options.lang_system = 系统语言
)zorv";

}  // namespace zorv::i18n
