// mirelanta-setup.exe: installs, updates, extends and uninstalls the product.
#include <windows.h>

#include "setup/driver.h"
#include "setup/driver_steps.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The setup runs elevated, also from folders that others may write to.
  setup_ns::RestrictLibrarySearchToSystemFolder();
  return setup_ns::SetupEntry(instance, setup_ns::RunSetup);
}
