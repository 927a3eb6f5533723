// The language choice and the storing of the text tables.
#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "base/format.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/arguments.h"
#include "setup/texts.h"
#include "setup/variables.h"
#include "texts/language_tables.h"

namespace setup_ns {
namespace {

// One supported language. The row is found by primary when the language comes from Windows or the
// registry, and by code everywhere else.
struct LanguageRow {
  uint16_t primary;  // Windows primary language id
  LanguageCode code;
  const char* name;
  const char* help_folder;
  const LanguageTexts& (*own_texts)();  // null: English throughout
};

// Both searches take the first match, so primary and code must each stay unique. A row may have a
// help folder of its own and still no texts, as Danish does.
const LanguageRow kLanguages[] = {
    {4, 1004, "chinese", "chinese-default", &ChineseTexts},
    {6, 45, "danish", "danish-default", nullptr},
    {7, 49, "german", "german-default", &GermanTexts},
    {9, 44, "english", "english-default", nullptr},
    {10, 34, "spain", "spanish-default", &SpanishTexts},
    {11, 358, "finnish", "english-default", nullptr},
    {12, 33, "french", "french-default", &FrenchTexts},
    {16, 39, "italiano", "italian-default", &ItalianTexts},
    {17, 1003, "japanese", "japanese-default", &JapaneseTexts},
    {18, 1005, "korean", "english-default", nullptr},
    {19, 31, "nederlands", "dutch-default", &DutchTexts},
    {20, 47, "norwegian", "english-default", nullptr},
    {21, 48, "polish", "english-default", &PolishTexts},
    {22, 351, "portuguese", "portuguese-default", &PortugueseTexts},
    {25, 1006, "russian", "ru", nullptr},
    {29, 46, "swedish", "english-default", nullptr},
};

// Gives null for a code without a row, including the 0 that GetLanguageCode answers for an
// unlisted language; callers must test for it.
const LanguageRow* RowOfCode(LanguageCode code) {
  for (const LanguageRow& row : kLanguages)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

// Null tells the caller to stay with English, whether the code is unknown or its row has no texts.
const TextTable* OwnWizardTexts(LanguageCode code) {
  const LanguageRow* row = RowOfCode(code);
  return row != nullptr && row->own_texts != nullptr ? &row->own_texts().wizard : nullptr;
}

const TextTable* OwnJobTexts(LanguageCode code) {
  const LanguageRow* row = RowOfCode(code);
  return row != nullptr && row->own_texts != nullptr ? &row->own_texts().jobs : nullptr;
}

// Searches the wizard, job and codec tables in that order and takes the first row with the id.
// When no row matches, out is left untouched.
bool EnglishText(int32_t id, T_String* out) {
  for (const TextTable* table : {&EnglishWizardTexts(), &EnglishJobTexts(), &EnglishCodecTexts()}) {
    for (size_t i = 0; i < table->count; ++i) {
      if (table->rows[i].id != id) continue;
      out->AssignConverted(table->rows[i].text, table->source, kCodePageUtf8);
      // An empty text can convert to an unset string; a found row must still give a set one.
      if (string_isnull(*out)) out->Set("");
      return true;
    }
  }
  return false;
}

// Passes the table's own code page with each row, since the tables may differ in it.
void StoreTextTable(const TextTable& table) {
  for (size_t i = 0; i < table.count; ++i) StoreDefault(table.rows[i].id, table.rows[i].text, table.source);
}

// The registry value overrides the Windows setting, and 0 counts as not set. Only the low 16 bits
// are kept.
uint16_t GetUserLanguageId() {
  int32_t value = 0;
  if (IDL_RegisteryReadNumber(REGROOT_CURRENT_USER, "Software\\Korval", "language.id", &value) && value != 0)
    return static_cast<uint16_t>(value);
  return GetUserDefaultLangID();
}

LanguageCode GetLanguageCode() {
  // The switch wins and is not checked against the table; an unlisted code ends in English texts.
  if (Switches().language_code != 0) return Switches().language_code;
  // The low ten bits are the primary language. Swiss German, 0x0807, gives 7 and so code 49.
  const uint16_t primary = GetUserLanguageId() & 0x3FF;
  for (const LanguageRow& row : kLanguages)
    if (row.primary == primary) return row.code;
  return 0;
}

const char* LanguageName(LanguageCode code) {
  if (const LanguageRow* row = RowOfCode(code)) return row->name;
  // The next unknown code overwrites this buffer, so a caller must copy the name to keep it.
  static char unknown[64];
  // For Greek, 0x0408, no row matches and the name becomes "unknown-language [0][0x408]".
  FormatStringN(unknown, sizeof(unknown), "unknown-language [%d][%#x]", code, GetUserLanguageId());
  return unknown;
}

const char* HelpLanguageFolderName(LanguageCode code) {
  const LanguageRow* row = RowOfCode(code);
  return row != nullptr ? row->help_folder : "english-default";
}

bool HasOwnTexts(LanguageCode code) { return OwnWizardTexts(code) != nullptr; }

// English goes in first so that an id missing from the language's own table still has a text; the
// order must stay.
void SetWizardTexts(LanguageCode code) {
  StoreTextTable(EnglishWizardTexts());
  if (const TextTable* own = OwnWizardTexts(code)) StoreTextTable(*own);
}

void SelectSetupTexts() {
  const LanguageCode code = GetLanguageCode();
  SetWizardTexts(code);
  // The job tables each cover every job text: no English base under them.
  const TextTable* own_jobs = OwnJobTexts(code);
  StoreTextTable(own_jobs != nullptr ? *own_jobs : EnglishJobTexts());
  const bool own = own_jobs != nullptr;
  // LanguageName may answer its one buffer: copy the first name out.
  char shown[64];
  // Danish, code 45, has no own texts, so the line reads "Using english language [danish is
  // system-language]".
  FormatStringN(shown, sizeof(shown), "%s", own ? LanguageName(code) : "english");
  ProtocolPrintInit("", "Using %s language [%s is system-language]\n", shown, LanguageName(code));
}

}  // namespace setup_ns
