/*
 * Each save or load lives in one stream object, over the file when a name is given and over the
 * callback otherwise, and two shared helpers run it. They check that the stream got its buffer,
 * then turn the streams' own exceptions into internal codes, while other exceptions pass through
 * unchanged.
 */
#include "streams/stream_io.h"

#include "core/errors.h"
#include "core/root.h"
#include "streams/stream_persistent.h"

namespace database {
namespace {

// One more attempt to send what the buffer still holds after the writing
// failed, so that a failed save leaves what was written before the failure.
void SendRest(T_POStream& out) {
  // A second failure is swallowed, so the first one decides which error the caller gets.
  try {
    out.Flush();
  } catch (const int_exception_type<T_POStream>&) {
  }
}

void WriteAndFlush(T_POStream& out, T_Node& node) {
  if (!out.HasBuffer()) ThrowDatabaseError(kErrWriteStream);
  // Tells two failures apart: one inside WriteStream earns another flush, while a failed final
  // Flush was itself the last attempt and is not repeated.
  bool written = false;
  try {
    out.WriteStream(node);
    written = true;
    out.Flush();
  } catch (const int_exception_type<T_POStream>&) {
    if (!written) SendRest(out);
    ThrowDatabaseError(kErrWriteStream);
  } catch (...) {
    // A node's own failure (a driver's save callback) keeps its code.
    SendRest(out);
    throw;
  }
}

NodeHolder ReadNode(T_PIStream& in, const char* expected_format, std::string& format_type) {
  if (!in.HasBuffer()) ThrowDatabaseError(kErrReadStream);
  try {
    NodeHolder node = in.ReadStream(expected_format);
    format_type = in.FormatTypeName();
    return node;
  } catch (const int_exception_type<T_PIStream>&) {
    ThrowDatabaseError(kErrReadStream);
  }
}

}  // namespace

void SaveStream(T_Node& node, T_NameAtom* format_type, const char* file_name,
                Veltra_StreamCallback callback, void* user) {
  if (!file_name) {
    if (!callback) ThrowDatabaseError(kErrWriteStream);
    T_POStream out(callback, user, format_type);
    WriteAndFlush(out, node);
    return;
  }
  T_FilePOStream out(format_type, callback, user);
  if (!out.File().Open(file_name, "wb")) ThrowDatabaseError(kErrOpenStream);
  WriteAndFlush(out, node);
  // Closed explicitly so that the result can be checked: a failure here fails the save even though
  // the flush went through.
  if (!out.File().Close()) ThrowDatabaseError(kErrWriteStream);
}

NodeHolder LoadStream(const char* file_name, Veltra_StreamCallback callback, void* user,
                      std::string& format_type, const char* expected_format) {
  if (!file_name) {
    if (!callback) ThrowDatabaseError(kErrReadStream);
    T_PIStream in(callback, user, Types(), *Root());
    return ReadNode(in, expected_format, format_type);
  }
  T_FilePIStream in(Types(), *Root(), callback, user);
  if (!in.Open(file_name)) ThrowDatabaseError(kErrOpenStream);
  return ReadNode(in, expected_format, format_type);
}

}  // namespace database
