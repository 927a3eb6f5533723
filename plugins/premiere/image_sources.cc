/*
 * Serves host frames to the support library through three named slots. EnsureSourceSet makes the
 * set for a support object, and PointRenderSources or PointEditSources then gives the slots image
 * objects; without a set, pointing does nothing. The library calls back through ImageRequestEntry
 * for frame facts, planes or an image object, and that object copies pixels when asked for an
 * image. The set is process-wide state used under the filter lock, while making and releasing
 * image objects takes the image lock. Host rows run top-down and are flipped on the way, so the
 * bottom row comes first.
 */
#include "image_sources.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "base/comref.h"
#include "base/outside_call.h"
#include "plugin_state.h"

namespace premiere_ns {

using seh_ns::CallOutside;
using seh_ns::TryOutside;
using premiere::PixelObject;
using premiere::Rect;
using premiere::VideoRecord;

namespace {

// A host frame as the copies read it: rows top-down, 4 bytes a pixel.
struct FrameView {
  const uint8_t* top = nullptr;
  // Distance in bytes from one row to the next; it may exceed 4 * width, so rows must be stepped
  // by it and not by the width.
  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// No frame, no address or a negative row size gives an empty view, whose zero height makes both
// copies below do nothing. The width is cut to the whole pixels a row holds: 64 pixels wide with
// 100 bytes a row becomes 25.
FrameView ViewOf(PixelObject* frame, const premiere::PixelFunctions* pixel) {
  FrameView view;
  if (!frame || !pixel) return view;
  Rect bounds = {};
  pixel->bounds(frame, &bounds);
  view.top = reinterpret_cast<const uint8_t*>(pixel->address(frame));
  view.rowBytes = pixel->rowBytes(frame);
  view.width = std::max(0, bounds.right - bounds.left);
  view.height = std::max(0, bounds.bottom - bounds.top);
  // A row narrower than its pixels cannot be read whole.
  if (!view.top || view.rowBytes < 0) view = FrameView();
  else view.width = std::min(view.width, view.rowBytes / 4);
  return view;
}

// Copies a host frame into rows that run from the bottom of the picture up,
// within the smaller of the two sizes.
void CopyBottomUp(const FrameView& from, uint8_t* to, int32_t toRowBytes, int32_t toWidth, int32_t toHeight) {
  const int32_t rows = std::min(from.height, toHeight);
  // The target's own row size is a limit too, so a copied row never runs into the next one.
  const int32_t bytes = 4 * std::min(from.width, std::min(toWidth, toRowBytes / 4));
  if (rows <= 0 || bytes <= 0) return;
  // Counting from the source's last row keeps the bottom of the picture when the target is
  // shorter: 48 rows into 24 puts source row 47 in row 0 and source row 24 in row 23.
  for (int32_t row = 0; row < rows; ++row)
    memcpy(to + static_cast<ptrdiff_t>(row) * toRowBytes,
           from.top + static_cast<ptrdiff_t>(from.height - 1 - row) * from.rowBytes, bytes);
}

// Three 8-bit planes of `width` bytes a row, bottom row first: bytes 2, 1
// and 0 of each pixel.
void SplitBottomUp(const FrameView& from, uint8_t* const planes[3], int32_t width, int32_t height) {
  const int32_t rows = std::min(from.height, height);
  const int32_t columns = std::min(from.width, width);
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* in = from.top + static_cast<ptrdiff_t>(from.height - 1 - row) * from.rowBytes;
    for (int32_t column = 0; column < columns; ++column) {
      // The planes step by the asked width even when the frame is narrower: with width 16 and an
      // 8-pixel frame, row 1 starts at byte 16 and bytes 8 to 15 keep what they held.
      const ptrdiff_t at = static_cast<ptrdiff_t>(row) * width + column;
      for (int plane = 0; plane < 3; ++plane)
        if (planes[plane]) planes[plane][at] = in[4 * column + (2 - plane)];
    }
  }
}

// A clip frame from the host as 'bgra', disposed when the holder goes. The
// fetching flag tells a render that the host starts meanwhile that the
// plug-in asked for this frame.
class T_ClipFrame {
 public:
  // The clip's start is added to the frame's offset: frame 2 at 1200 ticks a frame with a start of
  // 600 asks for tick 3000. The flag is counted up and down around the host's call, so one request
  // that ends inside another does not clear it.
  T_ClipFrame(const VideoRecord* video, int32_t frameIndex) : pixel_(video->functions->pixel) {
    const int32_t ticks = frameIndex * video->clipTicksPerFrame + video->clipStart;
    InterlockedIncrement(&gbFetchingClipFrame);
    if (video->functions->clipFrame) frame_ = video->functions->clipFrame(video->clip, ticks, premiere::kPixelBgra);
    InterlockedDecrement(&gbFetchingClipFrame);
  }
  ~T_ClipFrame() {
    if (frame_ && pixel_) pixel_->dispose(frame_);
  }
  // A copy would dispose the same host frame twice.
  T_ClipFrame(const T_ClipFrame&) = delete;
  T_ClipFrame& operator=(const T_ClipFrame&) = delete;

