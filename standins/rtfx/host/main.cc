// rtfx_test_host: loads an RTFx plug-in and drives one effect the way the
// host does, keeping the effect's two parameters in a file between runs.
//
//   rtfx_test_host <plugin.dll> <parameter file> <filter|transition> <command>...
//
// Commands run in order: "create" (the effect's Create), "render" (one frame),
// "edit" (the custom dialog on the host's window). The parameter file is
// read first when it exists and written at the end; then the host releases
// the effect and unloads the plug-in. Every answer and the plug-in's debugger
// output go to standard output.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pinnacle/identifiers.h"
#include "rtfx_host/test_host.h"

namespace {

void PrintOutput(rtfx_host::HostImage* image) {
  if (!image) return;
  printf("output top=");
  const int bytes = image->rowBytes() < 8 ? image->rowBytes() : 8;
  for (int i = 0; i < bytes; ++i) printf("%02x", image->PictureRow(0, 0)[i]);
  printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: rtfx_test_host <plugin.dll> <parameter file> <filter|transition> <command>...\n");
    return 2;
  }
  rtfx_host::DebugCapture capture;
  capture.EchoToStdout(true);
  const rtfx_host::PluginModule plugin = rtfx_host::LoadPlugin(argv[1]);
  if (!plugin.create) {
    printf("load failed %lu\n", GetLastError());
    return 1;
  }
  const bool transition = strcmp(argv[3], "transition") == 0;
  {
    rtfx_host::TestHost host(plugin.create, transition ? pinnacle_ns::kClassTransition : pinnacle_ns::kClassFilter,
                             transition ? 2 : 1);
    printf("create-effect hr=0x%08lx\n", static_cast<unsigned long>(host.createResult()));
    if (!host.effect()) return 1;
    const std::string store = argv[2];
    if (host.params().Load(store))
      printf("loaded touch=%d bytes=%zu\n", host.params().touch(), host.params().bin().size());

    for (int i = 4; i < argc; ++i) {
      const std::string command = argv[i];
      HRESULT hr = E_INVALIDARG;
      if (command == "create") hr = host.Create();
      else if (command == "render") hr = host.Render();
      else if (command == "edit") hr = host.Edit();
      printf("%s hr=0x%08lx\n", command.c_str(), static_cast<unsigned long>(hr));
      if (command == "render") PrintOutput(host.output());
    }
    host.params().Save(store);
    printf("saved touch=%d bytes=%zu\n", host.params().touch(), host.params().bin().size());
  }
  FreeLibrary(plugin.module);
  printf("unloaded support-library-loaded=%d\n", GetModuleHandleA("Mirelanta40DsSupport.dll") ? 1 : 0);
  fflush(stdout);
  return 0;
}
