// Project nodes and handles: making, making from a source, the generation
// number, handles sharing the newest iterator, and copies.
#include <windows.h>

#include <cstring>

#include "project_fixture.h"

namespace {

using ProjectNodeTest = ProjectFixture;

TEST_F(ProjectNodeTest, MakeRefusesAnOccupiedName) {
  EXPECT_EQ(Project_Make_tps(home_, nullptr, "prj"), 1);
  EXPECT_EQ(Veltra_IsEqual_tpsiys(home_, nullptr, "prj", 0, nullptr, "object.rz-project"), 1);
  EXPECT_EQ(Veltra_IsDir_tps(home_, nullptr, "prj"), 1);
  EXPECT_EQ(Project_Make_tps(home_, nullptr, "prj"), 0);
  ASSERT_EQ(Veltra_MakeString_tpss(home_, nullptr, "text", "kept"), 1);
  EXPECT_EQ(Project_Make_tps(home_, nullptr, "text"), 0);
  EXPECT_EQ(List(nullptr), (Lines{"prj object.rz-project", "text string = kept"}));
}

}  // namespace

namespace {

// The project object that a node's driver keeps, read through the data tree.
void* ObjectOf(Veltra_Iterator at, const char* text) {
  void* object = nullptr;
  if (Veltra_Read_tpsyssi(at, nullptr, text, nullptr, "object.project.get", &object, sizeof(object)) != 1)
    return nullptr;
  return object;
}

// MakeFrom makes a project node from a source or takes an existing one; a
// node of another kind at the target is removed with its children.
TEST_F(ProjectNodeTest, MakeFromTakesAProjectAndRemovesAnythingElse) {
  struct Case {
    const char* label;
    const char* target;
    const char* source;
    bool answers;  // nonzero
    Lines after;   // the test directory afterwards
  };
  const Case cases[] = {
      {"free address",
       "new",
       "src",
       true,
       {"old object.rz-project", "old/keep int = 1", "text string = kept", "src dir",
        "new object.rz-project"}},
      {"existing project",
       "old",
       "src",
       true,
       {"old object.rz-project", "old/keep int = 1", "text string = kept", "src dir"}},
      {"existing text",
       "text",
       "src",
       false,
       {"old object.rz-project", "old/keep int = 1", "src dir"}},
      {"existing directory with children",
       "src/inner",
       "src",
       false,
       {"old object.rz-project", "old/keep int = 1", "text string = kept", "src dir"}},
      {"missing source onto a free address",
       "new",
       "missing",
       false,
       {"old object.rz-project", "old/keep int = 1", "text string = kept", "src dir"}},
      {"missing source onto a project",
       "old",
       "missing",
       false,
       {"old object.rz-project", "old/keep int = 1", "text string = kept", "src dir"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Project_Make_tps(home_, nullptr, "old"), 1);
    ASSERT_EQ(Veltra_Make32Bit_tpsi(home_, nullptr, "old/keep", 1), 1);
    ASSERT_EQ(Veltra_MakeString_tpss(home_, nullptr, "text", "kept"), 1);
    ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "src"), 1);
    if (strcmp(c.target, "src/inner") == 0) {
      ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "src/inner"), 1);
      ASSERT_EQ(Veltra_Make32Bit_tpsi(home_, nullptr, "src/inner/x", 2), 1);
    }
    EXPECT_EQ(Project_MakeFrom_tpstps(home_, nullptr, c.target, home_, nullptr, c.source) != 0, c.answers);
    EXPECT_EQ(List(nullptr), c.after);
    for (const char* name : {"old", "text", "src", "new"}) Veltra_Remove_tpsi(home_, nullptr, name, 1);
  }
}

