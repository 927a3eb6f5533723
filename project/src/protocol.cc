// The library protocol as the project library answers it: one autoconfig
// entry (a data-type library serving "object.rz-project"), open and close
// counted with the process attachment, the information record and the
// function table.
#include <cstring>

#include "export_boundary.h"
#include "project/library_protocol.h"
#include "project/project.h"
#include "registration.h"

using namespace library_protocol;

namespace project_ns {
namespace {

struct AutoconfigEntry {
  int32_t kind;
  const char* texts[6];  // items 1 to 6; item 5 is the kind, null where absent
};

const AutoconfigEntry kEntries[] = {
    {kKindDataType, {"object", "rz-project", "project", nullptr, nullptr, nullptr}},
};
constexpr int32_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

// Answers one item of one entry into the query's buffer: 0 when the answer was written, -1 when
// there is none. An index of 1 already gives -1, as the table has one entry, so a caller can count
// upwards until it is refused.
int32_t Autoconfig(AutoconfigQuery* query) {
  if (query == nullptr) return -1;
  const int32_t index = query->index;
  if (index < 0 || index >= kEntryCount) return -1;
  const AutoconfigEntry& entry = kEntries[index];
  const int32_t item = query->item;
  // The kind is a number and is copied as four raw bytes. It has to be handled before the texts,
  // where its place is null and would give -1.
  if (item == kItemKind) {
    memcpy(query->answer, &entry.kind, sizeof(entry.kind));
    return 0;
  }
  if (item < kItemClass || item > kItemSixth) return -1;
  // Items count from 1 and the array from 0: item 2 reads texts[1], "rz-project", while item 4
  // reads texts[3], which is null and is refused.
  const char* text = entry.texts[item - 1];
  if (text == nullptr) return -1;
  // The terminating zero is copied too, and no size is checked here, so the answer buffer must
  // hold the longest text: 11 bytes for "rz-project".
  memcpy(query->answer, text, strlen(text) + 1);
  return 0;
}

int32_t InfoAnswerOne() { return 1; }
int32_t InfoAnswerZero() { return 0; }

LibraryInfoRecord MakeInfoRecord() {
  LibraryInfoRecord record = {};
  record.head = 1;
  record.functions[0] = &InfoAnswerOne;
  for (int i = 1; i < 16; ++i) record.functions[i] = &InfoAnswerZero;
  return record;
}

const LibraryInfoRecord kInfoRecord = MakeInfoRecord();

int32_t GenericAnswerZero() { return 0; }

template <class F>
void* Word(F function) {
  return reinterpret_cast<void*>(function);
}

// The table: head, the generic slots, then the library's own functions.
constexpr int kTableWords = 45;
struct BaseTable {
  void* words[kTableWords];
};

// Callers reach the functions by word position, so an entry's place is part of the protocol. Words
// not filled here stay null from the initializer.
BaseTable MakeBaseTable() {
  BaseTable table = {};
  table.words[0] = reinterpret_cast<void*>(uintptr_t{3});
  for (int slot = 0; slot < kBaseGenericSlots; ++slot)
    table.words[kBaseGenericWord + slot] = Word(&GenericAnswerZero);
  table.words[kWordMakeNode] = Word(&Project_Make_tps);
  table.words[kWordMakeFrom] = Word(&Project_MakeFrom_tpstps);
  table.words[kWordMakeFrom2] = Word(&Project_MakeFrom_tpstps);
  void* const own[] = {
      Word(&Project_Debug),                    // 24
      Word(&Project_LastError),                // 25
      Word(&Project_Free_h),                   // 26
      Word(&Project_AllocHandle_tps),          // 27
      Word(&Project_GenVersion),               // 28
      Word(&Project_ReadGenVersion_h),         // 29
      Word(&Project_WriteGenVersion_hi),       // 30
      Word(&Project_Create_h),                 // 31
      Word(&Project_AllocTimelineIterator_h),  // 32
      Word(&Project_AllocSettingsIterator_h),  // 33
  };
  // The order of the list decides the words: own[0] goes to word 24 and own[9] to word 33. An
  // entry put in the middle would shift all those after it.
  for (size_t i = 0; i < sizeof(own) / sizeof(own[0]); ++i) table.words[kBaseOwnWord + i] = own[i];
  // Words 34 to 43 stay null.
  table.words[44] = Word(&Project_CorrectOldDatas_h);
  return table;
}

const BaseTable kBaseTable = MakeBaseTable();

// NumberOf gives 0 while the library is unregistered, so every type is refused then.
bool OwnType(Veltra_Type type) { return NumberOf(type) == kProjectNodeType; }

}  // namespace
}  // namespace project_ns

using namespace project_ns;

extern "C" int32_t autoconfig(AutoconfigQuery* query) {
  return PlainExport(-1, [&] { return Autoconfig(query); });
}

// The type is recognised only while the library is registered, so an earlier use must already have
// registered it. A refused type answers 0 and adds no use.
extern "C" int32_t Library_Open_y(Veltra_Type type) {
  return PlainExport(0, [&] {
    if (!OwnType(type)) return 0;
    // Registration failing here is not reported: the library then answers
    // as unregistered.
    TakeUse();
    return 1;
  });
}

// The use is given back whatever the type is, so a close must pair with an open that answered 1;
// an extra one could unregister the library while others still use it.
extern "C" int32_t Library_Close_y([[maybe_unused]] Veltra_Type type) {
  PlainExport([] { GiveUse(); });
  return 0;
}

extern "C" const LibraryInfoRecord* Library_Info_y(Veltra_Type type) {
  return PlainExport<const LibraryInfoRecord*>(nullptr,
                                               [&] { return OwnType(type) ? &kInfoRecord : nullptr; });
}

// The table is the library's own static data: the caller must not free it, and gets null for a
// foreign type.
extern "C" void* const* Library_Base_y(Veltra_Type type) {
  return PlainExport<void* const*>(nullptr, [&] { return OwnType(type) ? kBaseTable.words : nullptr; });
}
