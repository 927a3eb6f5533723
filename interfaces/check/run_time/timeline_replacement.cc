// The timeline component library of the other side: the library protocol's
// function table with the words a project tree is built with, and one
// component object that answers the timeline's manager, its parameters, its
// object factory and the object made. The companion here opens it for the
// type "object.timeline".
#include "ms_side.h"
#include "kcom/kcom.h"
#include "project/library_protocol.h"
#include "timeline/table_words.h"
#include "timeline/timeline_components.h"

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;
using ms_side::Trace;

namespace {

// One object serves all three interfaces through separate base parts, so a cast decides which
// function table the caller gets, while the single count_ covers references taken through any of
// them.
class Timeline final : public interface_kcom_ns::IDC_TimelineParams,
                       public interface_kcom_ns::IDC_Query,
                       public interface_kcom_ns::IDC_VumData {
 public:
  void* DeletingDestructor(uint32_t flags) override {
    if (flags & 1) delete this;
    return this;
  }
  // An unknown id returns -1 with the count and *out untouched; a known one adds a reference that
  // the caller must release.
  int32_t QueryInterface(const IDC_GUID* id, IDC_Unknown** out) override {
    IDC_Unknown* answer = nullptr;
    // The base id, the manager and both parameter ids share one answer, so asking for IDC_Unknown
    // gives the same pointer from whichever part it is asked.
    if (ms_side::SameGuid(id, IDC_Unknown::kId.guid) || ms_side::SameGuid(id, kcom_ns::GUID_TimelineObjectManager.guid) ||
        ms_side::SameGuid(id, kcom_ns::GUID_TimelineParam.guid) || ms_side::SameGuid(id, main_ns::kcom_ns::T_TimelineParam.guid)) {
      answer = static_cast<IDC_TimelineParams*>(this);
    } else if (ms_side::SameGuid(id, main_ns::kcom_ns::T_Query.guid)) {
      answer = static_cast<IDC_Query*>(this);
    } else if (ms_side::SameGuid(id, main_ns::kcom_ns::T_VumData.guid)) {
      answer = static_cast<IDC_VumData*>(this);
    } else {
      return -1;
    }
    ++count_;
    *out = answer;
    return 0;
  }
  uint32_t AddRef() override { return ++count_; }
  // The last release returns a literal 0 because count_ no longer exists once
  // DeletingDestructor(1) has deleted the object.
  uint32_t Release() override {
    if (--count_ != 0) return count_;
    Trace("timeline.Destroyed");
    DeletingDestructor(1);
    return 0;
  }
  // IDC_TimelineParams
  int32_t SetParameter(int32_t id, int32_t kind, const void*, int32_t, int32_t) override {
    if (ms_side::Scripted("timeline.SetParameter")) ms_side::ThrowScripted("timeline.SetParameter");
    Trace("timeline.SetParameter", id);
    Trace("timeline.SetParameter.kind", kind);
    return 0;
  }
  // IDC_Query: the object made is this one again.
  int32_t Create(const IDC_NamedGUID* what, IDC_Unknown** out, IDC_Unknown*) override {
    if (what == nullptr || !ms_side::SameGuid(&what->guid, kcom_ns::GUID_TimelineCreateObject.guid)) return -1;
    // The throw comes before *out is written and the reference is added, so a scripted failure
    // leaves the count as it was.
    if (ms_side::Scripted("timeline.Create")) ms_side::ThrowScripted("timeline.Create");
    Trace("timeline.Create");
    *out = static_cast<IDC_TimelineParams*>(this);
    // The caller owns this reference separately: a fresh object goes from 1 to 2 and then needs
    // two releases to be destroyed.
    AddRef();
    return 0;
  }
  // IDC_VumData
  int32_t SetParameter(int32_t id, const void* data, int32_t size, int32_t) override {
    int32_t value = 0;
    // Only a four-byte value is read; with any other size data is not touched and 0 is traced.
    if (size == static_cast<int32_t>(sizeof(value))) memcpy(&value, data, sizeof(value));
    Trace("vum.SetParameter", id);
    Trace("vum.SetParameter.value", value);
    return 0;
  }

 private:
  // Starts at 1 for the creator, which is why TimelineObject hands out the new object without
  // AddRef.
  uint32_t count_ = 1;
};

// The table's words, each a plain C function.
int32_t MakeNode(Veltra_Iterator iterator, Veltra_Path path, const char* name) {
  // Only success matters here, so the handle is freed at once and the answer is 1, or 0 when no
  // handle came back.
  Veltra_Iterator made = Veltra_AllocMakeDir_tpsi(iterator, path, name, 0);
  Trace("timeline.MakeNode", made != nullptr);
  if (made == nullptr) return 0;
  Veltra_Free_t(made);
  return 1;
}
void FreeHandle(void* handle) {
  Trace("timeline.FreeHandle");
  Veltra_Free_t(static_cast<Veltra_Iterator>(handle));
}
void* AllocHandle(Veltra_Iterator iterator, Veltra_Path path, const char* name) {
  Trace("timeline.AllocHandle");
  return Veltra_AllocIterator_tps(iterator, path, name);
}
int32_t InitTimeline(void*, int32_t) { return 1; }
IDC_Unknown* TimelineObject(void*) {
  Trace("timeline.TimelineObject");
  return static_cast<interface_kcom_ns::IDC_TimelineParams*>(new Timeline);
}

// Static storage starts zeroed, so words that Library_Base_y does not fill stay null.
void* g_table[96];

}  // namespace

// The type argument is ignored, and repeated calls store the same pointers and return the same
// table, which the caller must not free.
extern "C" void* const* Library_Base_y(Veltra_Type) {
  g_table[timeline_ns::kWordMakeNode] = reinterpret_cast<void*>(&MakeNode);
  g_table[timeline_ns::kWordFreeHandle] = reinterpret_cast<void*>(&FreeHandle);
  g_table[timeline_ns::kWordAllocHandle] = reinterpret_cast<void*>(&AllocHandle);
  g_table[timeline_ns::kWordInitTimeline] = reinterpret_cast<void*>(&InitTimeline);
  g_table[timeline_ns::kWordTimelineObject] = reinterpret_cast<void*>(&TimelineObject);
  return g_table;
}
