// What the host tests share: a source folder with a stand-in of every
// plug-in file, the editors' registry fixtures (imported with the prefix's
// own regedit) with their folder trees, and the clean-up of everything a
// test put into the prefix outside its own tree.
#ifndef SETUP_SRC_HOST_TEST_UTIL_H_
#define SETUP_SRC_HOST_TEST_UTIL_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/registry.h"
#include "testing/copy_test_util.h"
#include "setup/host_jobs.h"
#include "setup/hosts.h"
#include "setup/requesters.h"
#include "testing/tool_test_util.h"

namespace setup_ns {

// Every plug-in file of the medium, by its path in the source folder.
const std::vector<std::string>& MediumPluginFiles();

class HostTest : public CopyTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The source folder "current" of the tree with every plug-in file.
  void MakeSourceFolder();
  // Imports "<name>.reg" and makes "<name>.dirs" (either may be missing);
  // "@ROOT@" stands for the tree's "hosts" folder, "@PROGRAMFILES@" and
  // "@COMMONAPPDATA@" for the prefix's folders.
  void ImportFixture(const std::string& name);
  // Makes a folder outside the tree; the test's end removes what it made.
  void MakeOutsideFolder(const std::string& path);
  // Removes the folder at the test's end when the test made it.
  void RemoveAtEnd(const std::string& path);
  // A registry key the test made and removes at its end.
  void OwnKey(const std::string& key) { owned_keys_.push_back(key); }

  // The path of a fixture path ("@ROOT@\...") in this run.
  std::string Resolve(const std::string& text) const;
  std::string HostsRoot() const { return tree_.Path("hosts"); }

  static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  static std::string ReadFileBytes(const std::string& path);

 private:
  std::vector<std::string> owned_keys_;
  std::vector<std::string> outside_;
};

}  // namespace setup_ns

#endif  // SETUP_SRC_HOST_TEST_UTIL_H_
