/*
 * Builds and frees the one registry of the library and answers the requests that reach canvas
 * nodes through their driver. The selector ties request names and component identifiers to
 * numbers, and each request callback turns its request type back into such a number before acting.
 * Write requests go to CanvasNodeRequestA, where settings wait in a global until a base request
 * makes a view from them. Read requests go to CanvasNodeRequestB, which makes the gadget on demand
 * and hands out pointers. A node owns its view and gadget, but only borrows its base.
 */
#include "registry.h"

#include <cstring>
#include <new>

#include "base/outside_call.h"
#include "canvas/app_base.h"
#include "canvas/canvas_view.h"
#include "canvas/input_scope.h"
#include "canvas_editor/library_names.h"
#include "core/canvas_log.h"
#include "node_gadget.h"
#include "veltratandem/tandem_components.h"

namespace canvas_editor_ns {
namespace {

using canvas_ns::T_CanvasView;

struct Registry {
  Veltra_Driver driver;
  Veltra_Type node_type;
  Veltra_Selector selector;
  Veltra_Type document_type;
};

Registry* g_registry = nullptr;
// The component factory's selector (published during the build).
Veltra_Selector g_component_selector = nullptr;
// What request 8 leaves for the next request 5 (our copy; the view made
// with it does not keep it).
Veltra_Iterator g_pending_settings = nullptr;

int AnswerOne(Veltra_DriverHandle) { return 1; }

// Takes a half-built registry too: BuildComponentSelector calls it when a step failed, so any
// member may still be null.
void FreeRegistry(Registry* registry) {
  if (registry->document_type != nullptr) Veltra_Free_y(registry->document_type);
  if (registry->selector != nullptr) Veltra_Free_l(registry->selector);
  if (registry->node_type != nullptr) Veltra_Free_y(registry->node_type);
  if (registry->driver != nullptr) Veltra_Free_d(registry->driver);
  delete registry;
}

// Number 0 is the node type itself, the request names follow from 1, and the two identifiers carry
// their component numbers. Each append stands before "&& all", so one failure does not skip the
// rest but still makes the result false.
bool AppendNames(Registry* registry) {
  bool all = Veltra_Append_lysi(registry->selector, registry->node_type, nullptr, 0) == 1;
  for (int32_t number = 1; number <= kRequestCount; ++number)
    all = Veltra_Append_lysi(registry->selector, nullptr, kRequestNames[number], number) == 1 && all;
  // The companion is outside code: asked through the border's guard.
  const auto append = [&](const interface_kcom_ns::IDC_NamedGUID& record, int number) {
    // A guarded call that yields no value counts as 0, which is a failed append.
    return seh_ns::TryOutside([&] { return Veltra_AppendGuid_lai(registry->selector, &record.guid, number); })
               .value_or(0) != 0;
  };
  all = append(GUID_CanvasViewAtPlace, kComponentAtPlace) && all;
  all = append(GUID_CanvasViewFixed, kComponentFixedNode) && all;
  return all;
}

CanvasNodeData* DataOf(Veltra_DriverHandle handle) {
  return static_cast<CanvasNodeData*>(Veltra_GetObject_h(handle));
}

// Without a registry the answer is -1, which matches no request, so both callbacks refuse it as
// not served.
int RequestNumber(Veltra_Type request) {
  return g_registry != nullptr ? Veltra_SelectorID_lys(g_registry->selector, request, nullptr) : -1;
}

// Returns the 0 that a request answers on failure, so a caller can set the code and leave in one
// statement.
int Refuse(Veltra_DriverHandle handle, int code) {
  Veltra_SetError_hi(handle, code);
  return 0;
}

// The view forgets its node first: its component shell, released with it,
// would otherwise take the node out of the tree while the node is going or
// is getting a new view. A listener of the view may be what asked (the node
// removed or given a new view from inside input): the view then ends once
// the input no longer walks its lists.
void DestroyView(CanvasNodeData* data) {
  if (data->view == nullptr) return;
  Veltra_Iterator none = nullptr;
  data->view->SetNodeIterator(&none);
  // The deletion may come later than this call, so the node's pointer is cleared at once and no
  // later request can hand out the ending view.
  canvas_ns::EndAfterInput([](void* view) { delete static_cast<T_CanvasView*>(view); }, data->view);
  data->view = nullptr;
}

// A new view replaces the node's: a gadget showing the old one goes first,
// so that it never draws a destroyed view.
void ReplaceView(CanvasNodeData* data, T_CanvasView* view) {
  // Giving a node the view it already has must change nothing; going on would destroy the view and
  // then store the dead pointer.
  if (data->view == view) return;
  if (data->gadget != nullptr) DropNodeGadget(data);
  DestroyView(data);
  data->view = view;
}

void SetBase(CanvasNodeData* data, main_ns::T_Base* base) {
  data->base = base;
  canvas_ns::SetCurrentApplicationBase(base);
}

// The data word is untyped memory, so it is copied bytewise, with no demand on its alignment. The
// caller must have checked that it is not null.
void* WordOf(const void* data) {
  void* word;
  memcpy(&word, data, sizeof(word));
  return word;
}

void SetWord(void* data, void* value) { memcpy(data, &value, sizeof(value)); }

bool EnsureGadget(Veltra_DriverHandle handle, CanvasNodeData* data) {
  if (data->gadget != nullptr) return true;
  // The iterator is only a probe that the handle has a node in the tree, hence the immediate free.
  // This failure sets no error code here, unlike a failed gadget below.
  Veltra_Iterator node = Veltra_AllocIterator_h(handle);
  if (node == nullptr) return false;
  Veltra_Free_t(node);
  if (!MakeNodeGadget(data)) {
    Veltra_SetError_hi(handle, kErrorNoGadget);
    return false;
  }
  return true;
}

// The view's component wrapper into the data word; 1 when there is one.
int ReadComponent(Veltra_DriverHandle handle, CanvasNodeData* data, void* out) {
  (void)handle;
  // The word is cleared as well as 0 answered, so the caller is not left with the stale value it
  // passed in.
  if (data->view == nullptr) {
    SetWord(out, nullptr);
    return 0;
  }
  interface_kcom_ns::IDC_Unknown* wrapper = data->view->ComponentForApplication();
  SetWord(out, wrapper);
  return wrapper != nullptr ? 1 : 0;
}

}  // namespace

bool BuildComponentSelector() {
  if (g_registry != nullptr) return true;
  // The braces null every member, which FreeRegistry relies on after a partial build.
  Registry* registry = new (std::nothrow) Registry{};
  if (registry == nullptr) {
    CANVAS_LOG("\aCanvasEditor: no memory for the library registry");
    return false;
  }
  registry->selector = Veltra_AllocSelector();
  registry->document_type = Veltra_AllocType_si(kDocumentNodeType, 0);
  // Readers of ComponentSelector can see the selector from here on, while HasRegistry stays false
  // until the build has succeeded.
  g_component_selector = registry->selector;
  registry->node_type = Veltra_AllocType_si(kCanvasNodeType, 0);
  bool named = false;
  if (registry->selector != nullptr) named = AppendNames(registry);
  // A directory driver: a canvas node holds entries (the module tag).
  registry->driver = Veltra_AllocDirDriver_ysi6(registry->node_type, nullptr, sizeof(CanvasNodeData),
                                                &CanvasNodeCreate, &CanvasNodeDestroy, &CanvasNodeRequestA,
                                                &CanvasNodeRequestB, &AnswerOne, &AnswerOne);
  // All three parts are required: a missing name or identifier fails the build just as a missing
  // driver does, and the early selector is withdrawn again.
  if (registry->driver == nullptr || registry->selector == nullptr || !named) {
    FreeRegistry(registry);
    g_component_selector = nullptr;
    CANVAS_LOG("\aCanvasEditor: library registry not built");
    return false;
  }
  g_registry = registry;
  return true;
}

// Withdraws the selector before freeing it. Calling this without a registry is harmless, and
// leaves no settings behind, because they are stored only while a registry can number the request.
void ReleaseComponentSelector() {
  g_component_selector = nullptr;
  if (g_registry == nullptr) return;
  FreeRegistry(g_registry);
  g_registry = nullptr;
  Veltra_Free_t(g_pending_settings);
  g_pending_settings = nullptr;
}

bool HasRegistry() { return g_registry != nullptr; }

Veltra_Selector ComponentSelector() { return g_component_selector; }
Veltra_Type CanvasNodeType() { return g_registry != nullptr ? g_registry->node_type : nullptr; }

// The second handle is ignored: a node starts empty instead of sharing another node's view and
// gadget, which both nodes would then destroy.
int CanvasNodeCreate(Veltra_DriverHandle handle, Veltra_DriverHandle) {
  if (CanvasNodeData* data = DataOf(handle)) *data = CanvasNodeData{};
  return 1;
}

// The gadget goes before the view it shows, as in ReplaceView. The base is left alone because the
// node does not own it.
int CanvasNodeDestroy(Veltra_DriverHandle handle) {
  CanvasNodeData* data = DataOf(handle);
  if (data == nullptr) return 1;
  if (data->gadget != nullptr) DropNodeGadget(data);
  DestroyView(data);
  return 1;
}

int CanvasNodeRequestA(Veltra_DriverHandle handle, Veltra_Type request, void* data_word, int access) {
  CanvasNodeData* data = DataOf(handle);
  const int number = RequestNumber(request);
  // The number is checked before the access: writing request 3 with 8 bytes sets error 8, while
  // writing the settings with 4 bytes sets error 10.
  if (number != kRequestSettings && number != kRequestBase) {
    CANVAS_LOG("\aCanvasEditor: write request %d not served", number);
    return Refuse(handle, kErrorNotServed);
  }
  if (access != kAccessOneWord || data_word == nullptr || data == nullptr) return Refuse(handle, kErrorAccess);
  if (number == kRequestSettings) {
    // A copy: the caller keeps its iterator, and a pending one that no view
    // took is ours to free.
    Veltra_Free_t(g_pending_settings);
    Veltra_Iterator settings = static_cast<Veltra_Iterator>(WordOf(data_word));
    g_pending_settings = settings != nullptr ? Veltra_Clone_t(settings) : nullptr;
    return 1;
  }
  main_ns::T_Base* base = static_cast<main_ns::T_Base*>(WordOf(data_word));
  SetBase(data, base);
  T_CanvasView* view = T_CanvasView::Make(base, g_pending_settings);
  // Settings serve one base request only. A second one without new settings makes its view with
  // null.
  Veltra_Free_t(g_pending_settings);
  g_pending_settings = nullptr;
  ReplaceView(data, view);
  if (view != nullptr) {
    // The new view learns its node only after ReplaceView has detached the old view from it.
    Veltra_Iterator node = Veltra_AllocIterator_h(handle);
    view->SetNodeIterator(&node);
    Veltra_Free_t(node);
  }
  return 1;
}

int CanvasNodeRequestB(Veltra_DriverHandle handle, Veltra_Type request, void* data_word, int access) {
  CanvasNodeData* data = DataOf(handle);
  const int number = RequestNumber(request);
  if (data == nullptr) return Refuse(handle, kErrorNotServed);
  switch (number) {
    case kRequestMakeGadget:
      return EnsureGadget(handle, data) ? 1 : 0;
    case kRequestDropGadget:
      if (data->gadget != nullptr) DropNodeGadget(data);
      return 1;
    case kRequestView:
      if (data_word == nullptr) return Refuse(handle, kErrorAccess);
      SetWord(data_word, data->view);
      return 1;
    case kRequestWindow:
      // Asking for the window does not make a gadget, while kRequestGadget below does.
      if (data->gadget == nullptr) return Refuse(handle, kErrorNoGadget);
      if (data_word == nullptr) return Refuse(handle, kErrorAccess);
      SetWord(data_word, NodeGadgetWindowObject(data));
      return 1;
    case kRequestGadget:
      if (access != kAccessOneWord || data_word == nullptr) return Refuse(handle, kErrorAccess);
      // No Refuse here, since EnsureGadget has set the code where it sets one.
      if (!EnsureGadget(handle, data)) return 0;
      SetWord(data_word, NodeGadgetObject(data));
      return 1;
    case kRequestViewObject: {
      if (access != kAccessOneWord || data_word == nullptr) return Refuse(handle, kErrorAccess);
      if (data->view == nullptr) {
        CANVAS_LOG("\aCanvasEditor: request 7 on a node without view");
        // The word stays as it came, and the answer says only whether it was non-null, so a zeroed
        // word gives 0.
        return WordOf(data_word) != nullptr ? 1 : 0;
      }
      interface_kcom_ns::IDC_Unknown* object = data->view->SettingsForApplication();
      SetWord(data_word, object);
      return object != nullptr ? 1 : 0;
    }
    case kRequestComponent:
      // With two words the second is input, a view for the node to take over, and the first
      // receives the component wrapper. A null second word makes this a plain read of the current
      // view.
      if (access == kAccessTwoWords && data_word != nullptr) {
        void* words[2];
        memcpy(words, data_word, sizeof(words));
        if (words[1] != nullptr) {
          SetBase(data, canvas_ns::ApplicationBaseAtFixedPath());
          ReplaceView(data, static_cast<T_CanvasView*>(words[1]));
        }
        return ReadComponent(handle, data, data_word);
      }
      if (access == kAccessOneWord && data_word != nullptr) return ReadComponent(handle, data, data_word);
      // Any other size ends here, for example 12 bytes, with error 10.
      CANVAS_LOG("\aCanvasEditor: request 9 with access %d", access);
      return Refuse(handle, kErrorAccess);
    default:
      CANVAS_LOG("\aCanvasEditor: read request %d not served", number);
      return Refuse(handle, kErrorNotServed);
  }
}

}  // namespace canvas_editor_ns
