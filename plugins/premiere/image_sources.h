// The three named image sources through which the support library reads the
// host's frames ("VideoA", "VideoB", "bg"), the image objects that serve
// them and the callback that answers the library's requests.
#ifndef PREMIERE_IMAGE_SOURCES_H
#define PREMIERE_IMAGE_SOURCES_H

#include <cstdint>

#include "pluginsupport/support_object.h"
#include "premiere/premiere.h"

namespace premiere_ns {

class T_ImageObject;

// What a slot tells the library about its frames.
struct SourceDescription {
  int32_t frameCount = 1;
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = kSourceBgra;
  double frameRate = 0.0;
  double pixelAspect = 1.0;
};

// Every operation below runs under the filter lock. The library's
// operations they call go through the border's guard: where one raises,
// T_OutsideException is thrown (dropping the set takes the raise and goes
// on), and the set is made anew by the next EnsureSourceSet.

// Makes sure the process's source set belongs to the object: while the
// object says that the sources it got are valid, nothing happens; otherwise
// the old set is dropped and a new one made for the object.
void EnsureSourceSet(PluginSupportObject* object);
// Removes the set's sources from its object and forgets the set.
void DropSourceSet();
// The 64-bit host value that every slot answers.
void SetSourceHostValue(int64_t value);

// Points "VideoA" and "VideoB" at one image object on the host's frame.
void PointRenderSources(premiere::PixelObject* frame, const premiere::PixelFunctions* pixel,
                        const SourceDescription& description);
// Points "VideoA" and "VideoB" at one image object that reads the host's
// source frames, and "bg" at one that reads clip frames, both of the size
// reduced by `reduction`; the video record serves them until the sources
// are dropped or pointed again.
void PointEditSources(premiere::VideoRecord* video, const SourceDescription& description, int32_t reduction);
// The slots let go of the image objects on the host's frame.
void ClearSources();

// Clears the sources when it goes, however the render ends: the host's
// frame is the host's for one call only.
class T_RenderSourcesScope {
 public:
  T_RenderSourcesScope() = default;
  ~T_RenderSourcesScope() { ClearSources(); }
  T_RenderSourcesScope(const T_RenderSourcesScope&) = delete;
  T_RenderSourcesScope& operator=(const T_RenderSourcesScope&) = delete;
};

// The callback registered with every source.
int32_t ImageRequestEntry(ImageRequest* request);

}  // namespace premiere_ns

#endif  // PREMIERE_IMAGE_SOURCES_H
