// "link" nodes: a node that holds a path and stands for the node that the
// path leads to. Resolution, value requests and iteration follow it; the
// link itself is reached only by the operations that read or write its path.
//
// A relative path counts from the container that holds the link, so a link
// keeps working when that container is moved or copied. The link does not
// notice when its target goes away: it is resolved anew each time.
#ifndef VELTRA_SRC_LINKS_LINK_NODE_H_
#define VELTRA_SRC_LINKS_LINK_NODE_H_

#include "core/node.h"
#include "core/path.h"

namespace database {

class T_LinkNode : public T_Node {
 public:
  // A link with an empty path (it leads back to itself).
  T_LinkNode() = default;
  explicit T_LinkNode(const T_Path& path) : path_(path) {}

  // A new link with a copy of the path.
  NodeHolder Clone() override;
  bool IsLink() const override;
  T_NameAtom* TypeAtom() const override;
  // The position of the node the path leads to, given the position that
  // designates the link; a chain of links is followed to its end. Null when
  // the path leads nowhere, or when the chain is too long or runs in a
  // circle (an empty path, which leads back to the link, included).
  PositionHolder OpenPosition(T_Position* at) override;
  // Reads: the path as a path object ("link") or as text ("string").
  // Writes: a new path ("link"). Every other request is refused.
  void ReadRequest(T_ValueRequest& request) override;
  void WriteRequest(T_ValueRequest& request) override;
  // The path's stream form: an int32 part count, then each part as a text.
  void Save(T_POStream& stream) override;  // stream_nodes_links.cc
  void Load(T_PIStream& stream) override;

  const T_Path& Path() const { return path_; }
  T_Path& Path() { return path_; }

 private:
  T_Path path_;
};

}  // namespace database

#endif  // VELTRA_SRC_LINKS_LINK_NODE_H_
