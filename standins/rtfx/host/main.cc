// rtfx_test_host: loads an RTFx plug-in and drives one effect the way the
// host does, keeping the effect's two parameters in a file between runs.
//
//   rtfx_test_host <plugin.dll> <parameter file> <filter|transition> <command>...
//
// Commands run in order: "create" (the effect's Create), "render" (one frame),
// "edit" (the custom dialog on the host's window). Two options may come
// among the commands: "input=<file.png>" gives the sources that picture (and
// its size) in place of the pattern, "output=<file.png>" writes the last
// rendered frame as a PNG file after the commands. The parameter file is
// read first when it exists and written at the end; then the host releases
// the effect and unloads the plug-in. Every answer and the plug-in's debugger
// output go to standard output.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pinnacle/identifiers.h"
#include "rtfx_host/test_host.h"
#include "standin/picture.h"

namespace {

void PrintOutput(rtfx_host::HostImage* image) {
  if (!image) return;
  printf("output top=");
  const int bytes = image->rowBytes() < 8 ? image->rowBytes() : 8;
  for (int i = 0; i < bytes; ++i) printf("%02x", image->PictureRow(0, 0)[i]);
  printf("\n");
}

// The output frame (RGB32: blue, green, red, unused) as a picture.
standin::Picture PictureOf(rtfx_host::HostImage* image) {
  standin::Picture picture;
  picture.width = image->layout().width;
  picture.height = image->layout().height;
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = image->PictureRow(0, y);
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c) picture.Row(y)[x * 3 + c] = row[x * 4 + 2 - c];
  }
  return picture;
}

// The value of an option "<name>=<value>" among the commands, or "".
std::string Option(int argc, char** argv, const std::string& name) {
  for (int i = 4; i < argc; ++i)
    if (std::string(argv[i]).rfind(name + "=", 0) == 0) return argv[i] + name.size() + 1;
  return std::string();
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
  const std::string input = Option(argc, argv, "input");
  const std::string output = Option(argc, argv, "output");
  standin::Picture picture;
  rtfx_host::ImageLayout layout;
  if (!input.empty()) {
    if (!standin::ReadPng(input, &picture)) {
      printf("input unreadable %s\n", input.c_str());
      return 1;
    }
    layout.width = picture.width;
    layout.height = picture.height;
    printf("input %dx%d\n", picture.width, picture.height);
  }
  int result = 0;
  {
    rtfx_host::TestHost host(plugin.create, transition ? pinnacle_ns::kClassTransition : pinnacle_ns::kClassFilter,
                             transition ? 2 : 1, layout);
    for (int i = 0; !input.empty() && i < host.inputs().GetSize(); ++i) host.inputs().clip(i)->picture = picture.rgb;
    printf("create-effect hr=0x%08lx\n", static_cast<unsigned long>(host.createResult()));
    if (!host.effect()) return 1;
    const std::string store = argv[2];
    if (host.params().Load(store))
      printf("loaded touch=%d bytes=%zu\n", host.params().touch(), host.params().bin().size());

    for (int i = 4; i < argc; ++i) {
      const std::string command = argv[i];
      if (command.find('=') != std::string::npos) continue;
      HRESULT hr = E_INVALIDARG;
      if (command == "create") hr = host.Create();
      else if (command == "render") hr = host.Render();
      else if (command == "edit") hr = host.Edit();
      printf("%s hr=0x%08lx\n", command.c_str(), static_cast<unsigned long>(hr));
      if (command == "render") PrintOutput(host.output());
    }
    if (!output.empty()) {
      const bool written = host.output() && standin::WritePng(output, PictureOf(host.output()));
      printf("output %s\n", written ? "written" : "not written");
      if (!written) result = 1;
    }
    host.params().Save(store);
    printf("saved touch=%d bytes=%zu\n", host.params().touch(), host.params().bin().size());
  }
  FreeLibrary(plugin.module);
  printf("unloaded support-library-loaded=%d\n", GetModuleHandleA("Mirelanta40DsSupport.dll") ? 1 : 0);
  fflush(stdout);
  return result;
}
