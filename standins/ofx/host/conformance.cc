/*
 * Builds frame layouts, renders them through the host and gathers the failures into a report.
 * RunConformance first intersects what the descriptor and the host each list, and the resulting
 * contexts and depths drive a single-threaded sweep and then a threaded pass. Both passes lay out
 * images through LayoutsFor and Place before they render. Failures collect in the host, not in
 * return values, so the run continues past them and takes them out once at the end.
 */
#include "ofxhost/conformance.h"

#include <algorithm>
#include <thread>

namespace ofx_host {

namespace {

constexpr int kThreads = 4;

// Where a frame's images lie: the output image (and its region of
// definition), the source images, and the render window.
struct Layout {
  const char* name;
  OfxRectI window;
  OfxRectI output;
  OfxRectI outputDefinition;
  OfxRectI sources[2];
};

// The first layout is the plain one and needs no multi-resolution support. Every layout's window
// is the full frame; only the images around it move.
std::vector<Layout> LayoutsFor(int w, int h, bool multiResolution) {
  const OfxRectI frame{0, 0, w, h};
  std::vector<Layout> layouts = {{"same", frame, frame, frame, {frame, frame}}};
  if (!multiResolution) return layouts;
  // Sources smaller than the output, each at a place of its own: the window
  // is larger than the source clips.
  const OfxRectI inner{w / 4, h / 4, w / 4 + std::max(1, w / 2), h / 4 + std::max(1, h / 2)};
  // For 33 x 17, inner is {8, 4, 24, 12} and corner is {0, 8, 16, 17}, so the two sources overlap
  // only in part. The max calls keep each at least one pixel wide and high.
  const OfxRectI corner{0, h / 2, std::max(1, w / 2), h};
  layouts.push_back({"smaller sources", frame, frame, frame, {inner, corner}});
  // Images larger than the region of definition: the window is smaller than
  // every clip's image.
  layouts.push_back(
      {"larger images", frame, OfxRectI{-2, -3, w + 2, h + 3}, frame, {OfxRectI{-4, -1, w + 3, h + 5}, OfxRectI{-1, -6, w + 7, h + 1}}});
  return layouts;
}

// Sources take rectangles in clip order, and any after the second reuse the second. Seeds step by
// 40 (57, 97, ...), so the sources differ in content.
void Place(Effect* instance, const Layout& layout) {
  int source = 0;
  uint8_t seed = 17;
  for (const std::string& name : instance->clipOrder) {
    Clip* clip = instance->FindClip(name);
    if (name == "Output") {
      Host::FillClip(clip, layout.output, 0);
      // Must follow FillClip, which sets the region of definition to the image bounds.
      clip->regionOfDefinition = layout.outputDefinition;
    } else {
      Host::FillClip(clip, layout.sources[std::min(source++, 1)], seed += 40);
    }
  }
}

// Keeps the order of the first list.
std::vector<std::string> Both(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> both;
  for (const std::string& value : a)
    if (std::find(b.begin(), b.end(), value) != b.end()) both.push_back(value);
  return both;
}

void ExpectDefault(Host& host, const void* handle, const char* what) {
  const OfxStatus status = host.Action(kUnknownAction, handle);
  if (status != kOfxStatReplyDefault)
    host.Fail(std::string("an unknown action to ") + what + " answered " + std::to_string(status));
}

}  // namespace

ConformanceReport RunConformance(Host& host) {
  ConformanceReport report;
  OfxStatus status = kOfxStatOK;
  Effect& descriptor = host.Describe(&status);
  if (status != kOfxStatOK) host.Fail("describe answered " + std::to_string(status));
  ExpectDefault(host, nullptr, "a null handle");
  ExpectDefault(host, descriptor.handle(), "the descriptor");
  PropertySet& offered = host.hostProperties();
  const std::vector<std::string> contexts = Both(descriptor.properties.Strings(kOfxImageEffectPropSupportedContexts),
                                                 offered.Strings(kOfxImageEffectPropSupportedContexts));
  const std::vector<std::string> depths = Both(descriptor.properties.Strings(kOfxImageEffectPropSupportedPixelDepths),
                                               offered.Strings(kOfxImageEffectPropSupportedPixelDepths));
  const bool multiResolution = descriptor.properties.GetInt(kOfxImageEffectPropSupportsMultiResolution) != 0 &&
                               offered.GetInt(kOfxImageEffectPropSupportsMultiResolution) != 0;
  const std::string safety = descriptor.properties.GetString(kOfxImageEffectPluginRenderThreadSafety);
  const bool instanceSafe = safety == kOfxImageEffectRenderInstanceSafe || safety == kOfxImageEffectRenderFullySafe;
  if (contexts.empty()) host.Fail("no context both sides know");
  if (depths.empty()) host.Fail("no pixel depth both sides know");

  // Runs on across contexts and instances, so no two frames of the sweep share a time.
  double time = 0.0;
  for (const std::string& context : contexts) {
    Effect& inContext = host.DescribeInContext(context, &status);
    if (status != kOfxStatOK) host.Fail("describe in context " + context + " answered " + std::to_string(status));
    ExpectDefault(host, inContext.handle(), ("the descriptor of " + context).c_str());
    for (const std::string& depth : depths) {
      for (const char* order : {kOfxImagePixelOrderRGBA, kOfxImagePixelOrderBGRA}) {
        Effect* instance = host.CreateInstance(context, &status, Offer{depth, order});
        if (instance == nullptr) {
          host.Fail("create instance of " + context + " " + depth + " answered " + std::to_string(status));
          continue;
        }
        // One instance takes all sizes in turn, so its images change size and place between
        // frames.
        for (const OfxRectI size : {OfxRectI{0, 0, 8, 8}, OfxRectI{0, 0, 33, 17}, OfxRectI{0, 0, 1920, 1080}}) {
          for (const Layout& layout : LayoutsFor(size.x2, size.y2, multiResolution)) {
            Place(instance, layout);
            host.RenderSequence(instance, time++, layout.window);
            ++report.renders;
          }
        }
        host.DestroyInstance(instance);
      }
    }
  }

  // Instances of one effect rendering at once, one thread each.
  if (!contexts.empty() && !depths.empty()) {
    // Without instance safety one worker thread still renders.
    report.threads = instanceSafe ? kThreads : 1;
    std::vector<Effect*> instances;
    for (int i = 0; i < report.threads; ++i) {
      // Contexts and depths rotate separately: with 2 contexts and 3 depths, the threads get pairs
      // (0,0), (1,1), (0,2) and (1,0).
      Effect* instance = host.CreateInstance(contexts[static_cast<size_t>(i) % contexts.size()], &status,
                                             Offer{depths[static_cast<size_t>(i) % depths.size()], kOfxImagePixelOrderBGRA});
      if (instance == nullptr) {
        host.Fail("create instance for thread " + std::to_string(i) + " answered " + std::to_string(status));
        continue;
      }
      // The last layout is "larger images", or "same" without multi-resolution. Either has the
      // window the threads pass below.
      Place(instance, LayoutsFor(33, 17, multiResolution).back());
      instances.push_back(instance);
    }
    std::vector<std::thread> threads;
    constexpr int kFrames = 8;
    for (Effect* instance : instances) {
      // The instance is captured by value because the loop variable changes while the threads run.
      threads.emplace_back([&host, instance] {
        for (int frame = 0; frame < kFrames; ++frame)
          host.RenderSequence(instance, frame, OfxRectI{0, 0, 33, 17});
      });
    }
    // All threads must end before the instances they render are destroyed.
    for (std::thread& thread : threads) thread.join();
    report.renders += static_cast<int>(instances.size()) * kFrames;
    for (Effect* instance : instances) host.DestroyInstance(instance);
  }
  if (host.OutstandingImages() != 0)
    host.Fail(std::to_string(host.OutstandingImages()) + " images not given back after the run");
  // This empties the host's list, so a caller must read these failures from the report. It also
  // holds failures logged before the run and not yet taken.
  report.failures = host.TakeFailures();
  return report;
}

}  // namespace ofx_host
