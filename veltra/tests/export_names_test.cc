// Every name of the library's module-definition file is reachable through
// LoadLibrary and GetProcAddress, and no name is exported twice.
#include <windows.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// ReadDefFile turns the lines after EXPORTS into pairs of name and target, and the test looks each
// pair up in the loaded DLL. A name with a target must resolve to the same address as that target.
struct ExportLine {
  std::string name;
  std::string target;  // the entry point a second name shares, or empty
};

std::vector<ExportLine> ReadDefFile(const char* path) {
  std::vector<ExportLine> lines;
  std::ifstream in(path);
  std::string line;
  bool in_exports = false;
  while (std::getline(in, line)) {
    if (line.rfind("EXPORTS", 0) == 0) {
      in_exports = true;
      continue;
    }
    // Whatever stands before the EXPORTS line is skipped, so it is not taken for names.
    if (!in_exports) continue;
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line = line.substr(start);
    ExportLine entry;
    const size_t end = line.find_first_of(" \t=");
    entry.name = line.substr(0, end);
    if (end != std::string::npos && line[end] == '=') {
      const size_t target_end = line.find_first_of(" \t", end + 1);
      // For "a=b @3", end is 1 and target_end is 3, so one character, "b", is taken. With nothing
      // after the target, target_end is npos and substr stops at the line's end.
      entry.target = line.substr(end + 1, target_end - end - 1);
    }
    lines.push_back(entry);
  }
  return lines;
}

TEST(ExportNamesTest, EveryListedNameResolves) {
  const std::vector<ExportLine> lines = ReadDefFile(VELTRA_DEF_PATH);
  // An unreadable file also gives an empty list, which would let the loop below pass without
  // checking a name.
  ASSERT_FALSE(lines.empty()) << VELTRA_DEF_PATH;
  HMODULE module = LoadLibraryA("Mirelanta40veltra1exp.dll");
  ASSERT_NE(module, nullptr);
  std::set<std::string> names;
  for (const ExportLine& line : lines) {
    EXPECT_TRUE(names.insert(line.name).second) << line.name;
    FARPROC entry = GetProcAddress(module, line.name.c_str());
    EXPECT_NE(entry, nullptr) << line.name;
    if (!line.target.empty()) {
      EXPECT_EQ(entry, GetProcAddress(module, line.target.c_str())) << line.name;
    }
  }
  EXPECT_NE(GetProcAddress(module, "gb_VersionString"), nullptr);
  FreeLibrary(module);
}

}  // namespace
