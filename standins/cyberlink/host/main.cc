// cyberlink_test_host: loads the CyberLink DSP module and drives one effect
// the way the editor does, keeping the effect's current parameter bin and
// its keyframes in a file between runs.
//
//   cyberlink_test_host <plugin.dll> <file> <filter|transition> <command>...
//
// The file is read first when it exists. Commands run in order: "create"
// (handlers 1 and 6), "render", "thumbnail", "edit" and "keyframes=N" (N
// keyframes with a copy of the current bin). At the end the file is written,
// the effect closed and destroyed and the module unloaded. Every answer goes
// to standard output.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cyberlink_host/test_host.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: cyberlink_test_host <plugin.dll> <file> <filter|transition> <command>...\n");
    return 2;
  }
  const cyberlink_host::PluginModule plugin = cyberlink_host::LoadPlugin(argv[1]);
  if (!plugin.init || !plugin.deinit) {
    printf("load failed %lu\n", GetLastError());
    return 1;
  }
  {
    cyberlink_host::TestHost host(plugin, strcmp(argv[3], "transition") == 0);
    const std::string store = argv[2];
    if (host.Load(store))
      printf("loaded project=%s keyframes=%zu\n", Text(host.CurrentProject()).c_str(),
             host.keyframes.keyframes.size());
    for (int i = 4; i < argc; ++i) {
      const std::string command = argv[i];
      if (command.compare(0, 10, "keyframes=") == 0) {
        host.AddKeyframes(atoi(command.c_str() + 10));
        continue;
      }
      HRESULT hr = E_INVALIDARG;
      if (command == "create") hr = host.Create();
      else if (command == "render") hr = host.Render();
      else if (command == "thumbnail") hr = host.Thumbnail();
      else if (command == "edit") hr = host.Edit();
      printf("%s hr=0x%08lx\n", command.c_str(), static_cast<unsigned long>(hr));
      if (command == "render" || command == "thumbnail") printf("output top=%s\n", host.output.RowHex(0).c_str());
      if (command == "edit") printf("changed=%d\n", host.changed);
    }
    host.Save(store);
    printf("saved project=%s keyframes=%zu\n", Text(host.CurrentProject()).c_str(), host.keyframes.keyframes.size());
    for (const cyberlink_host::Keyframe& keyframe : host.keyframes.keyframes)
      printf("keyframe %llu size=%zu\n", static_cast<unsigned long long>(keyframe.value), keyframe.bin.size());
  }
  printf("deinit hr=0x%08lx\n", static_cast<unsigned long>(plugin.deinit()));
  FreeLibrary(plugin.module);
  printf("unloaded support-library-loaded=%d\n", GetModuleHandleA("Mirelanta40DsSupport.dll") ? 1 : 0);
  fflush(stdout);
  return 0;
}
