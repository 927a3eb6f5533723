// The canvas node's view, made and replaced by write requests and destroyed
// with the node; reached through the data tree and the DLL.
#include <windows.h>

#include "canvas_editor/library_names.h"
#include "editor_dll.h"
#include "gtest/gtest.h"
#include "rzlibbase/base_context.h"
#include "rzlibbase/commands_controls.h"
#include "veltra/veltra.h"

namespace canvas_editor_test {
namespace {

using namespace canvas_editor_ns;

class CanvasNodeView : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("CanvasEditorLib.dll");
    ASSERT_NE(module_, nullptr);
    Veltra_MakeDir_tps(nullptr, nullptr, "/views");
    ASSERT_EQ(CANVAS_BIND(module_, MakeCanvasNode)(nullptr, nullptr, kNode), 1);
  }
  void TearDown() override {
    Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1);
    FreeLibrary(module_);
  }

  int Write(int32_t request, const void* data, int size) {
    return Veltra_Write_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[request], data, size);
  }
  int Read(int32_t request, void* word) {
    return Veltra_Read_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[request], word, 8);
  }
  CanvasView ReadView() {
    CanvasView view = nullptr;
    EXPECT_EQ(Veltra_Read_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[kRequestView], &view, 8), 1);
    return view;
  }
  static int Handles() { return RzLibBase_HandleCount(RzLibBase_Base(), 87); }

  static constexpr char kNode[] = "/views/node";
  HMODULE module_ = nullptr;
};

TEST_F(CanvasNodeView, BaseRequestMakesTheViewANewOneReplacesItTheNodeEndsIt) {
  const int before = Handles();
  main_ns::T_Base* base = RzLibBase_Base();
  ASSERT_EQ(Write(kRequestBase, &base, 8), 1) << "request 5 without request 8: no settings";
  CanvasView first = ReadView();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Handles(), before + 1) << "the view registers its command handle";

  // Request 8 then 5: a second view, the first destroyed.
  Veltra_MakeDir_tps(nullptr, nullptr, "/views/settings");
  Veltra_Iterator settings = Veltra_AllocIterator_tps(nullptr, nullptr, "/views/settings");
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(Write(kRequestSettings, &settings, 8), 1);
  ASSERT_EQ(Write(kRequestBase, &base, 8), 1);
  EXPECT_EQ(Handles(), before + 1) << "the old view went";
  Veltra_Free_t(settings);  // the caller's iterator stays the caller's

  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1), 1);
  EXPECT_EQ(Handles(), before) << "the node's view goes with the node";
}

// Requests 7 and 9 hand the application the view's settings object and its
// component wrapper, each with a reference of the caller's.
TEST_F(CanvasNodeView, Requests7And9HandOutTheViewsObjects) {
  Veltra_MakeDir_tps(nullptr, nullptr, "/views/settings");
  Veltra_Iterator settings = Veltra_AllocIterator_tps(nullptr, nullptr, "/views/settings");
  ASSERT_NE(settings, nullptr);
  main_ns::T_Base* base = RzLibBase_Base();
  ASSERT_EQ(Write(kRequestSettings, &settings, 8), 1);
  ASSERT_EQ(Write(kRequestBase, &base, 8), 1);
  Veltra_Free_t(settings);

  using interface_kcom_ns::IDC_Unknown;
  IDC_Unknown* object = nullptr;
  ASSERT_EQ(Read(kRequestViewObject, &object), 1);
  ASSERT_NE(object, nullptr);
  IDC_Unknown* first = nullptr;
  IDC_Unknown* second = nullptr;
  ASSERT_EQ(Read(kRequestComponent, &first), 1);
  ASSERT_EQ(Read(kRequestComponent, &second), 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second) << "one wrapper per view";
  EXPECT_NE(static_cast<void*>(first), static_cast<void*>(object));
  // The caller's references go; the view keeps its own until the node ends.
  object->Release();
  first->Release();
  second->Release();
}

}  // namespace
}  // namespace canvas_editor_test
