// Holds the build's Wine session open for a whole test run. Wine's system
// processes (services, devices, the desktop) start with the first program of
// a session and inherit its standard output; a test runner waiting for the
// end of that program's output would then wait until the whole session ends.
// Started first, with its output going nowhere, this program is the one they
// inherit from; it waits until it is ended.
#include <windows.h>

int main() {
  // The desktop starts on first use: start it now, from here.
  GetDesktopWindow();
  Sleep(INFINITE);
  return 0;
}
