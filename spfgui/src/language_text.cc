#include "language_text.h"

#include <cstring>

#include "base/mempool.h"

namespace spfgui_ns {
namespace {

constexpr const char* kContextNames[] = {
    "rz-spfgui/AvailVumCompA",         "rz-spfgui/Language",
    "rz-spfgui/T_LevelCombobox",       "rz-spfgui/T_ImpSpfGuiEpVumComA_EditGui",
    "rz-spfgui/T_ImpSpfGuiTab_EditGui", "rz-spfgui/T_ImpSpfGuiTabItem_EditGui",
};
constexpr int kContextCount = sizeof(kContextNames) / sizeof(kContextNames[0]);

struct ContextSlot {
  bool tried;
  Phrasel_Context context;
};
ContextSlot g_contexts[kContextCount];

char* g_buffer = nullptr;
unsigned g_capacity = 0;

// Grows the buffer to `size` bytes in the default pool, keeping its
// content; without a new block the old one goes too.
bool GrowBuffer(unsigned size) {
  char* grown = static_cast<char*>(PoolAllocDefault(size, 0));
  if (grown != nullptr && g_buffer != nullptr) memcpy(grown, g_buffer, g_capacity < size ? g_capacity : size);
  PoolFreeDefault(g_buffer);
  g_buffer = grown;
  g_capacity = grown != nullptr ? size : 0;
  return grown != nullptr;
}

}  // namespace

Phrasel_Context ContextOf(LanguageContext which) {
  ContextSlot& slot = g_contexts[static_cast<int>(which)];
  if (!slot.tried) {
    slot.tried = true;
    slot.context = Phrasel_AllocContext_si(kContextNames[static_cast<int>(which)], 0);
  }
  return slot.context;
}

const char* FetchLanguageText(Phrasel_Context context, int number, const char* fallback) {
  if (context == nullptr) return "*** Phrasel no CTX ***";
  const char* missing = fallback != nullptr ? fallback : "*** Phrasel no TEXT ***";
  // The size is asked in the code the text is fetched in, so that a text
  // with characters beyond ASCII is not cut.
  Phrasel_SetCharCode_ci(context, PHRASEL_CODE_UTF8);
  int length = 0;
  if (Phrasel_TextSize_cii(context, number, &length) == 0 || length <= 0) return missing;
  const unsigned needed = static_cast<unsigned>(length) + 1;
  if (g_capacity < needed && !GrowBuffer(static_cast<unsigned>(length) + 65)) return "*** Phrasel NO MEM ***";
  Phrasel_SetCharCode_ci(context, PHRASEL_CODE_UTF8);
  Phrasel_Text_cisis(context, number, g_buffer, length + 1, nullptr);
  return g_buffer;
}

unsigned LanguageBufferCapacity() { return g_capacity; }

void ReleaseLanguageTexts() {
  PoolFreeDefault(g_buffer);
  g_buffer = nullptr;
  g_capacity = 0;
  for (ContextSlot& slot : g_contexts) slot = ContextSlot{};
}

}  // namespace spfgui_ns
