// premiere_test_host: loads the Premiere filter and drives one instance the
// way the host does, keeping the filter record in a file between runs as
// the host keeps it with its project.
//
//   premiere_test_host <plugin.dll> <record file> <command>...
//
// Commands run in order: "init" (selector 5), "render" (selector 0),
// "setup" (selector 1, on the host's main window), "dispose" (selector 3),
// "formats" (selector 6 for indexes 0 to 2). The record file is read first
// when it exists and written at the end. Every answer goes to standard
// output, then the file of the support library the process loaded, and
// whether it is still loaded once the host unloaded the filter.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "premiere_host/test_host.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    snprintf(pair, sizeof(pair), "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: premiere_test_host <plugin.dll> <record file> <command>...\n");
    return 2;
  }
  const premiere_host::PluginModule plugin = premiere_host::LoadPlugin(argv[1]);
  if (!plugin.entry) {
    printf("load failed %lu\n", GetLastError());
    return 1;
  }
  premiere_host::Settings().mainWindow = premiere_host::MainWindow();
  {
    premiere_host::Effect effect(plugin.entry);
    const std::string store = argv[2];
    if (effect.LoadRecord(store)) {
      const std::vector<uint8_t> project = effect.ProjectBytes();
      printf("loaded record project=%s\n", Hex(project.data(), project.size()).c_str());
    }
    for (int i = 3; i < argc; ++i) {
      const std::string command = argv[i];
      if (command == "formats") {
        for (int32_t index = 0; index < 3; ++index) {
          effect.video().pixelFormatIndex = index;
          effect.video().pixelFormat = 0;
          const int answer = effect.Call(premiere::kSelectorPixelFormats);
          printf("formats %d answer=%d format=%08x\n", index, answer,
                 static_cast<unsigned>(effect.video().pixelFormat));
        }
        continue;
      }
      int32_t selector = -1;
      if (command == "init") selector = premiere::kSelectorInitialise;
      else if (command == "render") selector = premiere::kSelectorRender;
      else if (command == "setup") selector = premiere::kSelectorSetup;
      else if (command == "dispose") selector = premiere::kSelectorDispose;
      const int answer = selector < 0 ? -1 : effect.Call(selector);
      printf("%s answer=%d\n", command.c_str(), answer);
      if (command == "render")
        printf("output top=%s\n", Hex(effect.destination()->pixels.data(), 8).c_str());
    }
    const std::vector<uint8_t> project = effect.ProjectBytes();
    effect.SaveRecord(store);
    printf("saved record project=%s\n", Hex(project.data(), project.size()).c_str());
    if (effect.video().instanceData) effect.Call(premiere::kSelectorDispose);
  }
  char path[MAX_PATH] = "none";
  if (HMODULE support = GetModuleHandleA("Mirelanta40PluginSupport.dll")) GetModuleFileNameA(support, path, sizeof(path));
  printf("support=%s\n", path);
  // Unloading the filter unloads the support library it loaded.
  FreeLibrary(plugin.module);
  printf("unloaded support-loaded=%d\n", GetModuleHandleA("Mirelanta40PluginSupport.dll") ? 1 : 0);
  fflush(stdout);
  return 0;
}
