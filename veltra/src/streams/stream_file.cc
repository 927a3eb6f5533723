/*
 * Answers the stream buffers' read, write and seek requests from a C file and reports progress to
 * an optional caller's callback. Open must succeed first, since Callback finds the object through
 * request->user and uses its file unchecked. Transfers advance position_, which Progress then
 * compares with its threshold.
 */
#include "streams/stream_file.h"

#include <io.h>

#include "streams/stream_buffer.h"

namespace database {

T_StreamFile::T_StreamFile(Veltra_StreamCallback progress, void* progress_user)
    : progress_(progress), progress_request_() {
  progress_request_.user = progress_user;
  progress_request_.position = 0;
}

bool T_StreamFile::Open(const char* name, const char* mode) {
  if (!name) return false;
  // whole-file: in place, as the stream format has it: a failed save leaves what was written before the failure
  file_.reset(std::fopen(name, mode));
  if (!file_) return false;
  // setvbuf has to come before any other operation on the newly opened file.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  position_ = 0;
  return true;
}

int64_t T_StreamFile::Size() const {
  if (!file_) return -1;
  return _filelengthi64(_fileno(file_.get()));
}

// Between reports, progress_request_.position holds the threshold for the next one: after a report
// at p, position_ must exceed p + kProgressStep. The callback's answer is ignored.
void T_StreamFile::Progress() {
  if (!progress_ || position_ <= progress_request_.position) return;
  progress_request_.position = position_;
  progress_(kStreamSeek, &progress_request_);
  progress_request_.position += kProgressStep;
}

int32_t T_StreamFile::Callback(int32_t kind, Veltra_StreamRequest* request) {
  T_StreamFile* self = static_cast<T_StreamFile*>(request->user);
  FILE* file = self->file_.get();
  switch (kind) {
    case kStreamRead:
    case kStreamWrite: {
      if (request->length < 0) {
        request->error = 1;
        return 0;
      }
      size_t moved = kind == kStreamRead
                         ? std::fread(request->data, 1, size_t(request->length), file)
                         : std::fwrite(request->data, 1, size_t(request->length), file);
      // A short or zero count still answers 1; the buffer decides whether it is a failure.
      request->count = int32_t(moved);
      self->position_ += request->count;
      self->Progress();
      return 1;
    }
    case kStreamSeek:
      if (std::fseek(file, request->position, SEEK_SET) != 0) {
        request->error = 10;
        return 0;
      }
      self->position_ = request->position;
      return 1;
    default:
      request->error = 8;
      return 0;
  }
}

}  // namespace database
