// The library protocol as a component library answers it: one kind-7 entry
// per class (no texts, the class record first of three identifier slots),
// open and close that count nothing, the information and base records, and
// the creation of components by the type the companion registered.
#include <cstring>

#include "base/export_boundary.h"
#include "library.h"
#include "project/library_protocol.h"

using namespace library_protocol;
using interface_kcom_ns::IDC_Unknown;

namespace spfgui_ns {
namespace {

int32_t Autoconfig(AutoconfigQuery* query) {
  if (query == nullptr) return -1;
  const int32_t index = query->index;
  if (index < 0 || index >= kComponentCount) return -1;
  const ComponentEntry& entry = kComponents[index];
  switch (query->item) {
    case kItemKind: {
      const int32_t kind = kKindComponent;
      memcpy(query->answer, &kind, sizeof(kind));
      return 0;
    }
    case kItemGuid1:
      memcpy(query->answer, &entry.record->guid, sizeof(entry.record->guid));
      return 0;
    default:
      // The four texts, item 6 and the second and third identifiers are
      // absent in every entry.
      return -1;
  }
}

int32_t InfoAnswerOne() { return 1; }
int32_t AnswerZero() { return 0; }

LibraryInfoRecord MakeInfoRecord() {
  LibraryInfoRecord record = {};
  record.head = 0;
  record.functions[0] = &InfoAnswerOne;
  for (int i = 1; i < 16; ++i) record.functions[i] = &AnswerZero;
  return record;
}

const LibraryInfoRecord kInfoRecord = MakeInfoRecord();

// Zeros up to the generic slots, which all answer 0; no functions of its own.
struct BaseRecord {
  void* words[kBaseGenericWord + kBaseGenericSlots];
};
static_assert(sizeof(BaseRecord) == 192, "the base record has 192 bytes");

BaseRecord MakeBaseRecord() {
  BaseRecord record = {};
  for (int slot = 0; slot < kBaseGenericSlots; ++slot)
    record.words[kBaseGenericWord + slot] = reinterpret_cast<void*>(&AnswerZero);
  return record;
}

const BaseRecord kBaseRecord = MakeBaseRecord();

int32_t CreateComponent(Veltra_Type type, IDC_Unknown** out, IDC_Unknown* context) {
  if (out == nullptr || Selector() == nullptr) return -1;
  const int number = Veltra_SelectorID_lys(Selector(), type, nullptr);
  for (const ComponentEntry& entry : kComponents) {
    if (entry.number != number) continue;
    *out = entry.create(context);
    return *out != nullptr ? 0 : -1;
  }
  return -1;
}

}  // namespace
}  // namespace spfgui_ns

using namespace spfgui_ns;

extern "C" int32_t autoconfig(AutoconfigQuery* query) {
  return seh_ns::PlainExport(-1, [&] { return Autoconfig(query); });
}

extern "C" int32_t Library_Open_y(Veltra_Type) { return 1; }

extern "C" int32_t Library_Close_y(Veltra_Type) { return 0; }

extern "C" const LibraryInfoRecord* Library_Info_y(Veltra_Type) { return &kInfoRecord; }

extern "C" void* const* Library_Base_y(Veltra_Type) { return kBaseRecord.words; }

extern "C" int32_t Library_QKCom_yaa(Veltra_Type type, IDC_Unknown** out, IDC_Unknown* context) {
  return seh_ns::PlainExport(-1, [&] { return CreateComponent(type, out, context); });
}
