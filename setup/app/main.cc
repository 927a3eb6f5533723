// mirelanta-setup.exe: installs, updates, extends and uninstalls the product.
#include <windows.h>

#include "setup/driver.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return setup_ns::SetupEntry(instance, setup_ns::RunSetup);
}
