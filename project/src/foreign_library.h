// The outside libraries a project tree is built with ("object.composer",
// "object.timeline"), opened by the companion library and called through
// the function tables they hand out.
#ifndef PROJECT_SRC_FOREIGN_LIBRARY_H_
#define PROJECT_SRC_FOREIGN_LIBRARY_H_

#include <cstdint>

#include "base/outside_call.h"
#include "timeline/table_words.h"
#include "veltra/veltra.h"

namespace project_ns {

using timeline_ns::ForeignWord;
using timeline_ns::kWordAllocHandle;
using timeline_ns::kWordFreeHandle;
using timeline_ns::kWordInitGlyph;
using timeline_ns::kWordInitTimeline;
using timeline_ns::kWordMakeNode;
using timeline_ns::kWordTimelineObject;

class T_ForeignLibrary {
 public:
  // Opens the library of the type name through the companion; a library
  // that cannot be opened fails the step (throws Project_Error_Enum).
  static T_ForeignLibrary Open(const char* type_name);

  // Calls a word of the table as a function of the given signature, through
  // the border's guard: a call that raised fails the step. A word the table
  // leaves empty fails the step instead of jumping to null.
  template <class R, class... Args>
  R Call(ForeignWord word, Args... args) const {
    const auto function = Function<R, Args...>(word);
    return seh_ns::CallOutside([&] { return function(args...); });
  }
  template <class R, class... Args>
  auto Function(ForeignWord word) const {
    return reinterpret_cast<R (*)(Args...)>(Word(word));
  }
  bool Has(ForeignWord word) const { return table_[word] != nullptr; }

 private:
  explicit T_ForeignLibrary(void* const* table) : table_(table) {}
  void* Word(ForeignWord word) const;

  void* const* table_;
};

// A node handle of a foreign library (word 25), freed with word 24.
class T_ForeignNodeHandle {
 public:
  // Fails the step when the library answers no handle.
  T_ForeignNodeHandle(const T_ForeignLibrary& library, Veltra_Iterator iterator, const char* name);
  ~T_ForeignNodeHandle();
  T_ForeignNodeHandle(const T_ForeignNodeHandle&) = delete;
  T_ForeignNodeHandle& operator=(const T_ForeignNodeHandle&) = delete;

  void* Get() const { return handle_; }

 private:
  const T_ForeignLibrary& library_;
  void* handle_;
};

// Ends the running tree builder: throws Project_Error_Enum.
[[noreturn]] void FailStep();

}  // namespace project_ns

#endif  // PROJECT_SRC_FOREIGN_LIBRARY_H_
