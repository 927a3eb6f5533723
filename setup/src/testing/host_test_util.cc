/*
 * Builds the surroundings in which host scans and plug-in jobs are tested, and takes them away
 * again. SetUp empties the host table, the job list and the scan flags, which outlive a single
 * test, and points the source path at "current" in the tree. Tests then fill that folder with
 * MakeSourceFolder and bring in an editor's registry keys and folders with ImportFixture. Whatever
 * lands outside the tree is noted in owned_keys_ or outside_, and TearDown works through both
 * lists before the base class cleans up.
 */
#include "testing/host_test_util.h"

#include <fstream>
#include <sstream>

#include "base/env.h"
#include "base/files.h"
#include "base/handles.h"
#include "base/testing/test_tree.h"
#include "setup/texts.h"

namespace setup_ns {

const std::vector<std::string>& MediumPluginFiles() {
  static const std::vector<std::string> kFiles = {
      "vf-korval-mirelanta.prm",
      "fx-korval-mirelanta.prm",
      ".ae\\korval-mirelanta.aex",
      ".ae\\presets\\Korval - Mirelanta\\Glow.ffx",
      ".corel\\mirelant.vfx",
      ".corel\\KorvalMirelanta20Corel4.vft",
      ".edius7\\korval-mirelanta.tpi",
      ".edius\\tpd\\Mirelanta.tpd",
      ".ofx\\Mirelanta.ofx.bundle\\Contents\\Info.plist",
      ".ofx\\Mirelanta.ofx.bundle\\Contents\\Win64\\Mirelanta.ofx",
      ".pinnacle\\korval-mirelanta2.fex",
      ".pinnacle\\korval-mirelanta-filter.fxt",
      ".pinnacle\\korval-mirelanta-transition.fxt",
      ".pinnacle\\korval-mirelanta.png",
      ".pinnacle\\korval-mirelanta.fex",
      ".pinnacle\\mirelanta-filter.xml",
      ".pinnacle\\mirelanta-transition.xml",
      ".pinnacle\\mirelanta.bmp",
      ".avid\\korval-mirelanta.avx",
      "korval-mirelanta-mm3.dll",
      ".mm\\Korval-Mirelanta\\Mirelanta.xml",
      ".mm\\Korval-Mirelanta\\Mirelanta.dll",
      ".mm\\Korval-Mirelanta\\Soft.mprj",
      ".magix\\korval-mirelanta_x64.dll",
      ".magix\\korval-mirelanta-SingleFx.vsx",
      ".magix\\korval-mirelanta-transition.vxx",
      ".cyberlink\\KorvalMirelanta20.dll",
      ".cyberlink\\KorvalMirelanta20_ENU.xml",
  };
  return kFiles;
}

void HostTest::SetUp() {
  CopyTest::SetUp();
  FreeHostTable();
  FreeJobList();
  ResetScanFlags();
  SetVariableText(kVarSrcAppPath, tree_.Path("current").c_str(), kCodePageSystem);
  tree_.MakeDir("hosts");
  // A real scan for PowerDirector makes its shared folder.
  RemoveAtEnd(Text(ProgramFilesFolder()) + "\\CyberLink\\Shared files");
}

void HostTest::TearDown() {
  FreeHostTable();
  FreeJobList();
  ResetScanFlags();
  SetVideoMemoryQuery(nullptr);
  for (const std::string& key : owned_keys_) IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, key.c_str(), 1);
  // Newest first: if "X" was noted and made, and later "X\b" was noted, the inner folder goes
  // before its parent.
  for (auto at = outside_.rbegin(); at != outside_.rend(); ++at) IDL_DeleteAll(at->c_str());
  CopyTest::TearDown();
}

void HostTest::MakeSourceFolder() {
  for (const std::string& file : MediumPluginFiles()) tree_.Write("current\\" + file, Versioned("1.0.0") + file);
  // Movie Maker's plug-in is a COM server that the deployment registers.
  CopyFileA(SETUP_COM_SERVER_PATH, tree_.Path("current\\korval-mirelanta-mm3.dll").c_str(), FALSE);
  OwnKey("Software\\KorvalTest\\korval-mirelanta-mm3.dll");
}

