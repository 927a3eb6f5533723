// A library that carries its own copy of the toolkit, for the test that
// unloading it takes its window classes along.
#include <cstring>

#include "gui/module.h"
#include "gui/window.h"

extern "C" __declspec(dllexport) int OpenToolkitWindow(char* class_name, int size) {
  intui_gui::IDC_NativeTopWindow window;
  if (!window.OpenWindow()) return 0;
  std::strncpy(class_name, intui_gui::MainWindowClass()->name, size - 1);
  class_name[size - 1] = '\0';
  return 1;
}
