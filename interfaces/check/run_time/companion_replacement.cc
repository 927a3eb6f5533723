// The data-tree companion library (Mirelanta40veltratandemexp.dll) of the
// other side, with exactly the exports the product imports: the application
// type, class identifiers registered on the data tree, its own list
// container, the classes of a loaded component library made through that
// library's protocol, and the timeline library of this side opened for
// "object.timeline".
#include "ms_side.h"
#include "kcom/kcom.h"
#include "kcom/tree_interfaces.h"
#include "project/library_protocol.h"
#include "veltratandem/tandem_components.h"
#include "veltratandem/tandem_settings.h"
#include "veltratandem/veltratandem.h"

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;
using ms_side::Trace;

namespace {

int g_application_type = 0;

// The list container: component references in order, on a data-tree node
// once it has one (each element then gets a node of its own below it).
// Append takes the holder's reference as a library of this compiler may:
// it keeps a reference of its own, and the holder releases its reference
// as it ends. On the probe's request (BORDER_THROW "container.<operation>")
// an operation raises this side's exception: Release and Create after doing
// their work, the others before.
class ListContainer final : public apputil_ns::libkcom_ns::T_ContainerSmartVec,
                            public apputil_ns::libkcom_ns::T_ContainerVecEdit,
                            public veltra_ns::T_ObjectInstance {
 public:
  void* DeletingDestructor(uint32_t flags) override {
    Clear(nullptr);
    Close();
    if (flags & 1) delete this;
    return this;
  }
  int32_t QueryInterface(const IDC_GUID* id, IDC_Unknown** out) override {
    if (ms_side::Scripted("container.QueryInterface")) ms_side::ThrowScripted("container.QueryInterface");
    IDC_Unknown* answer = nullptr;
    if (ms_side::SameGuid(id, IDC_Unknown::kId.guid) || ms_side::SameGuid(id, T_ContainerSmartVec::kId.guid)) {
      answer = static_cast<T_ContainerSmartVec*>(this);
    } else if (ms_side::SameGuid(id, T_ContainerVecEdit::kId.guid)) {
      answer = static_cast<T_ContainerVecEdit*>(this);
    } else if (ms_side::SameGuid(id, T_ObjectInstance::kId.guid)) {
      answer = static_cast<T_ObjectInstance*>(this);
    } else {
      return -1;
    }
    ++count_;
    *out = answer;
    return 0;
  }
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override {
    const uint32_t left = --count_;
    if (left == 0) {
      Trace("container.Destroyed");
      DeletingDestructor(1);
    }
    if (ms_side::Scripted("container.Release")) ms_side::ThrowScripted("container.Release");
    return left;
  }

  int32_t Count() override {
    if (ms_side::Scripted("container.Count")) ms_side::ThrowScripted("container.Count");
    return count_of_elements_;
  }
  int32_t Append(IDC_AutoSPtr<IDC_Unknown> element) override {
    Trace("container.Append");
    if (!element || count_of_elements_ == kRoom) return 0;
    element->AddRef();
    elements_[count_of_elements_++] = element.Get();
    if (node_ != nullptr) GiveNode(element.Get());
    return 1;
  }
  int32_t Get(IDC_Unknown** out, uint32_t index) override {
    if (ms_side::Scripted("container.Get")) ms_side::ThrowScripted("container.Get");
    if (out == nullptr || index >= static_cast<uint32_t>(count_of_elements_)) return 0;
    *out = elements_[index];
    (*out)->AddRef();
    return 1;
  }
  int32_t Insert(IDC_Unknown*, uint32_t index, IDC_AutoSPtr<IDC_Unknown> element) override {
    if (index != static_cast<uint32_t>(count_of_elements_)) return 0;
    return Append(static_cast<IDC_AutoSPtr<IDC_Unknown>&&>(element));
  }
  int32_t Remove(IDC_Unknown*, uint32_t index, uint32_t count) override {
    if (ms_side::Scripted("container.Remove")) ms_side::ThrowScripted("container.Remove");
    if (count == 0 || index + count > static_cast<uint32_t>(count_of_elements_)) return 0;
    for (uint32_t i = index; i < index + count; ++i) elements_[i]->Release();
    for (uint32_t i = index + count; i < static_cast<uint32_t>(count_of_elements_); ++i)
      elements_[i - count] = elements_[i];
    count_of_elements_ -= static_cast<int32_t>(count);
    return 1;
  }
  int32_t Clear(IDC_Unknown* undo) override {
    return count_of_elements_ == 0 ? 1 : Remove(undo, 0, static_cast<uint32_t>(count_of_elements_));
  }
  int32_t Move(IDC_Unknown*, uint32_t, uint32_t, uint32_t) override {
    if (ms_side::Scripted("container.Move")) ms_side::ThrowScripted("container.Move");
    return 0;
  }

  bool Discard() override { return Close(); }
  bool Create(IDC_Unknown*, Veltra_Iterator iterator, Veltra_Path path, const char* text) override {
    Close();
    node_ = Veltra_AllocMakeDir_tpsi(iterator, path, text, 0);
    if (ms_side::Scripted("container.Create")) ms_side::ThrowScripted("container.Create");
    return node_ != nullptr;
  }
  bool Close() override {
    if (node_ != nullptr) Veltra_Free_t(node_);
    node_ = nullptr;
    return true;
  }
  bool Open(Veltra_Iterator iterator, Veltra_Path path, const char* text) override {
    Close();
    node_ = Veltra_AllocIterator_tps(iterator, path, text);
    return node_ != nullptr;
  }

 private:
  // The element's storage made on a node "e<n>" below the container's.
  void GiveNode(IDC_Unknown* element) {
    IDC_Unknown* answer = nullptr;
    if (element->QueryInterface(&T_ObjectInstance::kId.guid, &answer) != 0) return;
    char name[16] = "e";
    ms_side::PutNumber(name, sizeof(name), count_of_elements_);
    static_cast<T_ObjectInstance*>(answer)->Create(nullptr, node_, nullptr, name);
    answer->Release();
  }

  Veltra_Iterator node_ = nullptr;
  static constexpr int32_t kRoom = 32;
  uint32_t count_ = 1;
  int32_t count_of_elements_ = 0;
  IDC_Unknown* elements_[kRoom] = {};
};

// A class of a loaded component library, made through its protocol.
int32_t MakeInLibrary(const char* module, const IDC_GUID* guid, IDC_Unknown** out, IDC_Unknown* context) {
  HMODULE library = GetModuleHandleA(module);
  if (library == nullptr) return -1;
  auto* make = reinterpret_cast<decltype(&Library_QKCom_yaa)>(GetProcAddress(library, "Library_QKCom_yaa"));
  if (make == nullptr) return -1;
  char name[40];
  ms_side::ClassTypeName(guid, name);
  Veltra_Type type = Veltra_AllocType_si(name, 0);
  const int32_t answer = make(type, out, context);
  Veltra_Free_y(type);
  return answer;
}

}  // namespace