std::string HostTest::Resolve(const std::string& text) const {
  struct Placeholder {
    const char* name;
    std::string value;
  };
  const Placeholder placeholders[] = {
      {"@ROOT@", HostsRoot()},
      {"@PROGRAMFILES@", Text(GetProgramFilesFolder())},
      {"@COMMONAPPDATA@", Text(CommonAppDataFolder())},
  };
  std::string result = text;
  for (const Placeholder& placeholder : placeholders) {
    // Searches from the start again after each replacement, so it ends because no value contains
    // its own placeholder.
    for (size_t at; (at = result.find(placeholder.name)) != std::string::npos;)
      result.replace(at, strlen(placeholder.name), placeholder.value);
  }
  return result;
}

std::string HostTest::ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // The marker tells a missing file from an empty one, which gives "".
  if (!file) return "<missing>";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void HostTest::MakeOutsideFolder(const std::string& path) {
  // Must come before the folder is made, since afterwards nothing on the path would be missing and
  // nothing would be noted.
  RemoveAtEnd(path);
  IDL_MakeDirPath(path.c_str());
}

void HostTest::RemoveAtEnd(const std::string& path) {
  // The highest folder of the path that is missing now is what the test
  // makes, and what it takes away again.
  std::string top;
  // For "C:\P\X\Y" with just "C:\P" present, top becomes "C:\P\X\Y", then "C:\P\X", and the latter
  // is noted. A path that exists leaves top empty, so folders that were there before the test are
  // not deleted.
  for (std::string at = path; !at.empty() && !Exists(at);) {
    top = at;
    const size_t cut = at.find_last_of('\\');
    if (cut == std::string::npos) break;
    at.resize(cut);
  }
  if (!top.empty()) outside_.push_back(top);
}

void HostTest::ImportFixture(const std::string& name) {
  const std::string folder = SETUP_HOST_FIXTURES_DIR;
  const std::string reg = ReadFileBytes(folder + name + ".reg");
  if (reg != "<missing>") {
    // Values of a .reg file write each backslash twice.
    std::string root = HostsRoot();
    std::string escaped;
    // Both paths are escaped in one pass and split again at the bar, a character that no Windows
    // path can hold.
    for (char c : Resolve("@ROOT@|@PROGRAMFILES@")) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const size_t bar = escaped.find('|');
    std::string text = reg;
    for (size_t at; (at = text.find("@ROOT@")) != std::string::npos;) text.replace(at, 6, escaped.substr(0, bar));
    for (size_t at; (at = text.find("@PROGRAMFILES@")) != std::string::npos;)
      text.replace(at, 14, escaped.substr(bar + 1));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // Regedit takes such a line as a comment. The prefix has 8 characters, so a key ending at
      // index 17 has 17 - 7 = 10 of them, without the carriage return. Keys are noted before the
      // import, so they are removed even if it fails.
      if (line.rfind("; owns: ", 0) == 0) owned_keys_.push_back(line.substr(8, line.find_last_not_of("\r") - 7));
    }
    const std::string file = tree_.Write("import-" + name + ".reg", text);
    int code = -1;
    const std::string output = RunTool("regedit.exe /S \"" + file + "\"", &code);
    EXPECT_EQ(0, code) << output;
  }
  const std::string dirs = ReadFileBytes(folder + name + ".dirs");
  if (dirs == "<missing>") return;
  std::istringstream lines(dirs);
  for (std::string line; std::getline(lines, line);) {
    // The file was read in binary, so Windows line ends leave a carriage return that would become
    // part of the path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const bool is_file = line.rfind("file ", 0) == 0;
    const std::string path = Resolve(is_file ? line.substr(5) : line);
    const std::string made = is_file ? path.substr(0, path.find_last_of('\\')) : path;
    // Folders below the hosts root go with the tree; others are noted here, before they are made.
    if (made.rfind(HostsRoot(), 0) != 0) RemoveAtEnd(made);
    IDL_MakeDirPath(made.c_str());
    if (is_file) {
      std::ofstream out(path, std::ios::binary);
      // An older version than the 1.0.0 of the source folder's files.
      out << Versioned("0.5.0");
    }
  }
}

}  // namespace setup_ns
