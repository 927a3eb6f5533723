// The file backend of the streams: a run-time file behind the request
// callback, with an optional progress callback that hears about every 16384
// bytes moved.
#ifndef VELTRA_SRC_STREAMS_STREAM_FILE_H_
#define VELTRA_SRC_STREAMS_STREAM_FILE_H_

#include <cstdint>
#include <cstdio>

#include "base/handles.h"
#include "veltra/veltra.h"

namespace database {

class T_StreamFile {
 public:
  static constexpr int32_t kProgressStep = 16384;

  T_StreamFile(Veltra_StreamCallback progress, void* progress_user);
  T_StreamFile(const T_StreamFile&) = delete;
  T_StreamFile& operator=(const T_StreamFile&) = delete;

  // Opens the file ("rb" or "wb") with the run time's buffering off, since
  // the byte layer buffers already. False when it cannot be opened.
  bool Open(const char* name, const char* mode);
  // Size of a file opened for reading, -1 when it cannot be told.
  int64_t Size() const;
  // False when closing failed.
  bool Close() { return file_.Close(); }

  // The request callback; the request's user value is the T_StreamFile.
  static int32_t Callback(int32_t kind, Veltra_StreamRequest* request);

 private:
  void Progress();

  Veltra_StreamCallback progress_;
  Veltra_StreamRequest progress_request_;
  int32_t position_ = 0;
  T_Stream file_{nullptr};
};

}  // namespace database

#endif  // VELTRA_SRC_STREAMS_STREAM_FILE_H_
