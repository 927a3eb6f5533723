// What the plug-in reads from the host and asks of it: memory handles, the
// filter record it keeps in one, the main window, the suites (interface
// version 9 and above) or the older settings.
#ifndef PREMIERE_HOST_ACCESS_H
#define PREMIERE_HOST_ACCESS_H

#include <windows.h>

#include <cstdint>

#include "pluginsupport/support_object.h"
#include "premiere/premiere.h"

namespace premiere_ns {

premiere::HostHandle NewHostHandle(const premiere::VideoRecord& video, int32_t size);
void DisposeHostHandle(const premiere::VideoRecord& video, premiere::HostHandle handle);
HWND HostMainWindow(const premiere::VideoRecord& video);

// The filter record's header, or null when the record is not valid.
premiere::FilterRecordHeader* ValidFilterRecord(const premiere::VideoRecord& video);
// The project's bytes of a valid record.
const uint8_t* FilterRecordProject(const premiere::FilterRecordHeader* header);
// A new record of n project bytes in the video record, its first 256 bytes
// taken from the previous valid record, which is disposed; null when no
// handle comes (the previous record then stays).
premiere::FilterRecordHeader* MakeFilterRecord(premiere::VideoRecord& video, int32_t projectBytes);
// The project's bytes in a new record; false when the object gives none.
// The caller stamps the time. When the object raises, the record stays as
// it was and T_OutsideException is thrown.
bool WriteProject(premiere::VideoRecord& video, PluginSupportObject* object, SupportProject project);
// The low 32 bits of the C time in seconds.
int32_t TimeOfNow();

// The instance data, made when missing (duration -1.0); null when no
// handle comes.
premiere::InstanceData* InstanceData(premiere::VideoRecord& video, bool make);

// Frames per second: the host's time record, else the older settings; 0
// when neither gives one.
double FrameRate(const premiere::VideoRecord& video);
// The sequence's frame size: the sequence suite, else the older settings;
// false when neither gives one.
bool SequenceFrameSize(const premiere::VideoRecord& video, int32_t* width, int32_t* height);
// The pixel aspect: the sequence suite, the pixel functions on the frame or
// the older settings; 1.0 when none answers.
double PixelAspect(const premiere::VideoRecord& video, premiere::PixelObject* frame);
// The frame's pixel format through the pixel suite; 'badf' without suite or
// frame.
uint32_t FramePixelFormat(const premiere::VideoRecord& video, premiere::PixelObject* frame);
// Asks the application-information suite for its two values, once per
// process.
void AskApplicationInfo(const premiere::VideoRecord& video);

}  // namespace premiere_ns

#endif  // PREMIERE_HOST_ACCESS_H
