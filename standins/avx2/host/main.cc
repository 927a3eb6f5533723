// avx2_test_host: loads an AVX2 plug-in and drives one effect the way the
// host does, keeping the effect's parameters in a file between runs.
//
//   avx2_test_host <plugin> <parameter file> <filter|transition> <command>...
//
// The host registers the plug-in and its components and creates the effect
// and edit UI objects; the parameter file is read when it exists. Commands
// run in order: "init", "render", "edit", "reset". At the end the file is
// written, the objects released and the plug-in unloaded. Every answer and
// the stored parameters go to standard output.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "avx2_host/test_host.h"

namespace {

void PrintParameters(const char* what, avx2_host::ParameterStore& store) {
  printf("%s", what);
  for (auto& [id, stored] : store.values()) {
    printf(" %s=", id.c_str());
    for (uint8_t byte : stored.bytes) printf("%02x", byte);
  }
  printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: avx2_test_host <plugin> <parameter file> <filter|transition> <command>...\n");
    return 2;
  }
  {
    avx2_host::TestHost host(argv[1], strcmp(argv[3], "transition") == 0);
    if (!host.loaded()) {
      printf("load failed %lu\n", GetLastError());
      return 1;
    }
    printf("register=0x%08x\n", static_cast<unsigned>(host.Register()));
    printf("create=0x%08x\n", static_cast<unsigned>(host.CreateObjects()));
    const std::string store = argv[2];
    if (host.parameters().Load(store)) PrintParameters("loaded", host.parameters());
    for (int i = 4; i < argc; ++i) {
      const std::string command = argv[i];
      avx2::AvxResult result = avx2::kAvxBadArgument;
      if (command == "init") result = host.Initialize();
      else if (command == "render") result = host.Render();
      else if (command == "edit") result = host.Edit();
      else if (command == "reset") result = host.Reset();
      printf("%s=0x%08x\n", command.c_str(), static_cast<unsigned>(result));
      if (command == "render") printf("output top=%s\n", host.OutputTop().c_str());
    }
    host.parameters().Save(store);
    PrintParameters("saved", host.parameters());
    printf("release=0x%08x\n", static_cast<unsigned>(host.ReleaseObjects()));
  }
  printf("unloaded support-library-loaded=%d\n", GetModuleHandleA("Mirelanta40DsSupport.dll") ? 1 : 0);
  fflush(stdout);
  return 0;
}
