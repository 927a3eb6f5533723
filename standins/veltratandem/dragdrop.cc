// The companion's drag-and-drop components: a drop target whose
// registration hands a window and a drop handler to OLE's RegisterDragDrop
// (through an IDropTarget that passes each call on with the point and an
// effect to fill), and a drag source that runs DoDragDrop and answers the
// effect. A test may script the drag source's outcome instead of a real
// drag, which would wait for the mouse.
#include <windows.h>
#include <ole2.h>

#include <string>

#include "kcom/component.h"
#include "own_components.h"
#include "trace_format.h"
#include "veltratandem/canvas_identifiers_controls.h"
#include "veltratandem/tandem_components.h"
#include "veltratandem/tandem_controls.h"

namespace tandem_components {
namespace {

using namespace canvas_ids_ns;
using interface_kcom_ns::IDC_GUID;
using standin_trace::Format;

// One lock serves all three component classes below: the drop data, the drop target and the drag
// source.
kcom::T_ClassLock g_dnd_lock;
int32_t g_drag_outcome = -1;  // -1: a real DoDragDrop

void Record(const std::string& line) { VeltraTandem_Trace(line.c_str()); }

// The data of one OLE call as the drop handler sees it.
class T_DropData : public kcom::TComponent<T_DropData, IDC_DropPosition, IDC_DropEffect> {
 public:
  // This record is the class's own, as MakeDragDrop does not offer drop data by identifier; Pass
  // makes it directly.
  static constexpr IDC_NamedGUID kRecord = {
      {0x5D1C1D50, 0x0C4A, 0x4E57, {0x9A, 0x4D, 0x1E, 0x52, 0x73, 0x0B, 0x66, 0x30}}, "veltratandem::T_DropData"};
  static const IDC_NamedGUID& ClassRecord() { return kRecord; }
  static kcom::T_ClassLock& ClassLock() { return g_dnd_lock; }
  T_DropData(int32_t x, int32_t y) : x_(x), y_(y) {}
  // Writes through both pointers unchecked, so a handler must pass two valid addresses.
  void ReadPosition(int32_t* x, int32_t* y) override { *x = x_, *y = y_; }
  void SetEffect(int32_t effect) override { effect_ = effect; }
  int32_t Effect() override { return effect_; }

 private:
  int32_t x_, y_;
  // Stays 0 unless the handler calls SetEffect, so a handler that does nothing refuses the drop.
  int32_t effect_ = 0;
};

// OLE's side of a registered window.
class T_OleDropTarget final : public IDropTarget {
 public:
  // The reference taken here lasts until the destructor, so the handler outlives every call OLE
  // can still make through this target.
  explicit T_OleDropTarget(IDC_DropHandler* handler) : handler_(handler) { handler_->AddRef(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&count_);
    if (left == 0) delete this;
    // Answers the local copy, because count_ is gone once the object has deleted itself.
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
    return Pass(pt, effect, &IDC_DropHandler::DragEnter);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL pt, DWORD* effect) override {
    return Pass(pt, effect, &IDC_DropHandler::DragOver);
  }
  // OLE gives neither a point nor an effect when the drag leaves, so this call skips Pass and
  // makes no drop data.
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    handler_->DragLeave();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
    return Pass(pt, effect, &IDC_DropHandler::Drop);
  }

 private:
  ~T_OleDropTarget() { handler_->Release(); }
  // Shared path of DragEnter, DragOver and Drop: wraps the point, which OLE gives in screen
  // coordinates, in a fresh T_DropData, calls the chosen handler method with it and turns the
  // effect left there into OLE's answer.
  HRESULT Pass(POINTL pt, DWORD* effect, void (IDC_DropHandler::*call)(IDC_Unknown*)) {
    T_DropData* data = T_DropData::MakeObject(pt.x, pt.y);
    if (data == nullptr) return E_OUTOFMEMORY;
    (handler_->*call)(data->Unknown());
    // Any effect other than 0 becomes a copy: a handler that sets 2 still reports DROPEFFECT_COPY,
    // which is 1. The effect must be read before the Release below, which may destroy the data.
    if (effect != nullptr) *effect = data->Effect() != 0 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    data->Release();
    return S_OK;
  }
  IDC_DropHandler* handler_;
  // Starts at 1 for the creator, which gives that reference up in Register.
  volatile LONG count_ = 1;
};

// Ties one window at a time to a drop handler. window_ is set only while a registration made here
// stands, and ole_ records that an OleInitialize is still to be balanced.
class T_DropTargetComponent : public kcom::TComponent<T_DropTargetComponent, IDC_DropRegistration> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return kDropTargetClass; }
  static kcom::T_ClassLock& ClassLock() { return g_dnd_lock; }

  int32_t Register(HWND window, IDC_DropHandler* handler) override {
    // The old registration goes first, even when the new arguments are then refused, so a call
    // with a null window or handler unregisters and answers -1.
    Revoke();
    if (window == nullptr || handler == nullptr) return -1;
    // Done once per component and kept across later registrations. S_FALSE, meaning OLE was
    // already initialised on this thread, counts as success too and needs its own OleUninitialize.
    if (!ole_) ole_ = SUCCEEDED(OleInitialize(nullptr));
    T_OleDropTarget* target = new T_OleDropTarget(handler);
    const HRESULT result = RegisterDragDrop(window, target);
    // After a failed registration this is the last reference, so the target is deleted here and
    // lets go of the handler.
    target->Release();  // OLE holds its own reference
    Record(Format("dnd.Register -> 0x%08lx", static_cast<unsigned long>(result)));
    if (FAILED(result)) return -1;
    // Set only on success, so that Revoke never withdraws a registration that this component did
    // not make.
    window_ = window;
    return 0;
  }

 private:
  friend class kcom::TComponent<T_DropTargetComponent, IDC_DropRegistration>;
  ~T_DropTargetComponent() override {
    // Must come before OleUninitialize, since RevokeDragDrop needs OLE still initialised.
    Revoke();
    if (ole_) OleUninitialize();
  }
  void Revoke() {
    if (window_ == nullptr) return;
    const HRESULT result = RevokeDragDrop(window_);
    Record(Format("dnd.Revoke -> 0x%08lx", static_cast<unsigned long>(result)));
    window_ = nullptr;
  }
  LiveCount live_;
  HWND window_ = nullptr;
  bool ole_ = false;
};