// With target "." the iterator's own node is the target: a project is taken
// over; any other node answers 0 and stays, as the data tree removes no node
// that an iterator stands on.
TEST_F(ProjectNodeTest, MakeFromOntoTheIteratorsOwnNode) {
  ASSERT_EQ(Project_Make_tps(home_, nullptr, "prj"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "dir"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "src"), 1);
  Veltra_Iterator project = Veltra_AllocIterator_tps(home_, nullptr, "prj");
  Veltra_Iterator dir = Veltra_AllocIterator_tps(home_, nullptr, "dir");
  EXPECT_NE(Project_MakeFrom_tpstps(project, nullptr, ".", home_, nullptr, "src"), 0);
  EXPECT_EQ(Project_MakeFrom_tpstps(dir, nullptr, ".", home_, nullptr, "src"), 0);
  EXPECT_EQ(List(nullptr), (Lines{"prj object.rz-project", "dir dir", "src dir"}));
  Veltra_Free_t(project);
  Veltra_Free_t(dir);
}

TEST_F(ProjectNodeTest, MakeFromUnderItsSecondName) {
  using MakeFrom9 = int (*)(Veltra_Iterator, Veltra_Path, const char*, Veltra_Iterator, Veltra_Path,
                            const char*, Veltra_Iterator, Veltra_Path, const char*);
  auto second = reinterpret_cast<MakeFrom9>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("Mirelanta40Projectexp.dll"), "Project_MakeFrom_tpstpstps")));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "src"), 1);
  EXPECT_NE(second(home_, nullptr, "prj", home_, nullptr, "src", nullptr, nullptr, "ignored"), 0);
  EXPECT_EQ(Veltra_IsEqual_tpsiys(home_, nullptr, "prj", 0, nullptr, "object.rz-project"), 1);
}

TEST_F(ProjectNodeTest, GenerationIsReadAndWrittenThroughAHandle) {
  Project_Handle handle = MakeProject();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Project_ReadGenVersion_h(handle), 0);
  EXPECT_EQ(Project_WriteGenVersion_hi(handle, 7), 1);
  EXPECT_EQ(Project_LastError(), 0u);
  EXPECT_EQ(Project_ReadGenVersion_h(handle), 7);
  EXPECT_EQ(List("prj"), Lines{"genversion int = 7"});
  EXPECT_EQ(Project_WriteGenVersion_hi(handle, -3), 1);
  EXPECT_EQ(Project_ReadGenVersion_h(handle), -3);
}

// A "genversion" that cannot hold a number: the write answers 0 with last
// error 1; only handle functions touch the last error.
TEST_F(ProjectNodeTest, UnwritableGenerationSetsTheLastError) {
  Project_Handle handle = MakeProject();
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "prj/genversion"), 1);
  EXPECT_EQ(Project_WriteGenVersion_hi(handle, 7), 0);
  EXPECT_EQ(Project_LastError(), 1u);
  EXPECT_EQ(Project_Make_tps(home_, nullptr, "other"), 1);
  EXPECT_EQ(Project_AllocHandle_tps(home_, nullptr, "missing"), nullptr);
  EXPECT_EQ(Project_LastError(), 1u) << "making nodes and handles leaves the last error";
  EXPECT_EQ(Project_ReadGenVersion_h(handle), 0);
  EXPECT_EQ(Project_LastError(), 0u);
  EXPECT_EQ(Project_WriteGenVersion_hi(nullptr, 1), 0);
  EXPECT_EQ(Project_LastError(), 1u);
  Project_Free_h(nullptr);
  EXPECT_EQ(Project_LastError(), 0u);
}

TEST_F(ProjectNodeTest, HandlesOnlyOnProjectNodes) {
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "dir"), 1);
  EXPECT_EQ(Project_AllocHandle_tps(home_, nullptr, "dir"), nullptr);
  EXPECT_EQ(Project_AllocHandle_tps(home_, nullptr, "missing"), nullptr);
  EXPECT_NE(MakeProject(), nullptr);
}