  FrameView view() const { return ViewOf(frame_, pixel_); }
  explicit operator bool() const { return frame_ != nullptr; }

 private:
  const premiere::PixelFunctions* pixel_;
  PixelObject* frame_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Image objects

class T_ImageObject {
  // First: the library sees an ImageObject, which begins with its table.
  static const ImageObjectTable kTable;
  // Read by the library only.
  [[maybe_unused]] const ImageObjectTable* table_ = &kTable;

 public:
  enum class Kind { kHostFrame, kSourceFrames, kClipFrames };

  // The new object carries one reference, which belongs to the caller; null when there is no
  // memory.
  static T_ImageObject* New(Kind kind) {
    T_EntryLockScope hold(gImageLock);
    return new (std::nothrow) T_ImageObject(kind);
  }

  ImageObject* object() { return reinterpret_cast<ImageObject*>(this); }
  // The object for the library, with a reference of its own.
  ImageObject* Share() {
    AddRef();
    return object();
  }
  void AddRef() { InterlockedIncrement(&references_); }
  // The count drops and the object goes under the image lock, so the host frame it keeps is
  // disposed under that lock as well.
  void Release() {
    T_EntryLockScope hold(gImageLock);
    if (InterlockedDecrement(&references_) == 0) delete this;
  }

  Kind kind = Kind::kHostFrame;
  // Borrowed from the host and not disposed here; the slots must let go of the object when the
  // host's call ends.
  PixelObject* frame = nullptr;  // the host's frame (render mode)
  const premiere::PixelFunctions* pixel = nullptr;
  VideoRecord* video = nullptr;  // edit mode
  int32_t width = 0;
  int32_t height = 0;
  // Read when an image is asked for, not when the object is handed out, so the latest index set by
  // a request decides the frame.
  int32_t frameIndex = 0;

 private:
  explicit T_ImageObject(Kind kind) : kind(kind) {}
  ~T_ImageObject() {
    if (reduced_ && pixel) pixel->dispose(reduced_);
  }

  static T_ImageObject* Self(ImageObject* object) { return reinterpret_cast<T_ImageObject*>(object); }

  // Deletes at once, whatever the reference count says.
  static void DeletingDestructor(ImageObject* object, uint32_t) { delete Self(object); }
  // The out pointer is cleared before the identifier is checked, so a refused request leaves null
  // there. A granted one adds a reference that the asker has to release.
  static int32_t QueryInterface(ImageObject* object, const GUID* id, void** out) {
    if (!out) return -1;
    *out = nullptr;
    if (!id || (*id != kImageObjectId && *id != kUnknownId)) return -1;
    Self(object)->AddRef();
    *out = object;
    return 0;
  }
  static int32_t AddRefEntry(ImageObject* object) {
    Self(object)->AddRef();
    return 0;
  }
  static int32_t ReleaseEntry(ImageObject* object) {
    Self(object)->Release();
    return 0;
  }
  static void ReadGuid(ImageObject*, GUID* id) {
    if (id) *id = kImageObjectId;
  }
  // Keeps the bare pointer without a reference, so the factory has to live as long as images are
  // asked for.
  static void SetImageFactory(ImageObject* object, ImageFactory* factory) { Self(object)->factory_ = factory; }
  static SupportImage* GiveImage(ImageObject* object) { return Self(object)->Give(); }
  static void SetMode(ImageObject* object, int32_t mode) { Self(object)->mode_ = mode; }
  static void Size(ImageObject* object, int32_t* width, int32_t* height) {
    if (width) *width = Self(object)->width;
    if (height) *height = Self(object)->height;
  }
  static void SetFormatMode(ImageObject* object, int32_t mode) { Self(object)->formatMode_ = mode; }