// The drag: the mouse's left button held, Escape cancels.
class T_OleDropSource : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource) ? this : nullptr;
    return *out != nullptr ? S_OK : E_NOINTERFACE;
  }
  // The source lives on Run's stack, so references are not counted and Release never deletes;
  // DoDragDrop returns before the object goes.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Tested before the button, so Escape wins when both change at once.
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Data that offers no format: the canvas's elements read the companion's
// object, not the clipboard formats.
class T_OleDataObject : public IDataObject {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject) ? this : nullptr;
    return *out != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // OLE's contract wants the target device cleared even when the call is not implemented.
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

class T_DragSourceComponent : public kcom::TComponent<T_DragSourceComponent, IDC_DragSource, IDC_DropEffect> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return kDragSourceClass; }
  static kcom::T_ClassLock& ClassLock() { return g_dnd_lock; }

  void SetData(IDC_Unknown* data) override {
    // Taking the new reference before dropping the old one keeps the object alive when the same
    // one is set again. Null just clears, as the destructor does.
    if (data != nullptr) data->AddRef();
    if (data_ != nullptr) data_->Release();
    data_ = data;
  }
  // Answers 0 however the drag ends; the outcome is read through Effect.
  int32_t Run() override {
    // A scripted outcome of 1 leaves Effect at 1 and touches no OLE; 0 plays a drag that was not
    // dropped.
    if (g_drag_outcome >= 0) {
      effect_ = g_drag_outcome;
      Record(Format("dnd.Run scripted -> %d", effect_));
      return 0;
    }
    const bool ole = SUCCEEDED(OleInitialize(nullptr));
    T_OleDataObject data;
    T_OleDropSource source;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    if (ole) OleUninitialize();
    // The effect counts only after a real drop; a cancelled or failed drag gives 0.
    effect_ = result == DRAGDROP_S_DROP ? static_cast<int32_t>(effect) : 0;
    Record(Format("dnd.Run -> %d", effect_));
    return 0;
  }
  void SetEffect(int32_t effect) override { effect_ = effect; }
  int32_t Effect() override { return effect_; }

 private:
  friend class kcom::TComponent<T_DragSourceComponent, IDC_DragSource, IDC_DropEffect>;
  ~T_DragSourceComponent() override { SetData(nullptr); }
  LiveCount live_;
  IDC_Unknown* data_ = nullptr;
  int32_t effect_ = 0;
};

}  // namespace

// True means the identifier is one of the two classes here, even if making the object failed and
// *out is null. False leaves *out untouched. The new object's first reference passes to the
// caller.
bool MakeDragDrop(const IDC_GUID& guid, IDC_Unknown** out) {
  if (interface_kcom_ns::IsEqualGuid(guid, kDropTargetClass.guid)) {
    T_DropTargetComponent* made = T_DropTargetComponent::MakeObject();
    *out = made != nullptr ? made->Unknown() : nullptr;
    return true;
  }
  if (interface_kcom_ns::IsEqualGuid(guid, kDragSourceClass.guid)) {
    T_DragSourceComponent* made = T_DragSourceComponent::MakeObject();
    *out = made != nullptr ? made->Unknown() : nullptr;
    return true;
  }
  return false;
}

}  // namespace tandem_components

// Read at the start of each run, so it also affects drag sources made earlier.
extern "C" void VeltraTandem_SetDragOutcome(int effect) { tandem_components::g_drag_outcome = effect; }
