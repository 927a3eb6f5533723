// The whole exported interface: the list of its functions holds 225 names,
// each reachable by name in the DLL; the DLL exports nothing outside the list
// but gb_VersionString.
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Gives one entry per line, leaving out blank lines and lines that start with '#'. A file that
// cannot be opened gives an empty list, so the size check in the test then fails and prints the
// path.
std::vector<std::string> ReadNames(const char* path) {
  std::vector<std::string> names;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    names.push_back(line);
  }
  return names;
}

// The names of the DLL's export directory.
std::set<std::string> ExportedNames(HMODULE module) {
  std::set<std::string> names;
  // A module handle is the address the image is mapped at, and the header's offsets count from
  // there, so each is added to base. Functions exported by ordinal alone have no entry in the name
  // table and do not show up here.
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  auto* name_offsets = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
    names.insert(reinterpret_cast<const char*>(base + name_offsets[i]));
  }
  return names;
}

TEST(InterfaceTest, EveryListedFunctionIsReachableByName) {
  const std::vector<std::string> listed = ReadNames(VELTRA_EXPORT_NAMES_PATH);
  ASSERT_EQ(listed.size(), 225u) << VELTRA_EXPORT_NAMES_PATH;
  // A name listed twice would keep the count at 225 while another one is missing.
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());

  // A DLL that is already loaded is used as it is; LoadLibraryA is the fallback.
  HMODULE module = GetModuleHandleA("Mirelanta40veltra1exp.dll");
  if (module == nullptr) module = LoadLibraryA("Mirelanta40veltra1exp.dll");
  ASSERT_NE(module, nullptr);
  const std::set<std::string> exported = ExportedNames(module);

  std::string missing;
  int reached = 0;
  for (const std::string& name : listed) {
    FARPROC entry = GetProcAddress(module, name.c_str());
    // The loader's lookup and the directory walk must agree on each name.
    EXPECT_EQ(entry != nullptr, exported.count(name) == 1) << name;
    if (entry != nullptr) {
      ++reached;
    } else {
      missing += " " + name;
    }
  }
  EXPECT_NE(GetProcAddress(module, "gb_VersionString"), nullptr);
  for (const std::string& name : exported) {
    EXPECT_TRUE(name == "gb_VersionString" ||
                std::find(listed.begin(), listed.end(), name) != listed.end())
        << name << " is exported but not part of the interface";
  }
  EXPECT_EQ(reached, 225) << "not exported:" << missing;
}

}  // namespace
