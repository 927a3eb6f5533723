// Our declarations of the Premiere support library "Mirelanta40PluginSupport":
// the one object that `Plugin_New` answers, with its operations at fixed
// places of its table, the records handed to them, the image-source request
// and the image object through which the library reads the host's frames.
//
// The tables are declared as plain records of function pointers, each
// operation taking its object first: their places are what the library
// relies on, and a C++ virtual destructor would take two places under this
// compiler. Places the plug-in does not use stay reserved.
#ifndef PREMIERE_SUPPORT_OBJECT_H
#define PREMIERE_SUPPORT_OBJECT_H

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace premiere_ns {

constexpr char kSupportLibraryFile[] = "Mirelanta40PluginSupport.dll";
constexpr int32_t kRequiredSupportVersion = 6;

// Named ahead because the callback type and the tables point to these structs before they are
// defined.
struct PluginSupportObject;
struct ImageRequest;
using SupportProject = int64_t;
using ImageCallback = int32_t (*)(ImageRequest* request);

// Given to operations 3, 4 and 5.
struct EditRecord {
  // The library reads the record by byte position, so the names matter to us and the offsets to
  // it. New use of a reserved place must not move what follows.
  int32_t width;
  int32_t height;
  const char* defaultProjectFile;  // 8
  double framesPerSecond;          // 16
  HWND parent;                     // 24
  SupportProject project;          // 32
  double pixelAspect;              // 40
  // For 250 frames at 25 a second this is 10 - 0.04 = 9.96, the start of the last frame counted
  // from the first.
  double duration;                 // 48: seconds minus one frame
  int32_t kind;                    // 56: 2
  int32_t zero60;
  // Twenty bytes from 64 to 83, so a position p of the record is options[p - 64].
  uint8_t options[20];             // 64..83: 1 at 73
  int32_t zero84;
  int64_t zero88;
};
// The last field starts at 88 and takes 8 bytes, which gives the 96. Positions 60 and 73 have no
// check of their own; they follow from their neighbours.
static_assert(offsetof(EditRecord, defaultProjectFile) == 8 && offsetof(EditRecord, framesPerSecond) == 16 &&
                  offsetof(EditRecord, parent) == 24 && offsetof(EditRecord, project) == 32 &&
                  offsetof(EditRecord, pixelAspect) == 40 && offsetof(EditRecord, duration) == 48 &&
                  offsetof(EditRecord, kind) == 56 && offsetof(EditRecord, options) == 64 &&
                  offsetof(EditRecord, zero84) == 84 && offsetof(EditRecord, zero88) == 88 &&
                  sizeof(EditRecord) == 96,
              "edit record");
// Gives 9: the index within `options` of the byte at position 73 of the record.
constexpr int kEditOption73 = 73 - 64;

// What operations 3 and 4 answer.
struct EditResult {
  uint8_t reserved0[8];
  // Look at this before projectExists: a negative value means that the user backed out.
  int32_t status;  // 8: negative = cancelled
  // Fills 12 to 39 so that the next byte lands on 40.
  uint8_t reserved12[28];
  uint8_t projectExists;  // 40
  // Brings the record to 8 + 4 + 28 + 1 + 23 = 64 bytes. Keep this tail even though no field in it
  // is named.
  uint8_t reserved41[23];
};
static_assert(offsetof(EditResult, status) == 8 && offsetof(EditResult, projectExists) == 40, "edit result");

// What operation 5 answers.
struct ProjectInfo {
  int32_t width;
  int32_t height;
  // Sits between the size and the pixel aspect, so it must be tested before either is used; a
  // negative value means the other fields hold no answer.
  int32_t status;  // 8: negative = no answer
  // Three ints cover 12 to 23 and put the first double on 24.
  int32_t reserved12[3];
  double pixelAspect;  // 24
  double duration;     // 32
  uint8_t reserved40[24];
};
static_assert(offsetof(ProjectInfo, status) == 8 && offsetof(ProjectInfo, pixelAspect) == 24 &&
                  offsetof(ProjectInfo, duration) == 32,
              "project information");

// Given to operation 26.
struct RenderRecord {
  // The project's own size and the size of the picture to deliver are separate pairs, so a reduced
  // preview changes the output pair alone.
  int32_t projectWidth;
  int32_t projectHeight;
  int32_t outputWidth;               // 8
  int32_t outputHeight;              // 12
  const char* defaultProjectFile;    // 16
  SupportProject project;            // 24
  double framesPerSecond;            // 32
  double time;                       // 40
  double quality;                    // 48
  double pixelAspect;                // 56
  // Four single bytes follow this at 68 to 71, and together they fill the 8 bytes before the
  // pointer at 72.
  uint8_t zero64[4];
  uint8_t fieldOrder;                // 68
  uint8_t one69;                     // 69
  uint8_t fieldsByHeight;            // 70
  uint8_t zero71;
  // Points at the row that lies last in memory, and the negative stride walks from it back to the
  // start of the buffer. For 1920 by 1080 at 4 bytes a pixel, a row is 7680 bytes, this is the
  // buffer plus 1079 * 7680 = 8286720, and rowStride is -7680; 1079 steps end at the buffer's
  // first byte. Changing one of the two without the other would leave the buffer.
  uint8_t* lastRow;                  // 72
  int32_t rowStride;                 // 80: minus the row bytes
  int32_t pixelKind;                 // 84
  // Runs from 88 to the end at 160 and has to be zeroed along with the rest.
  uint8_t zero88[72];
};
static_assert(offsetof(RenderRecord, outputWidth) == 8 && offsetof(RenderRecord, defaultProjectFile) == 16 &&
                  offsetof(RenderRecord, project) == 24 && offsetof(RenderRecord, framesPerSecond) == 32 &&
                  offsetof(RenderRecord, time) == 40 && offsetof(RenderRecord, quality) == 48 &&
                  offsetof(RenderRecord, pixelAspect) == 56 && offsetof(RenderRecord, fieldOrder) == 68 &&
                  offsetof(RenderRecord, one69) == 69 && offsetof(RenderRecord, fieldsByHeight) == 70 &&
                  offsetof(RenderRecord, lastRow) == 72 && offsetof(RenderRecord, rowStride) == 80 &&
                  offsetof(RenderRecord, pixelKind) == 84 && sizeof(RenderRecord) == 160,
              "render record");
// For RenderRecord::pixelKind. These are not the source codes further down, although 7 occurs in
// both sets with different meanings.
enum : int32_t { kRenderPixelsVuya = 7, kRenderPixelsBgra = 1 };

// The library's request to an image source.
struct ImageRequest {
  int32_t flags;  // bit 4: status 2 for an unknown request
  int32_t reserved4;
  // Comes back as it was given to AddImageSource, so one callback can serve several sources and
  // find its own data without globals.
  void* slot;     // 8: the context the source was registered with
  // Decides what `parameters` points at: 3 a FrameParameters, 16 an ImageObjectParameters, 22 a
  // FrameIndexParameters. Test it before casting, since the pointer has no type of its own.
  int32_t request;  // 16
  int32_t reserved20;
  void* parameters;  // 24: parameters or answer
  // A pointer, so the status is written through it, apart from the value the callback returns.
  int32_t* status;   // 32
};
static_assert(offsetof(ImageRequest, slot) == 8 && offsetof(ImageRequest, request) == 16 &&
                  offsetof(ImageRequest, parameters) == 24 && offsetof(ImageRequest, status) == 32,
              "image request");
// The mask of bit 4, 1 << 4 = 16; test it with a bitwise and, as other bits of `flags` may be set.
constexpr int32_t kRequestFlagUnknownStatus = 0x10;

// Parameter records of the requests that carry one.
struct FrameParameters {  // request 3
  // Runs as 4 + 4 + 4 + 12 reserved = 24, then the pointer, then the frame at 32.
  int32_t reserved0;
  int32_t width;   // 4
  int32_t height;  // 8
  int32_t reserved12[3];
  // Points to an array of plane pointers, not to pixels: planes[0] to planes[2] are the three
  // planes.
  uint8_t** planes;  // 24: three 8-bit planes
  int32_t frame;     // 32
};
static_assert(offsetof(FrameParameters, width) == 4 && offsetof(FrameParameters, height) == 8 &&
                  offsetof(FrameParameters, planes) == 24 && offsetof(FrameParameters, frame) == 32,
              "frame parameters");
struct ImageObjectParameters {  // request 16
  // Bit 1 is the value 2, whereas request 22 uses bit 0, the value 1, for the same purpose. The
  // two records can't share a mask. With the bit clear, `frame` is not meant to be taken.
  int32_t flags;                // bit 1: take the frame index
  int32_t reserved4;
  void* object;                 // 8
  int32_t frame;                // 16
};
static_assert(offsetof(ImageObjectParameters, object) == 8 && offsetof(ImageObjectParameters, frame) == 16,
              "image object parameters");
struct FrameIndexParameters {  // request 22
  // A test of flags & 1; see the other mask at request 16.
  int32_t flags;               // bit 0: take the frame index
  int32_t frame;               // 4
};
static_assert(offsetof(FrameIndexParameters, frame) == 4, "frame index parameters");

// Pixel-format codes of the library's scheme.
enum : int32_t {
  // kSourceFields is one high bit that overlaps none of the other codes, so it can be added to a
  // format: 0x200F with it is 0x100200F. Compare a format after masking that bit off.
  kSourceBgra = 0x200F,
  kSourceVuya = 0x4078,
  kSourceFields = 0x1000000,
  kSourceEditBackground = 7,
};

// The library's images, made by its factory: 4 bytes a pixel, rows from
// the bottom of the picture up.
struct SupportImage;
// The order of use is lock, write or read, unlock, and release at the end. lock answers the pixels
// and writes the row length through its second parameter; use that length instead of width * 4.
// Since rows go upward, row y counted from the top of a picture of height h is row h - 1 - y in
// memory: the top row of 1080 is row 1079.
struct SupportImageTable {
  void (*release)(SupportImage* image);
  uint8_t* (*lock)(SupportImage* image, int32_t* rowBytes);
  void (*unlock)(SupportImage* image);
};
struct SupportImage {
  // The table pointer must be the first member, at offset 0, where a C++ object with virtual
  // functions keeps its own.
  const SupportImageTable* table;
};
struct ImageFactory;
struct ImageFactoryTable {
  // `format` takes one of the kImageFormat codes, not a source or render pixel code. The image
  // that comes back is given up through its own table's release, as the factory has no operation
  // for it.
  SupportImage* (*newImage)(ImageFactory* factory, int32_t width, int32_t height, int32_t format);
};
struct ImageFactory {
  const ImageFactoryTable* table;
};
enum : int32_t { kImageFormatPlain = 21, kImageFormatOther = 22 };

// The image object that serves one source ("T_DxImageTexture"), on the
// component base interface.
constexpr GUID kImageObjectId = {0x0B268C32, 0x14AD, 0x49B8, {0xB2, 0xA8, 0x46, 0x76, 0xCE, 0x76, 0xB8, 0x77}};
// The well-known id of COM's IUnknown. An object that offers just kImageObjectId would turn away a
// caller asking for the base interface first.
constexpr GUID kUnknownId = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
struct ImageObject;
struct ImageObjectTable {
  // Takes place 0, which moves queryInterface to 1. The table is therefore not a COM one, where
  // queryInterface comes first, and the object can't be passed off as an IUnknown pointer.
  void (*deletingDestructor)(ImageObject* object, uint32_t flags);
  // The answers are 0 and -1, not the usual HRESULT codes.
  int32_t (*queryInterface)(ImageObject* object, const GUID* id, void** out);  // 0 offered, -1 not
  // Each reference taken here needs one release below.
  int32_t (*addRef)(ImageObject* object);
  int32_t (*release)(ImageObject* object);
  void (*readGuid)(ImageObject* object, GUID* id);
  void (*setImageFactory)(ImageObject* object, ImageFactory* factory);
  // Takes no factory, so the one to make the image with has to have been handed over through
  // setImageFactory before.
  SupportImage* (*giveImage)(ImageObject* object);
  void (*setMode)(ImageObject* object, int32_t mode);
  // Answers through the two pointers, and has no status to say that the size is unknown.
  void (*size)(ImageObject* object, int32_t* width, int32_t* height);
  void (*setFormatMode)(ImageObject* object, int32_t mode);
};
// Pins the places that matter most; those between them follow from the order, so insert nothing
// here.
static_assert(offsetof(ImageObjectTable, queryInterface) == 1 * sizeof(void*) &&
                  offsetof(ImageObjectTable, readGuid) == 4 * sizeof(void*) &&
                  offsetof(ImageObjectTable, setImageFactory) == 5 * sizeof(void*) &&
                  offsetof(ImageObjectTable, giveImage) == 6 * sizeof(void*) &&
                  offsetof(ImageObjectTable, setFormatMode) == 9 * sizeof(void*),
              "image object table");
struct ImageObject {
  const ImageObjectTable* table;
};

// The support object's table. X(place, name, result, parameters after the
// object).
#define PLUGIN_SUPPORT_OPERATIONS(X)                                                           \
  X(1, Release, void, ())                                                                      \
  X(2, Version, int32_t, ())                                                                   \
  X(3, EditNew, int32_t, (EditResult*, const EditRecord*))                                     \
  X(4, EditExisting, int32_t, (EditResult*, const EditRecord*, int64_t))                       \
  X(5, QueryProjectInfo, int32_t, (ProjectInfo*, const EditRecord*))                           \
  X(8, SetModule, void, (HMODULE))                                                             \
  X(9, Module, HMODULE, ())                                                                    \
  X(10, PluginFreesModule, int32_t, ())                                                        \
  X(11, SetVersionText, void, (const char*))                                                   \
  X(14, Printf, int32_t, (const char*, ...))                                                   \
  X(15, SetMode, void, (int32_t, int32_t))                                                     \
  X(16, Capability, int32_t, (int32_t))                                                        \
  X(17, AddImageSource, int32_t, (const char*, ImageCallback, void*))                          \
  X(18, RemoveImageSource, int32_t, (const char*, int32_t))                                    \
  X(19, NewProject, SupportProject, (int32_t))                                                 \
  X(20, FreeProject, void, (SupportProject))                                                   \
  X(21, ProjectSize, int32_t, (SupportProject))                                                \
  X(22, CopyProject, int32_t, (SupportProject, int32_t, void*, int32_t))                       \
  X(23, LoadProject, int32_t, (SupportProject, int32_t, const void*, int32_t))                 \
  X(24, SetCurrentProject, void, (SupportProject))                                             \
  X(25, CurrentProject, SupportProject, ())                                                    \
  X(26, Render, int32_t, (const RenderRecord*))                                                \
  X(28, ImageSourcesValid, int32_t, ())                                                        \
  X(29, ImageSourcesRegistered, void, ())                                                      \
  X(30, EndWork, void, ())                                                                     \
  X(31, BeginWork, int32_t, ())                                                                \
  X(33, HostValue, void, (int64_t*))

// Places count from 0 and the last one listed is 33, hence 34.
constexpr int kSupportOperationPlaces = 34;

// Prepends the object to a parameter list: (a, b) -> (PluginSupportObject*, a, b).
#define PLUGIN_SUPPORT_WITH_OBJECT(...) (PluginSupportObject*, ##__VA_ARGS__)
// The list's own parentheses become those of the macro call. (SupportProject) turns into
// (PluginSupportObject*, SupportProject), and for the empty list () the ## before __VA_ARGS__
// removes the comma, which leaves (PluginSupportObject*). That comma removal is an extension of
// GCC and Clang.
#define PLUGIN_SUPPORT_PARAMS(params) PLUGIN_SUPPORT_WITH_OBJECT params

// A member's position is its operation number. The reserved members stand for places 0, 6, 7, 12,
// 13, 27 and 32; removing one would shift each later call to a different operation.
struct PluginSupportTable {
  void* reserved0;
  void (*Release)(PluginSupportObject*);
  int32_t (*Version)(PluginSupportObject*);
  int32_t (*EditNew)(PluginSupportObject*, EditResult*, const EditRecord*);
  int32_t (*EditExisting)(PluginSupportObject*, EditResult*, const EditRecord*, int64_t);
  int32_t (*QueryProjectInfo)(PluginSupportObject*, ProjectInfo*, const EditRecord*);
  void* reserved6[2];
  void (*SetModule)(PluginSupportObject*, HMODULE);
  HMODULE (*Module)(PluginSupportObject*);
  int32_t (*PluginFreesModule)(PluginSupportObject*);
  void (*SetVersionText)(PluginSupportObject*, const char*);
  void* reserved12[2];
  // Variadic, with the format after the object, so the compiler doesn't check the arguments
  // against the format.
  int32_t (*Printf)(PluginSupportObject*, const char*, ...);
  void (*SetMode)(PluginSupportObject*, int32_t, int32_t);
  int32_t (*Capability)(PluginSupportObject*, int32_t);
  // The last argument returns in ImageRequest::slot. The callback and the data behind that pointer
  // must outlive the registration, which RemoveImageSource ends by the same name.
  int32_t (*AddImageSource)(PluginSupportObject*, const char*, ImageCallback, void*);
  int32_t (*RemoveImageSource)(PluginSupportObject*, const char*, int32_t);
  // A project is a plain 64-bit number to us, so the compiler won't catch another integer in its
  // place. Pair each new one with FreeProject.
  SupportProject (*NewProject)(PluginSupportObject*, int32_t);
  void (*FreeProject)(PluginSupportObject*, SupportProject);
  int32_t (*ProjectSize)(PluginSupportObject*, SupportProject);
  // Writes to the caller's buffer, whereas LoadProject reads from a const one; the last number
  // limits the buffer in both.
  int32_t (*CopyProject)(PluginSupportObject*, SupportProject, int32_t, void*, int32_t);
  int32_t (*LoadProject)(PluginSupportObject*, SupportProject, int32_t, const void*, int32_t);
  void (*SetCurrentProject)(PluginSupportObject*, SupportProject);
  SupportProject (*CurrentProject)(PluginSupportObject*);
  // The record itself is const: the picture goes to the memory that lastRow and rowStride
  // describe, which must stay valid for the whole call.
  int32_t (*Render)(PluginSupportObject*, const RenderRecord*);
  void* reserved27;
  int32_t (*ImageSourcesValid)(PluginSupportObject*);
  void (*ImageSourcesRegistered)(PluginSupportObject*);
  // EndWork comes before BeginWork in the table, against the order of use. Swapping them to look
  // natural would call the wrong one.
  void (*EndWork)(PluginSupportObject*);
  int32_t (*BeginWork)(PluginSupportObject*);
  void* reserved32;
  void (*HostValue)(PluginSupportObject*, int64_t*);
};
// With 8-byte pointers this is 272 bytes. It catches a reserved array of the wrong length even
// after the last checked operation.
static_assert(sizeof(PluginSupportTable) == kSupportOperationPlaces * sizeof(void*), "one pointer per place");
// Each operation at its place, with the type the list gives it.
#define PLUGIN_SUPPORT_CHECK_OPERATION(place, name, result, params)                                        \
  static_assert(offsetof(PluginSupportTable, name) == (place) * sizeof(void*), #name " out of place");    \
  static_assert(std::is_same<decltype(PluginSupportTable::name), result(*) PLUGIN_SUPPORT_PARAMS(params)>::value, \
                #name " has another type");
// Expands to two checks for each listed operation. Render, at place 26, must lie at byte 208 and
// have exactly the listed type. An operation added to the struct but not to the list goes
// unchecked, so change both together.
PLUGIN_SUPPORT_OPERATIONS(PLUGIN_SUPPORT_CHECK_OPERATION)
#undef PLUGIN_SUPPORT_CHECK_OPERATION

struct PluginSupportObject {
  // A call names the object twice, as in object->table->Version(object): once to find the function
  // and once as its first argument.
  const PluginSupportTable* table;
};

// The library's exports.
using PluginNewFn = PluginSupportObject* (*)();
using PluginVPrintfFn = int32_t (*)(const char* level, const char* format, va_list args);

}  // namespace premiere_ns

#endif  // PREMIERE_SUPPORT_OBJECT_H