extern "C" {

int Veltra_SetApplicationType(int type) {
  Trace("tandem.SetApplicationType", type);
  const int previous = g_application_type;
  g_application_type = type;
  return previous;
}

int Veltra_GetApplicationType(void) { return g_application_type; }

// The one library this companion opens; no other type is served.
struct OpenedLibrary {
  void* const* table;
};
OpenedLibrary g_timeline;

Veltra_Library Veltra_OpenLibrary_ys(Veltra_Type, const char* name) {
  if (name == nullptr || !ms_side::Same(name, "object.timeline")) return nullptr;
  if (g_timeline.table == nullptr) {
    HMODULE library = LoadLibraryA("border_timeline.dll");
    auto base = library != nullptr ? reinterpret_cast<decltype(&Library_Base_y)>(GetProcAddress(library, "Library_Base_y"))
                                   : nullptr;
    g_timeline.table = base != nullptr ? base(nullptr) : nullptr;
  }
  Trace("tandem.OpenLibrary timeline", g_timeline.table != nullptr);
  return g_timeline.table != nullptr ? reinterpret_cast<Veltra_Library>(&g_timeline) : nullptr;
}

void* const* Veltra_LibraryBase_j(Veltra_Library library) {
  return library != nullptr ? reinterpret_cast<OpenedLibrary*>(library)->table : nullptr;
}

int Veltra_AppendGuid_lai(Veltra_Selector selector, const IDC_GUID* guid, int number) {
  if (selector == nullptr || guid == nullptr) return 0;
  char name[40];
  ms_side::ClassTypeName(guid, name);
  Veltra_Type type = Veltra_AllocType_si(name, 0);
  const int appended = type != nullptr && Veltra_Append_lysi(selector, type, nullptr, number) == 1 ? 1 : 0;
  Veltra_Free_y(type);
  Trace("tandem.AppendGuid", number);
  return appended;
}

int Veltra_QKCom_aaa(const IDC_GUID* guid, IDC_Unknown** out, IDC_Unknown* context) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (guid == nullptr) return -1;
  if (ms_side::SameGuid(guid, libkcom_ns::GUID_VeltraItcContainer.guid)) {
    Trace("tandem.QKCom container");
    *out = static_cast<apputil_ns::libkcom_ns::T_ContainerSmartVec*>(new ListContainer);
    return 0;
  }
  const int32_t answer = MakeInLibrary("Mirelanta40SpfGuiexp.dll", guid, out, context);
  Trace("tandem.QKCom library", answer);
  return answer;
}

int Veltra_QueryNodeComponent_tiaa(Veltra_Iterator, int, const IDC_GUID*, IDC_Unknown** out) {
  if (out != nullptr) *out = nullptr;
  return -1;
}

IDC_Unknown* Veltra_QueryNodeHandle_tii(Veltra_Iterator, int, int) { return nullptr; }

}  // extern "C"
