// Loads a saved project in a process of its own and prints what it holds:
//   project_tree_tool <stream file> [repair]
// The project library is loaded with the program (it registers the project
// node type); the composer and timeline libraries are opened through the
// companion, as the application does before it loads a project. The stream
// is loaded into "/loaded"; the program prints the project's generation and
// its tree (tree_listing.h), after a repair when asked, and whether the
// timeline's link reaches the master column, and exits 0, or 1
// when the stream or the project cannot be had.
#include <cstdio>
#include <cstring>
#include <string>

#include "caller_exception_catch.h"
#include "project/project.h"
#include "tree_listing.h"
#include "veltra/veltra.h"
#include "veltratandem/veltratandem.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  Veltra_SetApplicationType(2);
  for (const char* library : {"object.composer", "object.timeline"}) {
    if (Veltra_OpenLibrary_ys(nullptr, library) == nullptr) {
      printf("cannot open %s\n", library);
      return 1;
    }
  }
  if (Veltra_Load_tpsss(nullptr, nullptr, "/loaded", argv[1], "project") != 1) {
    printf("load failed: %d\n", Veltra_LastError());
    return 1;
  }
  Project_Handle handle = Project_AllocHandle_tps(nullptr, nullptr, "/loaded");
  if (handle == nullptr) {
    printf("no project handle\n");
    return 1;
  }
  if (argc > 2 && strcmp(argv[2], "repair") == 0) {
    Project_Error_Enum error{};
    if (project_test::CatchesProjectError([&] { Project_CorrectOldDatas_h(handle); }, &error))
      printf("repair failed: %d\n", static_cast<int>(error));
  }
  printf("genversion %d\n", Project_ReadGenVersion_h(handle));
  for (const std::string& line : project_test::ListTree(nullptr, "/loaded")) printf("%s\n", line.c_str());
  // The timeline's link leads to the master column where the project is now.
  const int reached = Veltra_IsExists_tps(nullptr, nullptr, "/loaded/timeline/settings/master.column/metric");
  printf("master column %s\n", reached == 1 ? "reached" : "not reached");
  Project_Free_h(handle);
  return 0;
}
