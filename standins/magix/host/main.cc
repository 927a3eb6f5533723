// magix_test_host: loads the Magix plug-in and drives one effect the way the
// editor does, keeping the effect's state bytes in a file between runs.
//
//   magix_test_host <plugin.dll> <state file> <filter|transition> <command>...
//
// The host gives the plug-in its host object, makes the effect through the
// class object and sets its site; the state file is read first when it
// exists. Commands run in order: "init", "render", "edit". At the end the
// state is written back, the effect released and the plug-in unloaded when it
// says it may be. Every answer goes to standard output.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "magix_host/test_host.h"

namespace {

void PrintState(const char* what, const std::vector<uint8_t>& bytes) {
  printf("%s bytes=", what);
  for (uint8_t byte : bytes) printf("%02x", byte);
  printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: magix_test_host <plugin.dll> <state file> <filter|transition> <command>...\n");
    return 2;
  }
  const magix_host::PluginModule plugin = magix_host::LoadPlugin(argv[1]);
  if (!plugin.setHost || !plugin.getClassObject || !plugin.canUnloadNow) {
    printf("load failed %lu\n", GetLastError());
    return 1;
  }
  printf("set-host hr=0x%08lx\n", static_cast<unsigned long>(plugin.setHost(&magix_host::App(), nullptr)));
  {
    magix_host::TestHost host(plugin, strcmp(argv[3], "transition") == 0);
    printf("create hr=0x%08lx\n", static_cast<unsigned long>(host.createResult()));
    if (!host.effect()) return 1;
    const std::string store = argv[2];
    if (host.site().state.Load(store)) PrintState("loaded", host.site().state.bytes);
    for (int i = 4; i < argc; ++i) {
      const std::string command = argv[i];
      HRESULT hr = E_INVALIDARG;
      if (command == "init") hr = host.Initialize();
      else if (command == "render") hr = host.Render();
      else if (command == "edit") hr = host.Edit();
      printf("%s hr=0x%08lx\n", command.c_str(), static_cast<unsigned long>(hr));
      if (command == "render") printf("output top=%s\n", host.output().RowHex(0).c_str());
    }
    host.site().state.Save(store);
    PrintState("saved", host.site().state.bytes);
  }
  const HRESULT unload = plugin.canUnloadNow();
  printf("can-unload hr=0x%08lx\n", static_cast<unsigned long>(unload));
  if (unload == S_OK) FreeLibrary(plugin.module);
  printf("unloaded support-library-loaded=%d\n", GetModuleHandleA("Mirelanta40DsSupport.dll") ? 1 : 0);
  fflush(stdout);
  return 0;
}
