// The stream form of a link: its path, an int32 count of parts followed by
// each part as a text (the root part is the text "/").
#include <string>

#include "links/link_node.h"
#include "streams/stream_persistent.h"

namespace database {

void T_LinkNode::Save(T_POStream& stream) {
  stream.WriteInt32(path_.Count());
  for (int32_t i = 0; i < path_.Count(); ++i) stream.WriteAtom(path_.Part(i));
}

void T_LinkNode::Load(T_PIStream& stream) {
  path_.Clear();
  int32_t count = stream.ReadInt32();
  if (count <= 0) return;
  // Every part takes at least its count.
  stream.CheckCount(uint32_t(count), 4);
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    // Parts are bounded by their record, like the values of strings.
    stream.ReadLongText(text);
    // A stored "/" starts the path again at the root; a text with
    // separators gives several parts. Our own saves never hold a part too
    // long for a path: dropping one would point the link somewhere else, so
    // such a stream is refused.
    if (!path_.Parse(text.c_str())) stream.Fail();
  }
}

}  // namespace database
