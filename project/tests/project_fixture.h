// Test support: the data tree's fixture (each test below a directory of its
// own), with the composer and timeline libraries opened, the companion's
// trace on and empty, application type 0, and the project handles a test
// makes freed.
#ifndef PROJECT_TESTS_PROJECT_FIXTURE_H_
#define PROJECT_TESTS_PROJECT_FIXTURE_H_

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "project/project.h"
#include "tree_listing.h"
#include "veltra/testing/tree_fixture.h"
#include "veltra/veltra.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

class ProjectFixture : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    Veltra_SetApplicationType(0);
    // Opened once for the process, so that every test's trace starts alike.
    for (const char* library : {"object.composer", "object.timeline"})
      ASSERT_NE(Veltra_OpenLibrary_ys(nullptr, library), nullptr) << library;
    VeltraTandem_EnableTrace(1);
    VeltraTandem_ClearTrace();
  }
  void TearDown() override {
    for (Project_Handle handle : handles_) Project_Free_h(handle);
    TreeFixture::TearDown();
    VeltraTandem_EnableTrace(0);
    VeltraTandem_ClearTrace();
    VeltraTandem_FailCall(nullptr, 0);
    for (const char* library : {"object.composer", "object.timeline"})
      VeltraTandem_SetLibraryFile(library, nullptr);
    Veltra_Remove_tpsi(nullptr, nullptr, "/base_type", 0);
  }

  // A project node at the name below the test's directory and a handle on
  // it (freed by the fixture).
  Project_Handle MakeProject(const char* name = "prj") {
    EXPECT_EQ(Project_Make_tps(home_, nullptr, name), 1) << name;
    return Handle(name);
  }
  Project_Handle Handle(const char* name) {
    Project_Handle handle = Project_AllocHandle_tps(home_, nullptr, name);
    if (handle != nullptr) handles_.push_back(handle);
    return handle;
  }

  // The application type, without the companion's trace line of setting it.
  static void SetApplicationType(int type) {
    Veltra_SetApplicationType(type);
    VeltraTandem_ClearTrace();
  }

  std::vector<std::string> List(const char* text) { return project_test::ListTree(home_, text); }

  std::vector<Project_Handle> handles_;
};

using Lines = std::vector<std::string>;

inline Lines Join(Lines head, const Lines& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Parts of a project tree as ListTree shows them from the project node.
namespace project_lines {
// "master.column" once built for application type 2.
const Lines kMasterColumn = {
    "settings/piece/master.column dir",
    "settings/piece/master.column/glyph object.composer",
    "settings/piece/master.column/glyph/glyph.kind string = standard",
    "settings/piece/master.column/metric dir",
    "settings/piece/master.column/metric/alignment.x int = 0",
};
const char kTimelineLink[] = "timeline/settings/master.column link -> ../../settings/piece/master.column";
// The composer's calls that make one glyph.
const Lines kGlyphCalls = {
    "composer.word8 glyph -> 1",
    "composer.word25 glyph -> h:glyph",
    "composer.word29 h:glyph -> 1",
    "composer.word24 h:glyph",
};
}  // namespace project_lines

#endif  // PROJECT_TESTS_PROJECT_FIXTURE_H_
