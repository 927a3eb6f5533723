// The built-in text tables of the languages that have their own.
#ifndef SETUP_SRC_LANGUAGE_TABLES_H_
#define SETUP_SRC_LANGUAGE_TABLES_H_

#include "setup/texts.h"

namespace setup_ns {

struct LanguageTexts {
  TextTable wizard;  // every wizard text, with the codec texts the language replaces
  TextTable jobs;    // every job text
};

const LanguageTexts& GermanTexts();
const LanguageTexts& FrenchTexts();
const LanguageTexts& ItalianTexts();
const LanguageTexts& SpanishTexts();
const LanguageTexts& DutchTexts();
const LanguageTexts& PortugueseTexts();
const LanguageTexts& JapaneseTexts();
const LanguageTexts& ChineseTexts();
const LanguageTexts& PolishTexts();

}  // namespace setup_ns

#endif  // SETUP_SRC_LANGUAGE_TABLES_H_
