// The project library loaded and unloaded at run time, as the companion
// library does: the use count shared by the process attachment and
// Library_Open_y, and project nodes that outlive the library.
#include <windows.h>

#include <string>

#include "base/handles.h"
#include "gtest/gtest.h"
#include "veltra/veltra.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

namespace {

using MakeFn = int (*)(Veltra_Iterator, Veltra_Path, const char*);
using TypeFn = int32_t (*)(Veltra_Type);

// The project library loaded for one scope (or until Unload).
class LoadedProject {
 public:
  LoadedProject() : module_(LoadLibraryA(PROJECT_DLL_PATH)) {}
  void Unload() { module_.reset(nullptr); }
  bool loaded() const { return static_cast<bool>(module_); }
  template <class Fn>
  Fn Get(const char* name) const {
    return module_.Proc<Fn>(name);
  }

 private:
  T_ModuleHandle module_;
};

class LibraryLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetModuleHandleA("Mirelanta40Projectexp.dll"), nullptr) << "the program must not link it";
    top_ = std::string("/") + testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, top_.c_str()), 1);
    home_ = Veltra_AllocIterator_tps(nullptr, nullptr, top_.c_str());
    project_type_ = Veltra_AllocType_si("object.rz-project", 0);
    foreign_type_ = Veltra_AllocType_si("object.composer", 0);
  }
  void TearDown() override {
    EXPECT_EQ(GetModuleHandleA("Mirelanta40Projectexp.dll"), nullptr) << "left loaded";
    Veltra_Free_y(project_type_);
    Veltra_Free_y(foreign_type_);
    Veltra_Free_t(home_);
    Veltra_Remove_tpsi(nullptr, nullptr, top_.c_str(), 1);
  }

  // Whether the data tree makes nodes of the project type now.
  bool TypeRegistered(const char* name) {
    const int made = Veltra_Make_tpsy(home_, nullptr, name, project_type_);
    if (made == 1) Veltra_Remove_tpsi(home_, nullptr, name, 1);
    return made == 1;
  }

  std::string top_;
  Veltra_Iterator home_ = nullptr;
  Veltra_Type project_type_ = nullptr;
  Veltra_Type foreign_type_ = nullptr;
};

TEST_F(LibraryLoadTest, OpensAndClosesShareTheAttachmentsUse) {
  {
    LoadedProject library;
    ASSERT_TRUE(library.loaded());
    auto open = library.Get<TypeFn>("Library_Open_y");
    auto close = library.Get<TypeFn>("Library_Close_y");
    EXPECT_TRUE(TypeRegistered("a"));
    EXPECT_EQ(open(project_type_), 1);
    EXPECT_EQ(open(project_type_), 1);
    close(project_type_);
    close(project_type_);
    EXPECT_TRUE(TypeRegistered("b")) << "two opens and two closes leave the attachment's use";
  }
  EXPECT_FALSE(TypeRegistered("c")) << "the detachment unregisters";
}

TEST_F(LibraryLoadTest, AForeignOpenTakesNoUse) {
  LoadedProject library;
  ASSERT_TRUE(library.loaded());
  auto open = library.Get<TypeFn>("Library_Open_y");
  auto close = library.Get<TypeFn>("Library_Close_y");
  auto base = library.Get<void* const* (*)(Veltra_Type)>("Library_Base_y");
  EXPECT_EQ(open(foreign_type_), 0);
  // Had the foreign open counted, this close would leave a use.
  close(project_type_);
  EXPECT_FALSE(TypeRegistered("a"));
  EXPECT_EQ(base(project_type_), nullptr) << "unregistered, every type is foreign";
  EXPECT_EQ(open(project_type_), 0);
}

// The library closed by the companion and unloaded while a project node
// lives: the data tree let the node go, it answers without its driver.
TEST_F(LibraryLoadTest, AProjectNodeOutlivesTheLibrary) {
  VeltraTandem_SetLibraryFile("object.rz-project", PROJECT_DLL_PATH);
  Veltra_Library opened = Veltra_OpenLibrary_ys(nullptr, "object.rz-project");
  ASSERT_NE(opened, nullptr);
  auto make = reinterpret_cast<MakeFn>(Veltra_LibraryBase_j(opened)[8]);
  ASSERT_EQ(make(home_, nullptr, "prj"), 1);
  void* object = nullptr;
  ASSERT_EQ(Veltra_Read_tpsyssi(home_, nullptr, "prj", nullptr, "object.project.get", &object, 8), 1);
  EXPECT_NE(object, nullptr);

  EXPECT_EQ(VeltraTandem_CloseLibraries(), 1);
  ASSERT_EQ(GetModuleHandleA("Mirelanta40Projectexp.dll"), nullptr);

  EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, "prj"), 1);
  object = nullptr;
  EXPECT_EQ(Veltra_Read_tpsyssi(home_, nullptr, "prj", nullptr, "object.project.get", &object, 8), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NOT_SUPPORTED);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Veltra_MakeDir_tps(home_, nullptr, "prj/child"), 1) << "its children are still a directory's";
  EXPECT_EQ(Veltra_Remove_tpsi(home_, nullptr, "prj", 1), 1);
  EXPECT_FALSE(TypeRegistered("again"));
}

// A project node left without its driver is a project whose taking over
// fails: the library loaded again answers 0 and removes the node with its
// children, as it does with any node it cannot make a project of.
TEST_F(LibraryLoadTest, MakeFromRemovesAProjectItCannotTakeOver) {
  {
    LoadedProject first;
    ASSERT_TRUE(first.loaded());
    ASSERT_EQ(first.Get<MakeFn>("Project_Make_tps")(home_, nullptr, "prj"), 1);
  }
  ASSERT_EQ(Veltra_MakeString_tpss(home_, nullptr, "prj/keep", "kept"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "src"), 1);
  LoadedProject second;
  ASSERT_TRUE(second.loaded());
  using MakeFromFn =
      int (*)(Veltra_Iterator, Veltra_Path, const char*, Veltra_Iterator, Veltra_Path, const char*);
  auto make_from = second.Get<MakeFromFn>("Project_MakeFrom_tpstps");
  EXPECT_EQ(make_from(home_, nullptr, "prj", home_, nullptr, "src"), 0);
  EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, "prj"), 0);
  second.Unload();
}

}  // namespace
