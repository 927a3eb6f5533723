// Test support for links, path expressions and position paths: a started
// library and a test tree of its own below the root, built and read through
// the library's internal operations.
#ifndef VELTRA_TESTING_TREE_BUILDER_TEST_SUPPORT_H_
#define VELTRA_TESTING_TREE_BUILDER_TEST_SUPPORT_H_

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/path.h"
#include "core/path_walker.h"
#include "core/root.h"
#include "core/tree_ops.h"
#include "core/type_registry.h"
#include "links/link_node.h"
#include "values/value_request.h"
#include "veltra/testing/library_fixture.h"

namespace database {

class TreeBuilderFixture : public LibraryFixture {
 protected:
  // Makes a node of a built-in kind at the address, from the root.
  void Make(const char* text, BuiltinKind kind) {
    NodeHolder node = Types().Create(*BuiltinTypeAtom(kind));
    InsertAtAddress(T_Address{nullptr, nullptr, text}, std::move(node), nullptr);
  }
  void MakeInt(const char* text, int32_t value) {
    Make(text, BuiltinKind::kInt);
    WriteInt32Value(*At(text), value);
  }
  void MakeText(const char* text, const char* value) {
    Make(text, BuiltinKind::kString);
    WriteTextValue(*At(text), value, -1);
  }
  void MakeLink(const char* text, const char* target) {
    T_Path path;
    EXPECT_TRUE(path.Parse(target, &Names()));
    InsertAtAddress(T_Address{nullptr, nullptr, text}, NodeHolder(new T_LinkNode(path)), nullptr);
  }

  // The position the address resolves to from the root (raising).
  PositionHolder At(const char* text, T_Position* start = nullptr) {
    return Resolve(nullptr, start, nullptr, text, false);
  }

  // The internal code resolving the address from the root fails with, 0
  // when it succeeds: raised, or stored in an error cell (error_cell true).
  int32_t ResolveError(const char* text, bool error_cell = false) {
    try {
      int32_t error = 0;
      AddressedPosition at =
          ResolveAddress(T_Address{nullptr, nullptr, text}, error_cell ? &error : nullptr);
      return at ? 0 : (error != 0 ? error : -1);
    } catch (const error_type& error) {
      return error.code;
    }
  }

  // The 32-bit value at the address, read through links.
  int32_t ReadInt(const char* text) { return ReadInt32Value(*At(text)); }

  // The internal code reading the address as a 32-bit value raises, 0 when
  // the read succeeds.
  int32_t ReadIntError(const char* text) {
    try {
      ReadInt(text);
      return 0;
    } catch (const error_type& error) {
      return error.code;
    }
  }

  // The absolute path of the node a position designates, as text.
  static std::string PathText(const T_Position& at) {
    T_Path path;
    BuildNodePath(at, path, nullptr);
    char buffer[512] = "";
    path.RangeText(0, -1, buffer, sizeof buffer);
    return buffer;
  }
};

}  // namespace database

#endif  // VELTRA_TESTING_TREE_BUILDER_TEST_SUPPORT_H_
