// The companion's own components: the list container (class
// GUID_VeltraItcContainer) that panels keep their children in, and the undo
// record that tests hand to values as their undo context. Each component
// counts itself among the live ones while it exists.
//
// The container's node holds one directory per element, named "e<n>" by a
// running number ("next"), with the element's class identifier ("class")
// and the element's own node ("node"); "order" lists the names in list
// order ("e0,e2,e1"), so that moving an element rewrites one text and no
// element's node moves under it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kcom/component.h"
#include "kcom/tree_holders.h"
#include "kcom/tree_interfaces.h"
#include "own_components.h"
#include "trace_format.h"
#include "veltratandem/tandem_components_controls.h"
#include "veltratandem/tandem_controls.h"

namespace tandem_components {
namespace {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;
using standin_trace::Format;

volatile LONG g_live = 0;

kcom::T_ClassLock g_lock;

// Writes straight through to the node and records each in the trace.
class T_UndoRecord : public kcom::TComponent<T_UndoRecord, libkcom_ns::T_VeltraUndoRecord> {
 public:
  static constexpr IDC_NamedGUID kRecord = {
      {0x5D1C1D40, 0x0C4A, 0x4E57, {0x9A, 0x4D, 0x1E, 0x52, 0x73, 0x0B, 0x66, 0x21}}, "veltratandem::T_UndoRecord"};
  static const IDC_NamedGUID& ClassRecord() { return kRecord; }
  static kcom::T_ClassLock& ClassLock() { return g_lock; }

  int32_t Write32Bit(Veltra_Iterator iterator, Veltra_Path path, const char* text, int32_t value) override {
    const int32_t done = Fails("undo.Write32Bit") ? 0 : Veltra_Set32Bit_tpsi(iterator, path, text, value);
    Record(Format("undo.Write32Bit %s %d -> %d", Name(text), value, done));
    return done;
  }
  int32_t WriteFloat(Veltra_Iterator iterator, Veltra_Path path, const char* text, double value) override {
    const int32_t done = Fails("undo.WriteFloat") ? 0 : Veltra_SetFloat_tpsf(iterator, path, text, value);
    Record(Format("undo.WriteFloat %s %g -> %d", Name(text), value, done));
    return done;
  }
  int32_t WriteCString(Veltra_Iterator iterator, Veltra_Path path, const char* text, const char* value) override {
    const int32_t done = Fails("undo.WriteCString") ? 0 : Veltra_SetCString_tpss(iterator, path, text, value);
    Record(Format("undo.WriteCString %s %s -> %d", Name(text), value ? value : "(null)", done));
    return done;
  }

 private:
  static bool Fails(const char* call) { return VeltraTandem_TakeFailure(call) != 0; }
  static const char* Name(const char* text) { return text != nullptr ? text : "(null)"; }
  static void Record(const std::string& line) { VeltraTandem_Trace(line.c_str()); }

