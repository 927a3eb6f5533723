// What the stand-in data-type libraries ("object.composer",
// "object.timeline") have in common: one autoconfig entry of kind 2 with its
// texts inline at offset 8, a use count whose first open registers a
// directory driver for the library's node type, a function table whose head
// word is 3, generic slot 0 making a node of the type and words 24 and 25
// freeing and making node handles. Each library adds its own words. Every
// call goes to the companion's trace under the library's short name, and
// each traced call can be made to fail through the companion's controls.
#ifndef STANDINS_VELTRATANDEM_STANDIN_LIBRARY_H_
#define STANDINS_VELTRATANDEM_STANDIN_LIBRARY_H_

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "project/library_protocol.h"
#include "timeline/table_words.h"
#include "trace_format.h"
#include "veltra/veltra.h"
#include "veltratandem/tandem_controls.h"

#define STANDIN_EXPORT extern "C"

namespace standin_library {

using standin_trace::Format;

inline void Trace(const std::string& line) { VeltraTandem_Trace(line.c_str()); }

// A node handle as words 24 and 25 deal with it.
// The trace names it after the node it was made on ("h:glyph").
struct NodeHandle {
  Veltra_Iterator iterator;
  std::string name;
};

inline int32_t NodeDriverAnswerOne(Veltra_DriverHandle) { return 1; }
inline int32_t NodeDriverMake(Veltra_DriverHandle, Veltra_DriverHandle) { return 1; }
inline int32_t NodeDriverValue(Veltra_DriverHandle, Veltra_Type, void*, int) { return 0; }

constexpr int kTableWords = 96;

class Library {
 public:
  // `short_name` names the library in the trace ("composer"); the type it
  // serves is "object.<entry_name>".
  Library(const char* short_name, const char* entry_name)
      : short_name_(short_name), entry_name_(entry_name), type_name_(std::string("object.") + entry_name) {
    table_[0] = reinterpret_cast<void*>(uintptr_t{3});
  }

  const char* ShortName() const { return short_name_; }
  void* const* Table() { return table_; }
  // Installs one word of the table.
  template <class Fn>
  void SetWord(int word, Fn function) {
    table_[word] = reinterpret_cast<void*>(function);
  }
  Veltra_Type NodeType() const { return node_type_; }

  // True (and traced as failed) when the companion's controls fail the call.
  bool Fails(const char* call) const {
    return VeltraTandem_TakeFailure((std::string(short_name_) + "." + call).c_str()) != 0;
  }
  void TraceCall(const std::string& rest) const { Trace(std::string(short_name_) + "." + rest); }

  int32_t Autoconfig(void* query) {
    int32_t item, index;
    memcpy(&item, query, 4);
    memcpy(&index, static_cast<uint8_t*>(query) + 4, 4);
    if (index != 0) return -1;
    char* area = static_cast<char*>(query) + 8;
    const char* text = nullptr;
    switch (item) {
      case 1:
        text = "object";
        break;
      case 2:
        text = entry_name_;
        break;
      case 3:
        text = entry_name_;
        break;
      case 5: {
        const int32_t kind = 2;
        memcpy(area, &kind, 4);
        return 0;
      }
      default:
        return -1;
    }
    memcpy(area, text, strlen(text) + 1);
    return 0;
  }

  bool OwnType(Veltra_Type type) const {
    return type != nullptr && Veltra_IsEqual_ys(type, type_name_.c_str()) == 1;
  }

  int32_t Open(Veltra_Type type) {
    const bool own = OwnType(type);
    TraceCall(Format("Library_Open_y %s", own ? type_name_.c_str() : "foreign"));
    if (!own) return 0;
    if (uses_++ == 0) {
      node_type_ = Veltra_AllocType_si(type_name_.c_str(), 0);
      driver_ = Veltra_AllocDirDriver_ysi6(node_type_, nullptr, 0, &NodeDriverMake, &NodeDriverAnswerOne,
                                           &NodeDriverValue, &NodeDriverValue, &NodeDriverAnswerOne,
                                           &NodeDriverAnswerOne);
    }
    return 1;
  }

