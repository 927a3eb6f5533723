#include "foreign_library.h"

#include "project/project.h"
#include "veltratandem/veltratandem.h"

namespace project_ns {

void FailStep() { throw Project_Error_Step; }

T_ForeignLibrary T_ForeignLibrary::Open(const char* type_name) {
  void* const* table =
      seh_ns::CallOutside([&] { return Veltra_LibraryBase_j(Veltra_OpenLibrary_ys(nullptr, type_name)); });
  if (table == nullptr) FailStep();
  return T_ForeignLibrary(table);
}

void* T_ForeignLibrary::Word(ForeignWord word) const {
  void* function = table_[word];
  if (function == nullptr) FailStep();
  return function;
}

T_ForeignNodeHandle::T_ForeignNodeHandle(const T_ForeignLibrary& library, Veltra_Iterator iterator,
                                         const char* name)
    : library_(library), handle_(nullptr) {
  // Checked first, so that giving the handle back cannot fail.
  if (!library.Has(kWordFreeHandle)) FailStep();
  handle_ = library.Call<void*>(kWordAllocHandle, iterator, static_cast<Veltra_Path>(nullptr), name);
  if (handle_ == nullptr) FailStep();
}

T_ForeignNodeHandle::~T_ForeignNodeHandle() {
  // A destructor cannot fail: a free that raised is only written down.
  const auto free_handle = library_.Function<void, void*>(kWordFreeHandle);
  seh_ns::TryOutside([&] { free_handle(handle_); });
}

}  // namespace project_ns
