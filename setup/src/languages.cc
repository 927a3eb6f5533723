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

namespace setup_ns {
namespace {

struct LanguageRow {
  uint16_t primary;  // Windows primary language id
  LanguageCode code;
  const char* name;
  const char* help_folder;
  bool own_texts;  // wizard and job tables of its own
};

// Looked up by primary id or by code, and the first match wins, so both columns must stay free of
// duplicates. No row may use code 0, which stands for "not set" in the switches and "not found" in
// GetLanguageCode. Several languages name "english-default" as their help folder.
const LanguageRow kLanguages[] = {
    {4, 1004, "chinese", "chinese-default", true},
    {6, 45, "danish", "danish-default", false},
    {7, 49, "german", "german-default", true},
    {9, 44, "english", "english-default", false},
    {10, 34, "spain", "spanish-default", true},
    {11, 358, "finnish", "english-default", false},
    {12, 33, "french", "french-default", true},
    {16, 39, "italiano", "italian-default", true},
    {17, 1003, "japanese", "japanese-default", true},
    {18, 1005, "korean", "english-default", false},
    {19, 31, "nederlands", "dutch-default", true},
    {20, 47, "norwegian", "english-default", false},
    {21, 48, "polish", "english-default", true},
    {22, 351, "portuguese", "portuguese-default", true},
    {25, 1006, "russian", "ru", false},
    {29, 46, "swedish", "english-default", false},
};

const LanguageRow* RowOfCode(LanguageCode code) {
  for (const LanguageRow& row : kLanguages)
    if (row.code == code) return &row;
  return nullptr;
}

// The tables of the other languages are not built yet: every language shows
// the English texts meanwhile.
const TextTable& WizardTableOf(LanguageCode) { return EnglishWizardTexts(); }
const TextTable& JobTableOf(LanguageCode) { return EnglishJobTexts(); }

}  // namespace

// Searches the wizard, job and codec tables in that order, so the first table holding the id wins.
// The text is converted from the table's own code page to UTF-8. Without a match the function
// answers false and leaves out untouched.
bool EnglishText(int32_t id, T_String* out) {
  for (const TextTable* table : {&EnglishWizardTexts(), &EnglishJobTexts(), &EnglishCodecTexts()}) {
    for (size_t i = 0; i < table->count; ++i) {
      if (table->rows[i].id != id) continue;
      out->AssignConverted(table->rows[i].text, table->source, kCodePageUtf8);
      // A found id gives an empty text rather than a null one.
      if (string_isnull(*out)) out->Set("");
      return true;
    }
  }
  return false;
}

void StoreTextTable(const TextTable& table) {
  for (size_t i = 0; i < table.count; ++i) StoreDefault(table.rows[i].id, table.rows[i].text, table.source);
}

// A number stored for the current user goes before the Windows setting; a missing value or 0
// leaves the choice to Windows.
uint16_t GetUserLanguageId() {
  int32_t value = 0;
  if (IDL_RegisteryReadNumber(REGROOT_CURRENT_USER, "Software\\Korval", "language.id", &value) && value != 0)
    return static_cast<uint16_t>(value);
  return GetUserDefaultLangID();
}

// The switch wins over both the registry and Windows. A language without a row gives 0.
LanguageCode GetLanguageCode() {
  if (Switches().language_code != 0) return Switches().language_code;
  // The low ten bits of a Windows language id are the primary language, the rest the regional
  // variant. German (0x0407) and Swiss German (0x0807) both give 7 and so code 49.
  const uint16_t primary = GetUserLanguageId() & 0x3FF;
  for (const LanguageRow& row : kLanguages)
    if (row.primary == primary) return row.code;
  return 0;
}

const char* LanguageName(LanguageCode code) {
  if (const LanguageRow* row = RowOfCode(code)) return row->name;
  // One buffer serves all unknown codes, so a later call overwrites the text of an earlier one; a
  // caller that needs both must copy the first.
  static char unknown[64];
  FormatStringN(unknown, sizeof(unknown), "unknown-language [%d][%#x]", code, GetUserLanguageId());
  return unknown;
}

const char* HelpLanguageFolderName(LanguageCode code) {
  const LanguageRow* row = RowOfCode(code);
  // Never null, so callers can join it to a path directly; code 0 also gets the English folder.
  return row != nullptr ? row->help_folder : "english-default";
}

bool HasOwnTexts(LanguageCode code) {
  const LanguageRow* row = RowOfCode(code);
  return row != nullptr && row->own_texts;
}

void SetWizardTexts(LanguageCode code) {
  StoreTextTable(EnglishWizardTexts());
  if (HasOwnTexts(code)) StoreTextTable(WizardTableOf(code));
}

// The protocol names the language shown and the one detected. Danish has a row but no texts of its
// own, so it logs "Using english language [danish is system-language]".
void SelectSetupTexts() {
  const LanguageCode code = GetLanguageCode();
  SetWizardTexts(code);
  StoreTextTable(JobTableOf(code));
  const bool own = HasOwnTexts(code);
  // LanguageName may answer its one buffer: copy the first name out.
  char shown[64];
  FormatStringN(shown, sizeof(shown), "%s", own ? LanguageName(code) : "english");
  ProtocolPrintInit("", "Using %s language [%s is system-language]\n", shown, LanguageName(code));
}

}  // namespace setup_ns
