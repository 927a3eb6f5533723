// ofx_test_host.exe <plug-in binary> <state file> <context> <command>...
//
// Loads an OpenFX plug-in as a host would, creates one instance in the
// context ("filter" or "transition") and runs the commands in order:
//   describe  prints the plug-in's identity, contexts, depths, clips and
//             parameters
//   render    renders frame 0 of a 64 x 48 test picture and prints the
//             first output bytes
//   edit      presses the push button "EditParam"
// The instance's parameter texts are read from the state file before the
// commands and written back after them, as a host keeps them with a project.
#include <cstdio>
#include <fstream>
#include <string>

#include "ofxhost/ofx_host.h"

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
  for (int i = 4; i < argc; ++i) {
    const std::string command = argv[i];
    if (command == "describe") {
      PrintDescription(host, context);
    } else if (command == "render") {
      status = host.Render(instance, 0.0, OfxRectI{0, 0, 64, 48});
      const auto& pixels = instance->FindClip("Output")->image.pixels;
      printf("render %d out %02x%02x%02x%02x\n", status, pixels[0], pixels[1], pixels[2], pixels[3]);
      if (status != kOfxStatOK) result = 5;
    } else if (command == "edit") {
      status = host.ParamChanged(instance, "EditParam");
      printf("edit %d\n", status);
    } else {
      fprintf(stderr, "unknown command %s\n", command.c_str());
      result = 2;
    }
  }
  SaveState(argv[2], instance);
  for (const std::string& line : host.TakeLog()) printf("host: %s\n", line.c_str());
  host.DestroyInstance(instance);
  return result;
}
