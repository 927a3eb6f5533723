// The plain copy beside which the setup's copy is measured: every file of a
// folder tree copied with CopyFileA, nothing else. Prints the figures.
//   setup_copy_loop_bench.exe <source folder> <target folder>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Walks a folder tree depth first and times the whole walk. One Totals from main goes by pointer
// through each level of CopyTree, so nested folders add to the same sums.
struct Totals {
  unsigned long long bytes = 0;
  unsigned long files = 0;
  bool ok = true;
};

void CopyTree(const std::string& source, const std::string& target, Totals* totals) {
  // Comes before the loop because CopyFileA creates no folders; if the target already exists, the
  // call fails and changes nothing.
  CreateDirectoryA(target.c_str(), nullptr);
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((source + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = entry.cFileName;
    // Without this skip, "." would recurse into the same folder again; continue still runs the
    // FindNextFileA in the loop condition.
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CopyTree(source + "\\" + name, target + "\\" + name, totals);
    } else if (CopyFileA((source + "\\" + name).c_str(), (target + "\\" + name).c_str(), FALSE)) {
      // Widened before the shift, as a DWORD has only 32 bits: high 1 and low 5 give 4294967301.
      totals->bytes += (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      ++totals->files;
    } else {
      totals->ok = false;
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source folder> <target folder>\n", argv[0]);
    return 2;
  }
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  Totals totals;
  CopyTree(argv[1], argv[2], &totals);
  QueryPerformanceCounter(&end);
  // Ticks divided by ticks per second: 5000000 ticks at 10000000 a second give 0.5.
  const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  const double megabytes = static_cast<double>(totals.bytes) / 1048576.0;
  std::printf("CopyFile loop: %lu files, %.1f MB in %.3f s: %.1f MB/s%s\n", totals.files, megabytes, seconds,
              seconds > 0 ? megabytes / seconds : 0.0, totals.ok ? "" : " (some files failed)");
  return totals.ok ? 0 : 1;
}
