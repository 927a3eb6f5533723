// The language texts of the library: its six contexts in the outside
// language-text library, each asked for once, and the one shared text
// buffer through which texts are fetched. GUI thread only.
#ifndef SPFGUI_SRC_LANGUAGE_TEXT_H_
#define SPFGUI_SRC_LANGUAGE_TEXT_H_

#include "phrasel/phrasel.h"

namespace spfgui_ns {

enum class LanguageContext {
  kAvailVumCompA,  // "rz-spfgui/AvailVumCompA": menu texts of the presets
  kLanguage,       // "rz-spfgui/Language": the titles
  kLevelCombobox,
  kGadgetEditGui,
  kTabEditGui,
  kTabItemEditGui,
};

// The context, allocated on first use; null for good when that failed.
Phrasel_Context ContextOf(LanguageContext which);

// Text `number` of the context as UTF-8, valid until the next fetch: the
// fallback (or "*** Phrasel no TEXT ***") for a missing or empty text,
// "*** Phrasel no CTX ***" without a context, "*** Phrasel NO MEM ***" when
// the buffer cannot grow.
const char* FetchLanguageText(Phrasel_Context context, int number, const char* fallback);

// The buffer's capacity in bytes (0 without a buffer), for tests.
unsigned LanguageBufferCapacity();
// Gives the buffer back and forgets the contexts (library unload).
void ReleaseLanguageTexts();

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_LANGUAGE_TEXT_H_
