// Stands in for the user's web browser: appends its command line to the file
// named by URL_RECORDER_LOG, one line per start, and ends.
#include <windows.h>

#include <cstdio>

int main() {
  char log[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("URL_RECORDER_LOG", log, sizeof(log));
  if (length == 0 || length >= sizeof(log)) return 1;
  FILE* file = fopen(log, "ab");
  if (file == nullptr) return 1;
  fprintf(file, "%s\n", GetCommandLineA());
  fclose(file);
  return 0;
}
