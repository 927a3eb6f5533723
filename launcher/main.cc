// Mirelanta.exe: the product as a program of its own. It has no window,
// loop or file of its own; the application base's kickstart object runs the
// application.
#include <windows.h>

#include "kickstart.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  launcher_ns::g_instance = instance;
  return launcher_ns::RunKickstart();
}