  // Called by the library with no catch of ours around: its factory and
  // images are asked through the guard, and an image whose lock or unlock
  // raised is given back to it and answered as none.
  SupportImage* Give() {
    if (!factory_ || width <= 0 || height <= 0) return nullptr;
    // Format modes 2 and 3 give the plain format; the initial 0 and other values give the other
    // one.
    const int32_t format = formatMode_ == 2 || formatMode_ == 3 ? kImageFormatPlain : kImageFormatOther;
    ImageFactory* const factory = factory_;
    SupportImage* const image =
        TryOutside([&] { return factory->table->newImage(factory, width, height, format); }).value_or(nullptr);
    if (!image) return nullptr;
    int32_t rowBytes = 0;
    const std::optional<uint8_t*> pixels = TryOutside([&] { return image->table->lock(image, &rowBytes); });
    // A lock that returns no pixels or no row size is still unlocked, and the image goes out
    // unfilled; a failed host frame inside Fill does the same. Only a raise turns the answer into
    // none.
    if (pixels && *pixels && rowBytes > 0) Fill(*pixels, rowBytes);
    if (pixels && TryOutside([&] { image->table->unlock(image); })) return image;
    TryOutside([&] { image->table->release(image); });
    return nullptr;
  }

  void Fill(uint8_t* pixels, int32_t rowBytes) {
    switch (kind) {
      case Kind::kHostFrame:
        CopyBottomUp(ViewOf(frame, pixel), pixels, rowBytes, width, height);
        break;
      case Kind::kSourceFrames: {
        if (!video || !video->frameFunction) return;
        // Made once and reused for later frames, so width and height must be final before the
        // first image is asked for. The destructor disposes it through the same pixel functions.
        if (!reduced_ && pixel && pixel->make) reduced_ = pixel->make(width, height, premiere::kPixelBgra);
        if (!reduced_) return;
        const premiere::TimeRecord* time = video->time;
        // Source time counts from 0 here, without the clip's start: frame 3 at 1200 ticks a frame
        // is tick 3600. Without a time record the first frame is asked for.
        const int32_t ticks = time ? frameIndex * time->ticksPerFrame : 0;
        Rect bounds = {0, 0, width, height};
        // Any answer but 0 means that the frame was not delivered; copying then would show the
        // frame left from an earlier request.
        if (video->frameFunction(ticks, reduced_, &bounds, video->privateValue) != 0) return;
        CopyBottomUp(ViewOf(reduced_, pixel), pixels, rowBytes, width, height);
        break;
      }
      case Kind::kClipFrames: {
        if (!video) return;
        const T_ClipFrame clip(video, frameIndex);
        // The clip frame comes in the size the host chose, and the copy takes the part that both
        // sizes share.
        if (clip) CopyBottomUp(clip.view(), pixels, rowBytes, width, height);
        break;
      }
    }
  }

