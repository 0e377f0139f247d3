#pragma once
// Which literal a message shows: English when the dictionary's current language is "en"
// (or no dictionary exists yet), Turkish otherwise.
#include "foundation/TranslationDictionary.h"

namespace nvs {

inline bool EnglishMessages() { return Translator == nullptr || Translator->CurrentLanguage() == "en"; }

}  // namespace nvs
