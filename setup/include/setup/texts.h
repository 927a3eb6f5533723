// The setup's built-in texts and its language choice.
//
// Every text the setup shows, logs or mails is a variable (ids 2-212), so
// an args file can replace any of them. The built-in tables store their texts
// converted to UTF-8, each only while the variable is not marked given, with
// English as the base under every other language.
#ifndef SETUP_TEXTS_H_
#define SETUP_TEXTS_H_

#include <cstddef>
#include <cstdint>

#include "base/string.h"

namespace setup_ns {

struct SetupText {
  int32_t id;
  const char* text;  // in the table's source code page
};

struct TextTable {
  const SetupText* rows;
  size_t count;
  CodePageSelector source;
};

// The English wizard texts (ids 2-146, 149 and 150, Windows-1252 source), job texts (ids
// 165-212, Windows-1252 source) and codec texts (ids 158-164, the system's
// code page).
const TextTable& EnglishWizardTexts();
const TextTable& EnglishJobTexts();
const TextTable& EnglishCodecTexts();

// The English built-in text of a variable converted to UTF-8 into `out`;
// false (and `out` untouched) when no English table holds the id.
bool EnglishText(int32_t id, T_String* out);

// Stores every row of the table (StoreDefault: given texts stay).
void StoreTextTable(const TextTable& table);

// A telephone country code for most languages, 1003-1006 for four others,
// 0 for any other language.
using LanguageCode = int32_t;
constexpr LanguageCode kLanguageGerman = 49;

// GetUserDefaultLangID, unless HKCU "Software\Korval" holds a non-zero
// REG_DWORD "language.id", which then stands in its place.
uint16_t GetUserLanguageId();
// The LAGID argument when it is not 0, else the code of the primary language
// (low 10 bits) of GetUserLanguageId.
LanguageCode GetLanguageCode();
// The language's lower-case name; for a code without a row the text
// "unknown-language [<code>][<language id in hex>]" in a process-wide buffer.
const char* LanguageName(LanguageCode code);
// The help folder of the language ("english-default" for most).
const char* HelpLanguageFolderName(LanguageCode code);
// True for the languages with tables of their own (German, French, Italian,
// Spanish, Dutch, Portuguese, Japanese, Chinese, Polish).
bool HasOwnTexts(LanguageCode code);
// The language's own wizard table (stored over the English one; it also
// replaces some codec texts) and job table (stored alone); null for a
// language without tables.
const TextTable* OwnWizardTexts(LanguageCode code);
const TextTable* OwnJobTexts(LanguageCode code);

// Stores the English wizard texts, then those of the language over them.
void SetWizardTexts(LanguageCode code);
// The driver's language step: the wizard texts of the chosen language, its
// job texts alone (English for a language without a table) and the protocol
// line that names the language.
void SelectSetupTexts();

}  // namespace setup_ns

#endif  // SETUP_TEXTS_H_
