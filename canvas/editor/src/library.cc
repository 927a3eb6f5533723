#include "library.h"

#include "canvas/element_makers.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_view_shell.h"
#include "canvas/image_buffer.h"
#include "canvas/scene_listener.h"
#include "core/canvas_log.h"
#include "gui/module.h"
#include "registry.h"

namespace canvas_editor_ns {
namespace {

HINSTANCE g_module = nullptr;
// Not locked: the companion opens and closes from one thread, and attach
// and detach run under the loader's lock.
int32_t g_use_count = 0;

void SetUp() {
  intui_gui::SetWideText(true);
  // Before the library's first window: its classes are registered wide.
  intui_gui::SetWideWindowsPermitted(true);
  canvas_ns::SetElementMakers(canvas_ns::SceneElementMakers());
  // A view's component is its shell.
  canvas_ns::SetViewWrapperMaker([](canvas_ns::T_CanvasView* view) -> interface_kcom_ns::IDC_Unknown* {
    canvas_ns::T_CanvasViewShell* shell = canvas_ns::T_CanvasViewShell::Create(view);
    return shell != nullptr ? shell->Unknown() : nullptr;
  });
  canvas_ns::SetListenerFunctionTable(static_cast<const canvas_ns::T_CanvasFunctionTable*>(LibraryFunctionTable()));
  // A pool that cannot be made leaves the library without a registry: every
  // later component request then finds none.
  if (!canvas_ns::CreateMemoryPools()) {
    CANVAS_LOG("\aCanvasEditor: image pools not made, library without registry");
    return;
  }
  BuildComponentSelector();
}

void TearDown() {
  ReleaseComponentSelector();
  canvas_ns::ReleaseMemoryPools();
  CANVAS_LOG("CanvasEditor: library state released");
}

}  // namespace

void SetModuleHandle(HINSTANCE instance) { g_module = instance; }
HINSTANCE ModuleHandle() { return g_module; }

void AddLibraryUse() {
  if (g_use_count++ <= 0) SetUp();
}

void DropLibraryUse() {
  if (--g_use_count == 0) TearDown();
}

int32_t LibraryUseCount() { return g_use_count; }

}  // namespace canvas_editor_ns
