// Building blocks of component classes: the recursive class lock, the
// counted object with one table per interface (primary first), its query
// order, and the factory objects a model answers for its editor and its
// run-time GUI.
//
// A class derives from TComponent<Class, Primary, Further...> and supplies
//   static const IDC_NamedGUID& ClassRecord();
//   static T_ClassLock& ClassLock();   (one per class, or one per library)
//   static constexpr bool kAnswersClassId;  (optional, default true)
//   int32_t QueryFurther(const IDC_GUID& id, IDC_Unknown** out);  (optional)
// and is made with TComponent::MakeObject(...).
#ifndef KCOM_COMPONENT_H_
#define KCOM_COMPONENT_H_

#include <windows.h>

#include <new>
#include <utility>

#include "base/export_boundary.h"
#include "base/outside_call.h"
#include "kcom/kcom.h"
#include "rzlibbase/autosptr.h"

namespace kcom {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;
using interface_kcom_ns::IsEqualGuid;

// A recursive lock, made with the static objects of the module and deleted
// with them.
class T_ClassLock {
 public:
  T_ClassLock() { InitializeCriticalSection(&section_); }
  ~T_ClassLock() { DeleteCriticalSection(&section_); }
  T_ClassLock(const T_ClassLock&) = delete;
  T_ClassLock& operator=(const T_ClassLock&) = delete;

  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

class T_ClassLockScope {
 public:
  explicit T_ClassLockScope(T_ClassLock& lock) : lock_(lock) { lock_.Enter(); }
  ~T_ClassLockScope() { lock_.Leave(); }
  T_ClassLockScope(const T_ClassLockScope&) = delete;
  T_ClassLockScope& operator=(const T_ClassLockScope&) = delete;

 private:
  T_ClassLock& lock_;
};

// Answers a query with `offered`: its count raised, 0.
inline int32_t Offer(IDC_Unknown* offered, IDC_Unknown** out) {
  offered->AddRef();
  *out = offered;
  return 0;
}

// An object's answer to a query, through the border's guard (the object may
// be outside code's): -1 when it raised or refused, and then *out is null.
inline int32_t QueryThrough(IDC_Unknown* object, const IDC_GUID& id, IDC_Unknown** out) {
  if (out == nullptr) return -1;
  *out = nullptr;
  IDC_Unknown* answer = nullptr;
  if (object == nullptr || seh_ns::TryOutside([&] { return object->QueryInterface(&id, &answer); }).value_or(-1) != 0 ||
      answer == nullptr)
    return -1;
  *out = answer;
  return 0;
}

// Gives back a reference to an object that may be outside code's, through
// the border's guard; a Release that raised counts as given back.
inline void ReleaseThrough(IDC_Unknown* object) {
  if (object != nullptr) seh_ns::TryOutside([&] { return object->Release(); });
}

// The interface I of an object, counted, or an empty holder.
template <class I>
IDC_AutoSPtr<I> QueryAs(IDC_Unknown* object) {
  IDC_Unknown* answer = nullptr;
  if (QueryThrough(object, I::kId.guid, &answer) != 0) return IDC_AutoSPtr<I>();
  // Every interface derives from IDC_Unknown alone, so the answered table is
  // the interface's own.
  return IDC_AutoSPtr<I>(static_cast<I*>(answer));
}

// A counted reference of one's own to an object.
inline IDC_AutoSPtr<IDC_Unknown> Share(IDC_Unknown* object) {
  if (object != nullptr) object->AddRef();
  return IDC_AutoSPtr<IDC_Unknown>(object);
}

template <class Class, class Primary, class... Further>
class TComponent : public Primary, public Further... {
 public:
  // Every operation below is called through the table by code we may not
  // build: none lets one of our exceptions pass. A query that raised
  // answers -1 (each answer sets *out only once it holds its count).
  int32_t QueryInterface(const IDC_GUID* id, IDC_Unknown** out) override {
    return seh_ns::CalledOperation(-1, [&] { return QueryWork(id, out); });
  }

  uint32_t AddRef() override {
    return seh_ns::CalledOperation(0u, [this] { return static_cast<uint32_t>(InterlockedIncrement(&count_)); });
  }

  // The count stays 1 while the destructor runs, so that an AddRef and
  // Release pair made from inside it destroys nothing a second time. The
  // destruction gives back what the object holds, outside objects included:
  // their calls go through the border's guard, and the destruction as a
  // whole runs under it too, so that an outside exception that a missed call
  // let through is taken here, and the class lock is left on every path (a
  // lock never left would block every later Release of the class).
  uint32_t Release() override {
    return seh_ns::CalledOperation(0u, [this] {
      T_ClassLockScope scope(Class::ClassLock());
      if (InterlockedDecrement(&count_) != 0) return static_cast<uint32_t>(count_);
      InterlockedExchange(&count_, 1);
      T_ClassLockScope destroying(Class::ClassLock());
      seh_ns::TryOutside([this] { DeletingDestructor(1); });
      return 0u;
    });
  }

  void ReadGuid(IDC_NamedGUID* out) override {
    seh_ns::CalledOperation([out] {
      if (out != nullptr) *out = Class::ClassRecord();
    });
  }

