// The library protocol in its canvas form: three kind-7 entries, opens and
// closes that count uses, the information and base records, the version
// query and the node-making entry. The component factory is in factory.cc.
#include <cstring>

#include "base/export_boundary.h"
#include "canvas_editor/library_names.h"
#include "library.h"
#include "project/library_protocol.h"
#include "registry.h"

using namespace library_protocol;

// Exports that the function table lists too.
extern "C" int32_t MakeCanvasNode(Veltra_Iterator iterator, Veltra_Path path, const char* text);
extern "C" int32_t QueryLibraryVersion(int32_t kind);
extern "C" int32_t QueryLastError(void);

namespace canvas_editor_ns {
namespace {

// An autoconfig entry of a component library: the kind, four texts and
// three identifier records (each may be missing).
struct ConfigEntry {
  int32_t kind;
  const char* texts[4];
  const interface_kcom_ns::IDC_NamedGUID* ids[3];
};

constexpr int32_t kEntryCount = 3;
const ConfigEntry kEntries[kEntryCount] = {
    {kKindComponent, {kEntryClass, kEntryViewAtPlace, kLibraryName, kEntryVendor}, {&GUID_CanvasViewAtPlace, nullptr, nullptr}},
    {kKindComponent, {kEntryClass, kEntryViewFixed, kLibraryName, kEntryVendor}, {&GUID_CanvasViewFixed, nullptr, nullptr}},
    {kKindComponent, {kEntryClass, kEntryNode, kLibraryName, kEntryVendor}, {nullptr, nullptr, nullptr}},
};

int32_t Autoconfig(AutoconfigQuery* query) {
  if (query == nullptr || query->index < 0 || query->index >= kEntryCount) return -1;
  const ConfigEntry& entry = kEntries[query->index];
  const int32_t item = query->item;
  if (item >= kItemClass && item <= kItemFourth) {
    const char* text = entry.texts[item - kItemClass];
    char* buffer;
    memcpy(&buffer, query->answer, sizeof(buffer));
    if (text == nullptr || buffer == nullptr) return -1;
    // The protocol gives no size: the caller's buffer holds any entry text.
    strcpy(buffer, text);
    return 0;
  }
  if (item == kItemKind) {
    memcpy(query->answer, &entry.kind, sizeof(entry.kind));
    return 0;
  }
  if (item >= kItemGuid1 && item <= kItemGuid3) {
    const interface_kcom_ns::IDC_NamedGUID* record = entry.ids[item - kItemGuid1];
    if (record == nullptr) return -1;
    memcpy(query->answer, &record->guid, sizeof(record->guid));
    return 0;
  }
  return -1;
}

int32_t InfoAnswerOne() { return 1; }
int32_t AnswerZero() { return 0; }

LibraryInfoRecord MakeInfoRecord() {
  LibraryInfoRecord record = {};
  record.functions[0] = &InfoAnswerOne;
  for (int i = 1; i < 16; ++i) record.functions[i] = &AnswerZero;
  return record;
}

const LibraryInfoRecord kInfoRecord = MakeInfoRecord();

// The function table: generic slot 0 makes a canvas node at (iterator,
// path, text), the other generic slots answer 0; the library's own words are
// the version query and the last-error word's reader.
struct BaseRecord {
  void* words[kBaseOwnWord + 2];
};

BaseRecord MakeBaseRecord() {
  BaseRecord record = {};
  for (int slot = 0; slot < kBaseGenericSlots; ++slot)
    record.words[kBaseGenericWord + slot] = reinterpret_cast<void*>(&AnswerZero);
  record.words[kWordMakeNode] = reinterpret_cast<void*>(&MakeCanvasNode);
  record.words[kBaseOwnWord] = reinterpret_cast<void*>(&QueryLibraryVersion);
  record.words[kBaseOwnWord + 1] = reinterpret_cast<void*>(&QueryLastError);
  return record;
}

const BaseRecord kBaseRecord = MakeBaseRecord();

int32_t MakeNode(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  Veltra_Type type = CanvasNodeType();
  if (type == nullptr || Veltra_Make_tpsy(iterator, path, text, type) == 0) return 0;
  Veltra_Iterator node = Veltra_AllocIterator_tps(iterator, path, text);
  if (node == nullptr) return 0;
  Veltra_MakeString_tpss(node, nullptr, kModuleTagEntry, kModuleTag);
  Veltra_Free_t(node);
  return 1;
}

}  // namespace

const void* LibraryFunctionTable() { return kBaseRecord.words; }

}  // namespace canvas_editor_ns

using namespace canvas_editor_ns;

extern "C" int32_t autoconfig(AutoconfigQuery* query) {
  return seh_ns::PlainExport(-1, [&] { return Autoconfig(query); });
}

extern "C" int32_t Library_Open_y(Veltra_Type) {
  seh_ns::PlainExport([] { AddLibraryUse(); });
  return 1;
}

extern "C" int32_t Library_Close_y(Veltra_Type) {
  seh_ns::PlainExport([] { DropLibraryUse(); });
  return 0;
}

extern "C" const LibraryInfoRecord* Library_Info_y(Veltra_Type) { return &kInfoRecord; }

extern "C" void* const* Library_Base_y(Veltra_Type) { return kBaseRecord.words; }

extern "C" int32_t QueryLibraryVersion(int32_t kind) {
  switch (kind) {
    case 1:
      return kVersionMajor;
    case 2:
      return kVersionBuild;
    default:
      return 0;
  }
}

extern "C" int32_t MakeCanvasNode(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return seh_ns::PlainExport(0, [&] { return MakeNode(iterator, path, text); });
}