// Every handle of a node works through the newest handle's iterator, which
// the node's object owns: freeing a handle leaves the others working.
TEST_F(ProjectNodeTest, HandlesOfOneNodeShareTheNewestIterator) {
  ASSERT_EQ(Project_Make_tps(home_, nullptr, "prj"), 1);
  Project_Handle first = Project_AllocHandle_tps(home_, nullptr, "prj");
  Project_Handle second = Project_AllocHandle_tps(home_, nullptr, "prj");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(Project_WriteGenVersion_hi(first, 3), 1);
  EXPECT_EQ(Project_ReadGenVersion_h(second), 3);
  Project_Free_h(second);
  EXPECT_EQ(Project_ReadGenVersion_h(first), 3);
  EXPECT_EQ(Project_WriteGenVersion_hi(first, 4), 1);
  Project_Handle third = Project_AllocHandle_tps(home_, nullptr, "prj");
  Project_Free_h(first);
  EXPECT_EQ(Project_ReadGenVersion_h(third), 4);
  Project_Free_h(third);
}

// Taking a node over from a source keeps its object: earlier handles stay
// valid.
TEST_F(ProjectNodeTest, MakeFromKeepsEarlierHandlesValid) {
  Project_Handle handle = MakeProject();
  ASSERT_EQ(Project_WriteGenVersion_hi(handle, 5), 1);
  void* object = ObjectOf(home_, "prj");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "src"), 1);
  EXPECT_NE(Project_MakeFrom_tpstps(home_, nullptr, "prj", home_, nullptr, "src"), 0);
  EXPECT_EQ(ObjectOf(home_, "prj"), object);
  EXPECT_EQ(Project_ReadGenVersion_h(handle), 5);
  EXPECT_EQ(Project_WriteGenVersion_hi(handle, 6), 1);
  EXPECT_EQ(Project_ReadGenVersion_h(handle), 6);
}

// A copy made by the data tree gets an empty object of its own.
TEST_F(ProjectNodeTest, CopiesGetAnObjectOfTheirOwn) {
  Project_Handle handle = MakeProject();
  ASSERT_EQ(Project_WriteGenVersion_hi(handle, 2), 1);
  ASSERT_EQ(Veltra_Copy_tpstpsiii(home_, nullptr, "prj", home_, nullptr, "copy", 0, 0, 1), 1);
  EXPECT_EQ(List(nullptr), (Lines{"prj object.rz-project", "prj/genversion int = 2", "copy object.rz-project",
                                  "copy/genversion int = 2"}));
  void* original = ObjectOf(home_, "prj");
  void* copy = ObjectOf(home_, "copy");
  EXPECT_NE(original, nullptr);
  EXPECT_NE(copy, nullptr);
  EXPECT_NE(original, copy);
  Project_Handle copy_handle = Handle("copy");
  ASSERT_NE(copy_handle, nullptr);
  EXPECT_EQ(Project_WriteGenVersion_hi(copy_handle, 9), 1);
  EXPECT_EQ(Project_ReadGenVersion_h(handle), 2);
  EXPECT_EQ(Project_ReadGenVersion_h(copy_handle), 9);
}

// Requests the driver does not serve, and buffers too small for an address.
TEST_F(ProjectNodeTest, RequestsAnsweredByTheDriver) {
  ASSERT_EQ(Project_Make_tps(home_, nullptr, "prj"), 1);
  void* buffer[2] = {nullptr, nullptr};
  EXPECT_EQ(Veltra_Read_tpsyssi(home_, nullptr, "prj", nullptr, "object.project.get", buffer, 4), 0);
  EXPECT_EQ(Veltra_Read_tpsyssi(home_, nullptr, "prj", nullptr, "object.project.newhandle", buffer, 4), 0);
  EXPECT_EQ(buffer[0], nullptr);
  EXPECT_EQ(Veltra_Read_tpsyssi(home_, nullptr, "prj", nullptr, "object.rz-project", buffer, 8), 0);
  EXPECT_EQ(Veltra_Write_tpsyssi(home_, nullptr, "prj", nullptr, "object.project.get", buffer, 8), 0);
}

}  // namespace
