// ofx_test_host.exe <plug-in binary> <state file> <context> <command>...
//
// Loads an OpenFX plug-in as a host would, creates one instance in the
// context ("filter" or "transition") and runs the commands in order:
//   describe  prints the plug-in's identity, contexts, depths, clips and
//             parameters
//   render    renders frame 0 of a 64 x 48 test picture with the full action
//             sequence and prints the first output bytes
//   conformance  runs the plug-in through everything the strict host checks
//             (every context, depth, pixel order, size and image placement
//             the plug-in claims, several threads) and prints the count
//   edit      presses the push button "EditParam"
//   input=<file.png>   makes the picture of the PNG file the source clips'
//             frame (and the output the same size) for the renders after it
//   output=<file.png>  writes the output clip's frame as a PNG file
// The instance's parameter texts are read from the state file before the
// commands and written back after them, as a host keeps them with a project.
// Every failure the strict host saw is printed as a "FAIL" line at the end,
// and the exit code is then 7.
#include <cstdio>
#include <fstream>
#include <string>

#include "ofxhost/conformance.h"
#include "ofxhost/ofx_host.h"
#include "standin/picture.h"

namespace {

void LoadState(const std::string& path, ofx_host::Effect* instance) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    ofx_host::Param* param = instance->FindParam(line.substr(0, equals));
    if (!param) continue;
    const std::string value = line.substr(equals + 1);
    if (param->type == kOfxParamTypeInteger) {
      param->integer = atoi(value.c_str());
    } else {
      param->text = value;
    }
  }
}

void SaveState(const std::string& path, ofx_host::Effect* instance) {
  std::ofstream file(path, std::ios::trunc);
  for (const std::string& name : instance->paramOrder) {
    const ofx_host::Param& param = *instance->params[name];
    if (param.type == kOfxParamTypeInteger) file << name << "=" << param.integer << "\n";
    if (param.type == kOfxParamTypeCustom) file << name << "=" << param.text << "\n";
  }
}

void PrintDescription(ofx_host::Host& host, const std::string& context) {
  OfxPlugin* plugin = host.plugin();
  printf("plugin %s %u.%u api %s %d count %d\n", plugin->pluginIdentifier, plugin->pluginVersionMajor,
         plugin->pluginVersionMinor, plugin->pluginApi, plugin->apiVersion, host.pluginCount());
  ofx_host::Effect& descriptor = host.Describe();
  for (const std::string& c : descriptor.properties.Strings(kOfxImageEffectPropSupportedContexts))
    printf("context %s\n", c.c_str());
  for (const std::string& d : descriptor.properties.Strings(kOfxImageEffectPropSupportedPixelDepths))
    printf("depth %s\n", d.c_str());
  ofx_host::Effect& inContext = host.DescribeInContext(context);
  for (const std::string& clip : inContext.clipOrder) printf("clip %s\n", clip.c_str());
  for (const std::string& param : inContext.paramOrder)
    printf("param %s %s\n", inContext.params[param]->type.c_str(), param.c_str());
}

// OpenFX images are RGBA, bottom-up; a picture file's rows run from the top
// and it keeps no alpha (an effect may change the alpha too).
void FillClipFromPicture(ofx_host::Clip* clip, const standin::Picture& picture, bool source) {
  ofx_host::Host::FillClip(clip, picture.width, picture.height, 0);
  ofx_host::ImageBuffer& image = clip->image;
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = image.pixels.data() + static_cast<size_t>(picture.height - 1 - y) * image.RowBytes();
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = source ? picture.Row(y)[x * 3 + c] : 0;
      row[x * 4 + 3] = source ? 255 : 0;
    }
  }
}

standin::Picture PictureOfClip(const ofx_host::Clip& clip) {
  standin::Picture picture;
  picture.width = clip.image.width;
  picture.height = clip.image.height;
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = clip.image.pixels.data() + static_cast<size_t>(picture.height - 1 - y) * clip.image.RowBytes();
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c) picture.Row(y)[x * 3 + c] = row[x * 4 + c];
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: ofx_test_host <plug-in> <state file> <filter|transition> <command>...\n");
    return 2;
  }
  ofx_host::Host host;
  if (!host.Load(argv[1])) {
    for (const std::string& line : host.TakeLog()) fprintf(stderr, "%s\n", line.c_str());
    return 3;
  }
  host.LoadAction();
  const std::string context =
      std::string(argv[3]) == "transition" ? kOfxImageEffectContextTransition : kOfxImageEffectContextFilter;
  host.Describe();
  host.DescribeInContext(context);
  OfxStatus status = kOfxStatOK;
  ofx_host::Effect* instance = host.CreateInstance(context, &status);
  if (!instance) {
    printf("create failed %d\n", status);
    return 4;
  }
  LoadState(argv[2], instance);
  for (const std::string& clip : instance->clipOrder) {
    ofx_host::Host::FillClip(instance->FindClip(clip), 64, 48, clip == "Output" ? 0 : 100);
  }
  int result = 0;
  OfxRectI window{0, 0, 64, 48};
  for (int i = 4; i < argc; ++i) {
    const std::string command = argv[i];
    if (command.rfind("input=", 0) == 0) {
      standin::Picture picture;
      if (!standin::ReadPng(command.substr(6), &picture)) {
        printf("input unreadable %s\n", command.substr(6).c_str());
        result = 6;
        break;
      }
      for (const std::string& clip : instance->clipOrder)
        FillClipFromPicture(instance->FindClip(clip), picture, clip != "Output");
      window = OfxRectI{0, 0, picture.width, picture.height};
      printf("input %dx%d\n", picture.width, picture.height);
    } else if (command.rfind("output=", 0) == 0) {
      const bool written = standin::WritePng(command.substr(7), PictureOfClip(*instance->FindClip("Output")));
      printf("output %s\n", written ? "written" : "not written");
      if (!written) result = 6;
    } else if (command == "describe") {
      PrintDescription(host, context);
    } else if (command == "render") {
      status = host.RenderSequence(instance, 0.0, window);
      const auto& pixels = instance->FindClip("Output")->image.pixels;
      printf("render %d out %02x%02x%02x%02x\n", status, pixels[0], pixels[1], pixels[2], pixels[3]);
      if (status != kOfxStatOK) result = 5;
    } else if (command == "conformance") {
      const ofx_host::ConformanceReport report = ofx_host::RunConformance(host);
      printf("conformance %d renders on %d threads, %zu failures\n", report.renders, report.threads,
             report.failures.size());
      for (const std::string& failure : report.failures) printf("%s\n", failure.c_str());
      if (!report.failures.empty()) result = 7;
    } else if (command == "edit") {
      status = host.ParamChanged(instance, "EditParam");
      printf("edit %d\n", status);
    } else {
      fprintf(stderr, "unknown command %s\n", command.c_str());
      result = 2;
    }
  }
  SaveState(argv[2], instance);
  host.DestroyInstance(instance);
  host.Unload();
  for (const std::string& line : host.TakeLog()) printf("host: %s\n", line.c_str());
  const std::vector<std::string> failures = host.TakeFailures();
  for (const std::string& failure : failures) printf("%s\n", failure.c_str());
  return failures.empty() ? result : 7;
}
