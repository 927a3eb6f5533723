// Saving a node to a stream and loading one from it: one stream object per
// call, over a file or over the caller's callback. Stream failures become the
// library's internal codes here: a file that cannot be opened 9, a failed read
// 10, a failed write 11; a bad header or a saved node that cannot be made 6.
#ifndef VELTRA_SRC_STREAMS_STREAM_IO_H_
#define VELTRA_SRC_STREAMS_STREAM_IO_H_

#include <string>

#include "core/name_atom.h"
#include "core/node.h"
#include "veltra/veltra.h"

namespace database {

// Writes the node's stream. With a file name the file is written (truncated
// first) and the callback, when given, hears the progress; without one the
// callback takes the bytes. A null format type is written as an empty name.
void SaveStream(T_Node& node, T_NameAtom* format_type, const char* file_name,
                Veltra_StreamCallback callback, void* user);

// Reads a stream from the file (callback: progress) or from the callback
// and answers the loaded node, in no tree yet, and the format-type name read.
// With an expected format-type name (not null) that differs from the one in
// the header, the answer is null: the name read is set, nothing was loaded.
NodeHolder LoadStream(const char* file_name, Veltra_StreamCallback callback, void* user,
                      std::string& format_type, const char* expected_format = nullptr);

}  // namespace database

#endif  // VELTRA_SRC_STREAMS_STREAM_IO_H_
