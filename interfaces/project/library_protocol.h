// The library protocol: what every library loaded by name exports (the C
// functions at the end), so that the companion library can ask it to
// describe itself (autoconfig), open and close it for a type, and call it
// through the tables it hands out. The records are laid out byte for byte as
// the companion reads them.
#ifndef PROJECT_LIBRARY_PROTOCOL_H_
#define PROJECT_LIBRARY_PROTOCOL_H_

#include <cstddef>
#include <cstdint>

#include "kcom/kcom.h"
#include "veltra/veltra.h"

namespace library_protocol {

// The autoconfig items.
enum AutoconfigItem : int32_t {
  kItemClass = 1,   // text: the entry's class ("object")
  kItemName = 2,    // text: class "." name is the type name served
  kItemThird = 3,   // text
  kItemFourth = 4,  // text
  kItemKind = 5,    // int32: kKindDataType or kKindComponent
  kItemSixth = 6,   // text (data-type libraries)
  kItemGuid1 = 7,   // 16 bytes each (component libraries)
  kItemGuid2 = 8,
  kItemGuid3 = 9,
};

enum LibraryKind : int32_t {
  kKindDataType = 2,   // a node type with its own operations
  kKindComponent = 7,  // component objects made by identifier
};

// The argument of autoconfig. A data-type library copies its texts with
// their terminating zero into the answer area itself; the caller's area must
// hold the longest text.
struct AutoconfigQuery {
  int32_t item;
  int32_t index;  // the entry, from 0
  unsigned char answer[1];
};
static_assert(offsetof(AutoconfigQuery, answer) == 8, "answers start at offset 8");

// What the information record's sixteen functions are; callers may pass any
// arguments.
using InfoFunction = int32_t (*)();

struct LibraryInfoRecord {
  int32_t head;  // 1 in a data-type library, 0 in a component library
  unsigned char zero[60];
  InfoFunction functions[16];
};
static_assert(offsetof(LibraryInfoRecord, functions) == 64, "functions at offset 64");
static_assert(sizeof(LibraryInfoRecord) == 192, "the record has 192 bytes");

// The function table, in 8-byte words.
constexpr int kBaseHeadWords = 8;    // word 0 = 3 in a data-type library
constexpr int kBaseGenericWord = 8;  // 16 generic slots from here
constexpr int kBaseGenericSlots = 16;
constexpr int kBaseOwnWord = 24;  // the library's own functions from here

// Generic slot 0 makes a node of the library's type at (iterator, path,
// text); slots 1 and 2 make one from a source node; the others answer 0.
constexpr int kWordMakeNode = kBaseGenericWord + 0;
constexpr int kWordMakeFrom = kBaseGenericWord + 1;
constexpr int kWordMakeFrom2 = kBaseGenericWord + 2;

}  // namespace library_protocol

extern "C" {
// 0 answered, -1 not.
int32_t autoconfig(library_protocol::AutoconfigQuery* query);
// 1 opened, 0 a foreign type.
int32_t Library_Open_y(Veltra_Type type);
// No result is relied on.
int32_t Library_Close_y(Veltra_Type type);
const library_protocol::LibraryInfoRecord* Library_Info_y(Veltra_Type type);
// The function table.
void* const* Library_Base_y(Veltra_Type type);
// Component libraries: a new component of the type's class (count 1) in
// *out; 0, or -1 with null there. `context` is asked, not kept.
int32_t Library_QKCom_yaa(Veltra_Type type, interface_kcom_ns::IDC_Unknown** out,
                          interface_kcom_ns::IDC_Unknown* context);
}

#endif  // PROJECT_LIBRARY_PROTOCOL_H_
