// Components 1000 and 1001 as the companion makes them: canvas views on new
// canvas nodes, handed out as their shells.
#include <windows.h>

#include "canvas_editor/library_names.h"
#include "editor_dll.h"
#include "gtest/gtest.h"
#include "rzlibbase/base_context.h"
#include "veltra/veltra.h"
#include "veltratandem/canvas_identifiers.h"
#include "veltratandem/tandem_components_controls.h"
#include "veltratandem/tandem_controls.h"

namespace canvas_editor_test {
namespace {

using namespace canvas_editor_ns;
using interface_kcom_ns::IDC_Unknown;

// Each case runs with this library as the component library and with the application base stored
// in the data tree, the pointer written as a 64-bit integer.
class CanvasComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    VeltraTandem_SetComponentLibraries(kLibraryName);
    Veltra_MakeDirTree_tps(nullptr, nullptr, "/env/application");
    main_ns::T_Base* base = RzLibBase_Base();
    Veltra_Set64Bit_tpsq(nullptr, nullptr, kApplicationBasePath, reinterpret_cast<intptr_t>(base));
  }
  // Closes the libraries before clearing their list, so the next case starts from a fresh setting.
  void TearDown() override {
    VeltraTandem_CloseLibraries();
    VeltraTandem_SetComponentLibraries(nullptr);
  }

  static bool IsCanvasView(IDC_Unknown* component) {
    IDC_Unknown* binding = nullptr;
    // A successful query hands out a reference, so it is released at once; only the fact that the
    // interface exists matters.
    if (component->QueryInterface(&canvas_ids_ns::kCanvasBinding.guid, &binding) != 0) return false;
    binding->Release();
    return true;
  }
};

TEST_F(CanvasComponents, AtTheCallersPlaceTheViewsNodeIsMadeUnderTheContextsIterator) {
  Veltra_MakeDirTree_tps(nullptr, nullptr, "/caller/place");
  Veltra_Iterator place = Veltra_AllocIterator_tps(nullptr, nullptr, "/caller/place");
  IDC_Unknown* context = VeltraTandem_NewCreationContext(place);
  // Freed before the component is requested, so the case also shows that the context does not
  // depend on the caller's iterator.
  Veltra_Free_t(place);
  IDC_Unknown* view = nullptr;
  ASSERT_EQ(Veltra_QKCom_aaa(&GUID_CanvasViewAtPlace.guid, &view, context), 0);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(IsCanvasView(view));
  EXPECT_NE(Veltra_IsExists_tps(nullptr, nullptr, "/caller/place/canvaseditor/view"), 0);
  view->Release();

  // A context without a place: -1 and a null component.
  IDC_Unknown* empty = VeltraTandem_NewCreationContext(nullptr);
  // A non-null marker: only a call that really writes null can pass the check below.
  view = reinterpret_cast<IDC_Unknown*>(0x1);
  EXPECT_EQ(Veltra_QKCom_aaa(&GUID_CanvasViewAtPlace.guid, &view, empty), -1);
  EXPECT_EQ(view, nullptr);
  empty->Release();
  context->Release();
  Veltra_Remove_tpsi(nullptr, nullptr, "/caller", 1);
}

TEST_F(CanvasComponents, TheFixedNodeViewLivesUnderTheStandaloneCanvas) {
  IDC_Unknown* view = nullptr;
  // Must come before the folder is made, because the missing stand-alone canvas is what gives -1.
  // The same call with the folder in place then gives 0.
  EXPECT_EQ(Veltra_QKCom_aaa(&GUID_CanvasViewFixed.guid, &view, nullptr), -1) << "no stand-alone canvas yet";
  Veltra_MakeDirTree_tps(nullptr, nullptr, kStandaloneCanvasPath);
  ASSERT_EQ(Veltra_QKCom_aaa(&GUID_CanvasViewFixed.guid, &view, nullptr), 0);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(IsCanvasView(view));
  // The node must exist at this literal path while the view is still held, hence the check before
  // the release.
  EXPECT_NE(Veltra_IsExists_tps(nullptr, nullptr, "/env/canvaseditor/canvas"), 0);
  view->Release();
  // The data tree outlasts the case, so a folder left here would make the -1 check fail on a
  // repeated run in the same process.
  Veltra_Remove_tpsi(nullptr, nullptr, kStandaloneCanvasPath, 1);
}

}  // namespace
}  // namespace canvas_editor_test