  LiveCount live_;
};

bool ParseGuid(const std::string& text, IDC_GUID* guid) {
  unsigned d1, d2, d3, b[8];
  if (sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
             &b[4], &b[5], &b[6], &b[7]) != 11)
    return false;
  guid->Data1 = d1;
  guid->Data2 = static_cast<uint16_t>(d2);
  guid->Data3 = static_cast<uint16_t>(d3);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<uint8_t>(b[i]);
  return true;
}

std::string ReadText(Veltra_Iterator node, const char* name) {
  int size = 0;
  if (Veltra_ReadSize_tpsi(node, nullptr, name, &size) == 0 || size < 0) return std::string();
  std::string text(static_cast<size_t>(size) + 1, '\0');
  if (Veltra_ReadString_tpssi(node, nullptr, name, &text[0], size + 1) == 0) return std::string();
  text.resize(strlen(text.c_str()));
  return text;
}

using ElementRef = IDC_AutoSPtr<IDC_Unknown>;

// One element and the name of its directory ("" while it has none).
struct Element {
  ElementRef object;
  std::string slot;
};

class T_ListContainer
    : public kcom::TComponent<T_ListContainer, apputil_ns::libkcom_ns::T_ContainerSmartVec,
                              apputil_ns::libkcom_ns::T_ContainerVecEdit, veltra_ns::T_ObjectInstance> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return libkcom_ns::GUID_VeltraItcContainer; }
  static kcom::T_ClassLock& ClassLock() { return g_lock; }

  ~T_ListContainer() override { ReleaseElements(kKeep); }

  // T_ContainerSmartVec
  int32_t Count() override { return static_cast<int32_t>(elements_.size()); }
  int32_t Append(ElementRef element) override { return Insert(nullptr, static_cast<uint32_t>(elements_.size()), std::move(element)); }
  int32_t Get(IDC_Unknown** out, uint32_t index) override {
    if (out == nullptr || index >= elements_.size()) return 0;
    *out = elements_[index].object.Get();
    (*out)->AddRef();
    return 1;
  }

  // T_ContainerVecEdit
  // Called as the real library, built by the other compiler, is called: the
  // callee ends the holder argument, so a refused element is released here.
  int32_t Insert(IDC_Unknown*, uint32_t index, ElementRef element) override {
    if (!element || index > elements_.size() || Fails("container.Append")) {
      element.Reset();
      return 0;
    }
    Element added{std::move(element), std::string()};
    if (node_ && !GiveSlot(added)) return 0;
    elements_.insert(elements_.begin() + index, std::move(added));
    WriteOrder();
    return 1;
  }
  int32_t Remove(IDC_Unknown*, uint32_t index, uint32_t count) override {
    if (count == 0 || index >= elements_.size() || count > elements_.size() - index) return 0;
    for (uint32_t i = index; i < index + count; ++i) DropSlot(elements_[i], true);
    elements_.erase(elements_.begin() + index, elements_.begin() + index + count);
    WriteOrder();
    return 1;
  }
  int32_t Clear(IDC_Unknown* undo) override {
    return elements_.empty() ? 1 : Remove(undo, 0, static_cast<uint32_t>(elements_.size()));
  }
  int32_t Move(IDC_Unknown*, uint32_t from, uint32_t to, uint32_t count) override {
    const size_t size = elements_.size();
    if (count == 0 || from >= size || count > size - from || to > size - count) return 0;
    std::vector<Element> moved(std::make_move_iterator(elements_.begin() + from),
                               std::make_move_iterator(elements_.begin() + from + count));
    elements_.erase(elements_.begin() + from, elements_.begin() + from + count);
    elements_.insert(elements_.begin() + to, std::make_move_iterator(moved.begin()),
                     std::make_move_iterator(moved.end()));
    WriteOrder();
    return 1;
  }

  // T_ObjectInstance
  bool Discard() override {
    ReleaseElements(kDiscard);
    node_.reset();
    return false;
  }
  // Makes the node and gives every element held so far a directory.
  bool Create(IDC_Unknown*, Veltra_Iterator iterator, Veltra_Path path, const char* text) override {
    if (Veltra_MakeDir_tps(iterator, path, text) != 1) return false;
    node_.reset(Veltra_AllocIterator_tps(iterator, path, text));
    if (!node_) return false;
    for (Element& element : elements_) GiveSlot(element);
    WriteOrder();
    return true;
  }
  bool Close() override {
    ReleaseElements(kClose);
    node_.reset();
    return true;
  }
  // Makes every stored element again by its class and opens it on its node.
  bool Open(Veltra_Iterator iterator, Veltra_Path path, const char* text) override {
    ReleaseElements(kClose);
    node_.reset(Veltra_AllocIterator_tps(iterator, path, text));
    if (!node_) return false;
    const std::string order = ReadText(node_.get(), "order");
    std::vector<std::string> opened;
    size_t at = 0;
    while (at < order.size()) {
      size_t comma = order.find(',', at);
      if (comma == std::string::npos) comma = order.size();
      const std::string slot = order.substr(at, comma - at);
      at = comma + 1;
      if (slot.empty()) continue;
      // A stored order that names an element twice would open its node
      // twice, and removing one copy would pull the node from under the
      // other: the element opens once.
      if (std::find(opened.begin(), opened.end(), slot) != opened.end()) {
        VeltraTandem_Trace(Format("container.Open skips the repeated entry %s", slot.c_str()).c_str());
        continue;
      }
      opened.push_back(slot);
      OpenElement(slot);
    }
    return true;
  }

 private:
  static bool Fails(const char* call) { return VeltraTandem_TakeFailure(call) != 0; }

  // An element that cannot be made again or refuses its node is left out
  // of the list, with a line that says which and why.
  void OpenElement(const std::string& slot) {
    const std::string class_text = ReadText(node_.get(), (slot + "/class").c_str());
    IDC_GUID guid;
    if (!ParseGuid(class_text, &guid)) {
      VeltraTandem_Trace(("container.Open " + slot + ": no class to make it by; dropped").c_str());
      return;
    }
    IDC_Unknown* made = nullptr;
    Veltra_QKCom_aaa(&guid, &made, nullptr);
    ElementRef element(made);
    if (made == nullptr) {
      VeltraTandem_Trace(("container.Open " + slot + ": class " + class_text + " cannot be made; dropped").c_str());
      return;
    }
    IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage = kcom::QueryAs<veltra_ns::T_ObjectInstance>(made);
    if (!storage || !storage->Open(node_.get(), nullptr, (slot + "/node").c_str())) {
      VeltraTandem_Trace(("container.Open " + slot + ": the element does not open on its node; dropped").c_str());
      return;
    }
    elements_.push_back(Element{std::move(element), slot});
  }

  // A directory of the element's own, its class and the element's Create
  // on "node" in it.
  bool GiveSlot(Element& element) {
    IDC_AutoSPtr<libkcom_ns::T_ReadGuid> reader = kcom::QueryAs<libkcom_ns::T_ReadGuid>(element.object.Get());
    IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage =
        kcom::QueryAs<veltra_ns::T_ObjectInstance>(element.object.Get());
    IDC_NamedGUID record = {};
    if (!reader || !storage || !reader->ReadClass(&record)) return false;
    int next = 0;
    Veltra_Read32Bit_tpsi(node_.get(), nullptr, "next", &next);
    const std::string slot = "e" + std::to_string(next);
    if (Veltra_Set32Bit_tpsi(node_.get(), nullptr, "next", next + 1) == 0) return false;
    if (Veltra_MakeDir_tps(node_.get(), nullptr, slot.c_str()) != 1) return false;
    if (Veltra_MakeString_tpss(node_.get(), nullptr, (slot + "/class").c_str(), GuidText(record.guid).c_str()) != 1 ||
        !storage->Create(nullptr, node_.get(), nullptr, (slot + "/node").c_str())) {
      Veltra_Remove_tpsi(node_.get(), nullptr, slot.c_str(), 1);
      return false;
    }
    element.slot = slot;
    return true;
  }

  // Lets the element go from its node; with `remove` its directory goes.
  void DropSlot(Element& element, bool remove) {
    IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage =
        kcom::QueryAs<veltra_ns::T_ObjectInstance>(element.object.Get());
    if (storage) storage->Close();
    if (remove && node_ && !element.slot.empty()) Veltra_Remove_tpsi(node_.get(), nullptr, element.slot.c_str(), 1);
  }

  void WriteOrder() {
    if (!node_) return;
    std::string order;
    for (const Element& element : elements_) {
      if (element.slot.empty()) continue;
      if (!order.empty()) order += ",";
      order += element.slot;
    }
    Veltra_SetCString_tpss(node_.get(), nullptr, "order", order.c_str());
  }

  enum Letting { kKeep, kClose, kDiscard };
  // Closing or discarding lets each element break the references it holds
  // (an element bound to the container's owner holds that owner).
  void ReleaseElements(Letting letting) {
    std::vector<Element> elements = std::move(elements_);
    elements_.clear();
    for (Element& element : elements) {
      if (letting == kKeep) continue;
      IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage =
          kcom::QueryAs<veltra_ns::T_ObjectInstance>(element.object.Get());
      if (!storage) continue;
      if (letting == kClose) {
        storage->Close();
      } else {
        storage->Discard();
      }
    }
  }

  std::vector<Element> elements_;
  kcom::IteratorHolder node_;
  LiveCount live_;
};

}  // namespace

std::string GuidText(const IDC_GUID& guid) {
  char text[40];
  snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
           guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
           guid.Data4[6], guid.Data4[7]);
  return text;
}

LiveCount::LiveCount() { InterlockedIncrement(&g_live); }
LiveCount::~LiveCount() { InterlockedDecrement(&g_live); }

bool MakeOwn(const IDC_GUID& guid, IDC_Unknown** out, IDC_Unknown*) {
  if (MakeDragDrop(guid, out)) return true;
  if (!interface_kcom_ns::IsEqualGuid(guid, libkcom_ns::GUID_VeltraItcContainer.guid)) return false;
  T_ListContainer* container = T_ListContainer::MakeObject();
  *out = container != nullptr ? container->Unknown() : nullptr;
  return true;
}

}  // namespace tandem_components

extern "C" interface_kcom_ns::IDC_Unknown* VeltraTandem_NewUndoRecord(void) {
  auto* record = tandem_components::T_UndoRecord::MakeObject();
  return record != nullptr ? record->Unknown() : nullptr;
}

extern "C" int VeltraTandem_LiveComponents(void) { return static_cast<int>(tandem_components::g_live); }