  volatile LONG references_ = 1;
  ImageFactory* factory_ = nullptr;
  int32_t mode_ = 0;
  int32_t formatMode_ = 0;
  PixelObject* reduced_ = nullptr;
};

const ImageObjectTable T_ImageObject::kTable = {
    &T_ImageObject::DeletingDestructor, &T_ImageObject::QueryInterface, &T_ImageObject::AddRefEntry,
    &T_ImageObject::ReleaseEntry,       &T_ImageObject::ReadGuid,       &T_ImageObject::SetImageFactory,
    &T_ImageObject::GiveImage,          &T_ImageObject::SetMode,        &T_ImageObject::Size,
    &T_ImageObject::SetFormatMode,
};

// ---------------------------------------------------------------------------
// The source set

namespace {

struct SourceSet;

// The slot's address is what the library hands back with its requests, so a slot must stay in
// place from its registration until its removal.
struct SourceSlot {
  SourceSet* set = nullptr;
  int32_t index = 0;
  const char* name = "";
  T_ComRef<T_ImageObject> image;
  SourceDescription description;
  bool registered = false;
};

// Lives on the heap because the slots point back to it and the library points to the slots; it
// must not be copied or moved.
struct SourceSet {
  PluginSupportObject* owner = nullptr;
  SourceSlot slots[3];
  int64_t hostValue = 0;
  // Null in render mode, where requests for clip planes are answered with 0.
  VideoRecord* video = nullptr;
  // Set while a slot's registration is under way: one that raised leaves
  // the library's sources unknown, and the set is made anew.
  bool interrupted = false;
};

constexpr const char* kSourceNames[3] = {"VideoA", "VideoB", "bg"};
constexpr int32_t kSourceIndexes[3] = {0, 1, -1};

// Null before the first EnsureSourceSet, after a drop and when making a set failed.
SourceSet* g_set = nullptr;

// Takes a reference for the slot and lets the previous image go; null empties the slot.
void SetImage(SourceSlot& slot, T_ImageObject* image) { slot.image = T_ComRef<T_ImageObject>::Retain(image); }

// Registers a slot on first use and again when its format changed.
void Point(SourceSlot& slot, T_ImageObject* image, const SourceDescription& description) {
  PluginSupportObject* owner = slot.set->owner;
  // Must be compared before the new description overwrites the old one. With the format unchanged,
  // a registered slot needs no call to the library: its next request finds the new image and
  // description in the slot.
  const bool formatChanged = slot.description.format != description.format;
  SetImage(slot, image);
  slot.description = description;
  slot.set->interrupted = true;
  if (slot.registered && formatChanged) {
    CallOutside([&] { return owner->table->RemoveImageSource(owner, slot.name, 0); });
    // Cleared between the two calls, so that a raise while adding does not leave the slot marked
    // as registered.
    slot.registered = false;
  }
  if (!slot.registered) {
    CallOutside([&] { return owner->table->AddImageSource(owner, slot.name, &ImageRequestEntry, &slot); });
    slot.registered = true;
  }
  slot.set->interrupted = false;
}

// The value's type sets how many bytes are written: 4 for an int32_t, 8 for a double or an
// int64_t. Changing a field's type therefore changes what lands in the library's buffer. A null
// buffer is passed over.
template <class T>
void Answer(void* parameters, T value) {
  if (parameters) memcpy(parameters, &value, sizeof(value));
}

// With 51 frames, 500 becomes 50 and -3 becomes 0; a frame count of 0 also gives 0.
int32_t ClampedFrame(const SourceSlot& slot, int32_t frame) {
  return std::max(0, std::min(frame, slot.description.frameCount - 1));
}

// The caller has checked that parameters is not null. The answer is 1 even when the host gave no
// frame.
int32_t AnswerFrameRequest(const SourceSlot& slot, void* parameters) {
  const VideoRecord* video = slot.set->video;
  if (!video) return 0;
  FrameParameters request;
  memcpy(&request, parameters, sizeof(request));
  const T_ClipFrame clip(video, request.frame);
  // The host may give no frame: the planes stay as they are.
  if (clip && request.planes && request.width > 0 && request.height > 0)
    SplitBottomUp(clip.view(), request.planes, request.width, request.height);
  return 1;
}

int32_t AnswerRequest(const ImageRequest& request) {
  auto* slot = static_cast<SourceSlot*>(request.slot);
  if (!slot) return 0;
  void* parameters = request.parameters;
  const SourceDescription& description = slot->description;
  switch (request.request) {
    case 1:
      return slot->image ? 1 : 0;
    case 2:
      return 1;
    case 3:
      return parameters ? AnswerFrameRequest(*slot, parameters) : 0;
    case 5:
      Answer(parameters, description.frameRate);
      return 1;
    case 6:
      Answer(parameters, description.frameCount);
      return 1;
    case 10:
      Answer(parameters, description.width);
      return 1;
    case 11:
      Answer(parameters, description.height);
      return 1;
    case 12:
      Answer(parameters, description.format);
      return 1;
    case 16: {
      if (!parameters || !slot->image) return 0;
      ImageObjectParameters asked;
      memcpy(&asked, parameters, sizeof(asked));
      // Without flag 2 the object keeps its earlier frame. "VideoA" and "VideoB" share one image
      // object, so a frame set through one holds for the other.
      if (asked.flags & 2) slot->image->frameIndex = ClampedFrame(*slot, asked.frame);
      // The image object is ours: it answers its own identifier at once.
      void* out = slot->image->Share();
      // Only the object field is written back; the reference added by Share goes to the library
      // with it.
      memcpy(static_cast<uint8_t*>(parameters) + offsetof(ImageObjectParameters, object), &out, sizeof(out));
      return 1;
    }
    case 17:
      Answer(parameters, description.pixelAspect);
      return 1;
    case 18:
      Answer(parameters, slot->set->hostValue);
      return 1;
    case 19:
      Answer(parameters, int32_t{1});
      return 1;
    case 22: {
      if (!parameters) return 1;
      FrameIndexParameters asked;
      memcpy(&asked, parameters, sizeof(asked));
      // Moves the frame without handing out the object, and here the flag is 1, not 2.
      if ((asked.flags & 1) && slot->image) slot->image->frameIndex = ClampedFrame(*slot, asked.frame);
      return 1;
    }
    default:
      if ((request.flags & kRequestFlagUnknownStatus) && request.status) *request.status = 2;
      return 0;
  }
}

}  // namespace

// The table's layout is the library's: T_ImageObject must begin with it.
static_assert(sizeof(ImageObject) == sizeof(void*), "an image object begins with its table");

void EnsureSourceSet(PluginSupportObject* object) {
  // The owner is compared first, so validity is asked only of the object this set was made for.
  if (g_set && g_set->owner == object && !g_set->interrupted &&
      CallOutside([&] { return object->table->ImageSourcesValid(object); }))
    return;
  // Clears g_set before anything new is tried: if a call below raises, the unfinished set is freed
  // and no half-made one stays behind.
  DropSourceSet();
  // The set becomes the process's once the library took it whole.
  std::unique_ptr<SourceSet> set(new (std::nothrow) SourceSet);
  if (!set) return;
  set->owner = object;
  for (int i = 0; i < 3; ++i) {
    SourceSlot& slot = set->slots[i];
    slot.set = set.get();
    slot.index = kSourceIndexes[i];
    slot.name = kSourceNames[i];
    // Names are cleared from the object before use, whoever added them; Point adds them again when
    // a slot gets its first image.
    CallOutside([&] { return object->table->RemoveImageSource(object, slot.name, 0); });
  }
  CallOutside([&] { object->table->ImageSourcesRegistered(object); });
  g_set = set.release();
}

// The owner must still be alive, since registered slots are removed through its table. Removal
// comes before the delete because the library holds the slots' addresses; a raise on one slot does
// not keep the others from being removed.
void DropSourceSet() {
  if (!g_set) return;
  PluginSupportObject* owner = g_set->owner;
  for (SourceSlot& slot : g_set->slots) {
    if (slot.registered) TryOutside([&] { return owner->table->RemoveImageSource(owner, slot.name, 0); });
    SetImage(slot, nullptr);
  }
  delete g_set;
  g_set = nullptr;
}

// Read when request 18 comes, so a new value needs no new registration.
void SetSourceHostValue(int64_t value) {
  if (g_set) g_set->hostValue = value;
}

void PointRenderSources(PixelObject* frame, const premiere::PixelFunctions* pixel,
                        const SourceDescription& description) {
  if (!g_set) return;
  const T_ComRef<T_ImageObject> image(T_ImageObject::New(T_ImageObject::Kind::kHostFrame));
  if (!image) return;
  image->frame = frame;
  image->pixel = pixel;
  image->width = description.width;
  image->height = description.height;
  // Makes clip plane requests answer 0 during a render.
  g_set->video = nullptr;
  Point(g_set->slots[0], image.get(), description);
  Point(g_set->slots[1], image.get(), description);
}

void PointEditSources(VideoRecord* video, const SourceDescription& description, int32_t reduction) {
  if (!g_set) return;
  g_set->video = video;
  // The image objects get the reduced size while the description keeps the full one: reduction 2
  // turns 64x48 into 32x24 images, yet requests 10 and 11 still answer 64 and 48. A reduction of 0
  // or less keeps the size.
  const int32_t width = reduction > 0 ? description.width / reduction : description.width;
  const int32_t height = reduction > 0 ? description.height / reduction : description.height;
  const premiere::PixelFunctions* pixel = video->functions ? video->functions->pixel : nullptr;
  const T_ComRef<T_ImageObject> source(T_ImageObject::New(T_ImageObject::Kind::kSourceFrames));
  const T_ComRef<T_ImageObject> clip(T_ImageObject::New(T_ImageObject::Kind::kClipFrames));
  for (T_ImageObject* image : {source.get(), clip.get()}) {
    if (!image) continue;
    image->video = video;
    image->pixel = pixel;
    image->width = width;
    image->height = height;
  }
  // Differs from the other two slots in its format only.
  SourceDescription background = description;
  background.format = kSourceEditBackground;
  if (source) {
    Point(g_set->slots[0], source.get(), description);
    Point(g_set->slots[1], source.get(), description);
  }
  if (clip) Point(g_set->slots[2], clip.get(), background);
}

// Edit images stay, and so do the registrations; an emptied slot answers 0 to requests 1 and 16
// until it is pointed again.
void ClearSources() {
  if (!g_set) return;
  for (SourceSlot& slot : g_set->slots)
    if (slot.image && slot.image->kind == T_ImageObject::Kind::kHostFrame) SetImage(slot, nullptr);
}

int32_t ImageRequestEntry(ImageRequest* request) {
  if (!request) return 0;
  // The library calls in here beyond the filter entry's catch.
  return FilterGuarded(int32_t{0}, [&] { return AnswerRequest(*request); });
}

}  // namespace premiere_ns
