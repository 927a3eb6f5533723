// The Project_ exports: thin guarded wrappers over the driver's requests and
// the handle's operations.
#include <cstring>

#include "export_boundary.h"
#include "project/project.h"
#include "project_object.h"
#include "registration.h"
#include "veltra_holders.h"

namespace project_ns {
namespace {

T_ProjectHandle* FromHandle(Project_Handle handle) { return reinterpret_cast<T_ProjectHandle*>(handle); }

// The "readfromitr" request: the project node at the address takes over
// from the source. The buffer carries the source iterator and a zero word.
int ReadFromSource(Veltra_Iterator iterator, Veltra_Path path, const char* text, Veltra_Iterator source) {
  void* buffer[2] = {source, nullptr};
  return Veltra_Read_tpsyssi(iterator, path, text, TypeOf(kRequestReadFromIterator), nullptr, buffer,
                             sizeof(buffer));
}

int MakeFrom(Veltra_Iterator iterator, Veltra_Path path, const char* text, Veltra_Iterator source_iterator,
             Veltra_Path source_path, const char* source_text) {
  if (!IsRegistered()) return 0;
  IteratorHolder source(Veltra_AllocIterator_tps(source_iterator, source_path, source_text));
  if (!source) return 0;
  // "." names the iterator's own node; the data tree reads it as a child's
  // name, so the node itself is addressed without a text.
  if (text != nullptr && strcmp(text, ".") == 0) text = nullptr;
  const bool own_node = text == nullptr && path == nullptr;
  const bool exists = !own_node && Veltra_IsExists_tps(iterator, path, text) == 1;
  if ((own_node || !exists) && Veltra_Make_tpsy(iterator, path, text, TypeOf(kProjectNodeType)) == 1) {
    const int answer = ReadFromSource(iterator, path, text, source.get());
    if (answer == 0) Veltra_Remove_tpsi(iterator, path, text, 1);
    return answer;
  }
  if (Veltra_IsEqual_tpsiys(iterator, path, text, 0, TypeOf(kProjectNodeType), nullptr) == 1) {
    const int answer = ReadFromSource(iterator, path, text, source.get());
    if (answer != 0) return answer;
  }
  // The target cannot become a project: whatever stands there goes, so the
  // caller never takes an old node of another kind for the project it asked for.
  Veltra_Remove_tpsi(iterator, path, text, 1);
  return 0;
}

}  // namespace
}  // namespace project_ns

using namespace project_ns;

int Project_Make_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return PlainExport(0, [&] {
    if (!IsRegistered()) return 0;
    return Veltra_Make_tpsy(iterator, path, text, TypeOf(kProjectNodeType)) == 1 ? 1 : 0;
  });
}

int Project_MakeFrom_tpstps(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                            Veltra_Iterator source, Veltra_Path source_path, const char* source_text) {
  return PlainExport(0, [&] { return MakeFrom(iterator, path, text, source, source_path, source_text); });
}

Project_Handle Project_AllocHandle_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return PlainExport<Project_Handle>(nullptr, [&]() -> Project_Handle {
    if (!IsRegistered()) return nullptr;
    Project_Handle handle = nullptr;
    if (Veltra_Read_tpsyssi(iterator, path, text, TypeOf(kRequestNewHandle), nullptr, &handle,
                            sizeof(handle)) == 0)
      return nullptr;
    return handle;
  });
}

void Project_Free_h(Project_Handle handle) {
  HandleExport([&] { T_ObjectHolder<T_ProjectHandle> owned(FromHandle(handle)); });
}

int Project_ReadGenVersion_h(Project_Handle handle) {
  return HandleExport(0, [&] { return handle ? FromHandle(handle)->ReadGeneration() : 0; });
}

int Project_WriteGenVersion_hi(Project_Handle handle, int value) {
  return HandleExport(0, [&] {
    if (handle != nullptr && FromHandle(handle)->WriteGeneration(value)) return 1;
    SetProjectError(kErrorGenerationNotWritten);
    return 0;
  });
}

int Project_Create_h(Project_Handle handle) {
  return TreeBuilderExport([&] {
    if (handle == nullptr) throw Project_Error_Step;
    FromHandle(handle)->CreateTree();
  });
}

int Project_CorrectOldDatas_h(Project_Handle handle) {
  return TreeBuilderExport([&] {
    if (handle == nullptr) throw Project_Error_Step;
    FromHandle(handle)->RepairTree();
  });
}

Veltra_Iterator Project_AllocTimelineIterator_h(Project_Handle handle) {
  return HandleExport<Veltra_Iterator>(
      nullptr, [&] { return handle ? FromHandle(handle)->AllocTimelineIterator() : nullptr; });
}

Veltra_Iterator Project_AllocSettingsIterator_h(Project_Handle handle) {
  return HandleExport<Veltra_Iterator>(
      nullptr, [&] { return handle ? FromHandle(handle)->AllocSettingsIterator() : nullptr; });
}