  void Close() {
    TraceCall("Library_Close_y");
    if (uses_ > 0 && --uses_ == 0) {
      Veltra_Free_d(driver_);
      Veltra_Free_y(node_type_);
      driver_ = nullptr;
      node_type_ = nullptr;
    }
  }

  void* Tables(Veltra_Type type) { return OwnType(type) ? table_ : nullptr; }

  // Generic slot 0: a node of the library's type at the address.
  int32_t MakeNode(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
    const int32_t made = Fails("word8") ? 0 : Veltra_Make_tpsy(iterator, path, text, node_type_);
    TraceCall(Format("word8 %s -> %d", text ? text : "(null)", made));
    return made;
  }

  // Word 25: a handle on the node of the library's type at the address.
  NodeHandle* AllocHandle(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
    NodeHandle* handle = nullptr;
    if (!Fails("word25") && Veltra_IsEqual_tpsiys(iterator, path, text, 0, node_type_, nullptr) == 1) {
      Veltra_Iterator node = Veltra_AllocIterator_tps(iterator, path, text);
      if (node != nullptr) handle = new NodeHandle{node, text ? text : ""};
    }
    std::string name;
    TraceCall(Format("word25 %s -> %s", text ? text : "(null)", HandleName(handle, name)));
    return handle;
  }

  // Word 24.
  void FreeHandle(NodeHandle* handle) {
    std::string name;
    TraceCall(Format("word24 %s", HandleName(handle, name)));
    if (handle == nullptr) return;
    Veltra_Free_t(handle->iterator);
    delete handle;
  }

  static const char* HandleName(const NodeHandle* handle, std::string& storage) {
    storage = handle ? "h:" + handle->name : "null";
    return storage.c_str();
  }

 private:
  const char* short_name_;
  const char* entry_name_;
  std::string type_name_;
  int32_t uses_ = 0;
  Veltra_Type node_type_ = nullptr;
  Veltra_Driver driver_ = nullptr;
  void* table_[kTableWords] = {};
};

// Words 8, 24 and 25 of a library object with static storage.
template <Library& library>
int32_t MakeNodeWord(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return library.MakeNode(iterator, path, text);
}
template <Library& library>
void* AllocHandleWord(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return library.AllocHandle(iterator, path, text);
}
template <Library& library>
void FreeHandleWord(void* handle) {
  library.FreeHandle(static_cast<NodeHandle*>(handle));
}
template <Library& library>
void InstallNodeWords() {
  library.SetWord(timeline_ns::kWordMakeNode, &MakeNodeWord<library>);
  library.SetWord(timeline_ns::kWordFreeHandle, &FreeHandleWord<library>);
  library.SetWord(timeline_ns::kWordAllocHandle, &AllocHandleWord<library>);
}

}  // namespace standin_library

// The protocol exports of a stand-in library over its Library object.
#define STANDIN_LIBRARY_PROTOCOL(library)                                                  \
  STANDIN_EXPORT int32_t autoconfig(library_protocol::AutoconfigQuery* query) {            \
    return (library).Autoconfig(query);                                                    \
  }                                                                                        \
  STANDIN_EXPORT int32_t Library_Open_y(Veltra_Type type) { return (library).Open(type); } \
  STANDIN_EXPORT int32_t Library_Close_y(Veltra_Type) {                                    \
    (library).Close();                                                                     \
    return 0;                                                                              \
  }                                                                                        \
  STANDIN_EXPORT const library_protocol::LibraryInfoRecord* Library_Info_y(Veltra_Type type) { \
    static const library_protocol::LibraryInfoRecord info = {};                             \
    return (library).OwnType(type) ? &info : nullptr;                                       \
  }                                                                                         \
  STANDIN_EXPORT void* const* Library_Base_y(Veltra_Type type) {                            \
    return static_cast<void* const*>((library).Tables(type));                               \
  }

#endif  // STANDINS_VELTRATANDEM_STANDIN_LIBRARY_H_