  // A new object with count 1 owned by the caller, made under the class
  // lock; null when it cannot be allocated.
  template <class... Args>
  static Class* MakeObject(Args&&... args) {
    T_ClassLockScope scope(Class::ClassLock());
    Class* object = new (std::nothrow) Class(std::forward<Args>(args)...);
    if (object != nullptr) object->AddRef();
    return object;
  }

  Primary* PrimaryInterface() { return this; }
  IDC_Unknown* Unknown() { return static_cast<Primary*>(this); }

 protected:
  // The table's first slot: a partner built by the other compiler destroys
  // through it, and so does Release.
  void* DeletingDestructor(uint32_t flags) override {
    void* const self = this;
    seh_ns::CalledOperation([this, flags] {
      if (flags & 1) {
        delete this;
      } else {
        this->~TComponent();
      }
    });
    return self;
  }

  TComponent() = default;
  // Virtual for the classes below; its slots follow the interface's
  // operations, which keep their places.
  virtual ~TComponent() = default;

  // Step (6) of the query order: what the class hands on, -1 by default.
  int32_t QueryFurther(const IDC_GUID&, IDC_Unknown**) { return -1; }

 private:
  int32_t QueryWork(const IDC_GUID* id, IDC_Unknown** out) {
    if (id == nullptr || out == nullptr) return -1;
    if (IsEqualGuid(*id, IDC_Unknown::kId.guid) || (AnswersClassId() && IsEqualGuid(*id, Class::ClassRecord().guid)) ||
        IsEqualGuid(*id, Primary::kId.guid))
      return Offer(static_cast<Primary*>(this), out);
    IDC_Unknown* further = nullptr;
    ((further == nullptr && IsEqualGuid(*id, Further::kId.guid) ? (further = static_cast<Further*>(this)) : nullptr),
     ...);
    if (further != nullptr) return Offer(further, out);
    return static_cast<Class*>(this)->QueryFurther(*id, out);
  }

  static constexpr bool AnswersClassId() {
    if constexpr (HasClassIdSwitch<Class>(0)) {
      return Class::kAnswersClassId;
    } else {
      return true;
    }
  }
  template <class C>
  static constexpr auto HasClassIdSwitch(int) -> decltype(C::kAnswersClassId, bool()) {
    return true;
  }
  template <class C>
  static constexpr bool HasClassIdSwitch(...) {
    return false;
  }

  volatile LONG count_ = 0;
};

// The one object a component may hand the queries it does not answer to:
// the owner it was bound to, or an aggregated container. Held counted;
// holding the same object again keeps one reference.
class T_HeldObject {
 public:
  IDC_Unknown* Get() const { return held_.Get(); }
  void Hold(IDC_Unknown* object) {
    if (object == held_.Get()) return;
    held_ = Share(object);
  }
  // Takes over the reference in the holder.
  void Adopt(IDC_AutoSPtr<IDC_Unknown> object) { held_ = std::move(object); }
  void Drop() { held_.Reset(); }
  // The held object's answer; -1 when nothing is held. A refusal is passed
  // on as the held object gave it.
  int32_t Query(const IDC_GUID& id, IDC_Unknown** out) const {
    if (!held_) return -1;
    IDC_Unknown* const held = held_.Get();
    return seh_ns::TryOutside([&] { return held->QueryInterface(&id, out); }).value_or(-1);
  }

 private:
  IDC_AutoSPtr<IDC_Unknown> held_;
};

// The object a model answers for GUID_ModelSettings or GUID_ModelSpecifyGui:
// new on every query, holding one reference on the model. `Make` builds the
// gadget from the model; `Tag` gives each kind of maker its own class (and
// lock).
template <class Tag>
class TGuiMaker : public TComponent<TGuiMaker<Tag>, main_ns::kcom_ns::T_MakeGui> {
 public:
  using MakeFunction = main_ns::T_Gui* (*)(IDC_Unknown* model);

  TGuiMaker(IDC_Unknown* model, MakeFunction make) : model_(Share(model)), make_(make) {}

  static const IDC_NamedGUID& ClassRecord() { return Tag::kRecord; }
  static T_ClassLock& ClassLock() {
    static T_ClassLock lock;
    return lock;
  }
  // Answers IDC_Unknown and T_MakeGui only.
  static constexpr bool kAnswersClassId = false;

  main_ns::T_Gui* MakeGui() override {
    return seh_ns::CalledOperation(static_cast<main_ns::T_Gui*>(nullptr),
                                   [this] { return make_ != nullptr ? make_(model_.Get()) : nullptr; });
  }

  // The answer to a factory query: *out is the new maker, or null with -1.
  static int32_t Answer(IDC_Unknown* model, MakeFunction make, IDC_Unknown** out) {
    TGuiMaker* maker = TGuiMaker::MakeObject(model, make);
    *out = maker != nullptr ? maker->Unknown() : nullptr;
    return maker != nullptr ? 0 : -1;
  }

 private:
  IDC_AutoSPtr<IDC_Unknown> model_;
  MakeFunction make_;
};

}  // namespace kcom

#endif  // KCOM_COMPONENT_H_
