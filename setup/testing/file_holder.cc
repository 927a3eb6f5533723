// Holds a file open the way a running program holds its own files, for the
// setup's tests of a target in use:
//
//   setup_file_holder.exe <file> <flag folder> [existing]
//
// Creates the file (and nothing else) open for no sharing and deleted when
// it is let go, writes "<flag folder>\held" once it holds it, and lets it go
// when "<flag folder>\release" exists (at most after 120 s). With
// "existing" it opens the file that is there instead, shared for reading
// as a program's image is, and leaves it in place. Exit code 0 when it held
// the file, 2 when the file could not be opened.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string flags = argv[2];
  const bool existing = argc > 3 && std::string(argv[3]) == "existing";
  HANDLE file = existing ? CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr)
                         : CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  HANDLE held = CreateFileA((flags + "\\held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  const std::string release = flags + "\\release";
  for (int tries = 0; tries < 1200 && GetFileAttributesA(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++tries) {
    Sleep(100);
  }
  CloseHandle(file);
  return 0;
}
