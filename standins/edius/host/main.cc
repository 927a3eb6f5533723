// edius_test_host: loads an Edius plug-in and drives one effect the way the
// host does, keeping the effect's settings block in a file between runs.
//
//   edius_test_host <plugin> <settings file> <filter|transition> <command>...
//
// The host runs Startup and makes the effect through the registered
// prototype, with the settings file's bytes when it exists. Commands run in
// order: "render" (a frame of two field calls, each on its own thread),
// "edit" (the edit on this thread's message loop). At the end the settings
// block is saved to the file, the effect released, Shutdown run and the
// plug-in unloaded. Every answer goes to standard output.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "edius_host/test_host.h"

namespace {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: edius_test_host <plugin> <settings file> <filter|transition> <command>...\n");
    return 2;
  }
  const bool transition = strcmp(argv[3], "transition") == 0;
  const std::string store = argv[2];
  {
    edius_host::TestHost host(argv[1]);
    if (!host.loaded()) {
      printf("load failed %lu\n", GetLastError());
      return 1;
    }
    printf("startup=%d\n", static_cast<int>(host.Startup()));
    std::vector<uint8_t> stored;
    const bool haveStored = ReadFileBytes(store, &stored);
    if (haveStored) printf("loaded bytes=%zu\n", stored.size());
    edius_host::HostEffect effect;
    printf("create=0x%08lx\n",
           static_cast<unsigned long>(host.MakeEffect(transition, haveStored ? &stored : nullptr, &effect)));
    if (!effect.renderer()) return 1;
    edius_host::ImageSetup image;
    image.fill = 0x10;
    edius_host::Ref<edius_host::HostImage> a(new edius_host::HostImage(image));
    image.fill = 0x20;
    edius_host::Ref<edius_host::HostImage> b(new edius_host::HostImage(image));
    image.fill = 0;
    edius_host::Ref<edius_host::HostImage> output(new edius_host::HostImage(image));
    for (int i = 4; i < argc; ++i) {
      const std::string command = argv[i];
      if (command == "render") {
        const std::vector<HRESULT> answers = effect.RenderFrame(a.get(), b.get(), output.get(), 50, 10, 2);
        printf("render");
        for (HRESULT answer : answers) printf(" 0x%08lx", static_cast<unsigned long>(answer));
        printf("\noutput rows=%s,%s\n", output->RowHex(0).c_str(), output->RowHex(1).c_str());
      } else if (command == "edit") {
        HWND window = edius_host::MakeHostWindow();
        printf("edit=0x%08lx\n", static_cast<unsigned long>(effect.Edit(&host.services(), window)));
        DestroyWindow(window);
      } else {
        printf("%s unknown\n", command.c_str());
      }
    }
    HRESULT saved = E_FAIL;
    const std::vector<uint8_t> block = effect.Save(&saved);
    printf("save=0x%08lx bytes=%zu\n", static_cast<unsigned long>(saved), block.size());
    if (SUCCEEDED(saved)) WriteFileBytes(store, block);
    for (const std::string& line : host.log().lines()) printf("host: %s\n", line.c_str());
    effect.Reset();
    printf("shutdown=%d\n", static_cast<int>(host.Shutdown()));
    host.Unload();
  }
  printf("unloaded support-library-loaded=%d\n", GetModuleHandleA("Mirelanta40DsSupport.dll") ? 1 : 0);
  fflush(stdout);
  return 0;
}
