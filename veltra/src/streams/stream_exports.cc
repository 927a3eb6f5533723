// The save and load exports: the root side of streams.
#include <string>

#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/root.h"
#include "core/tree_ops.h"
#include "links/part_node.h"
#include "streams/stream_io.h"

namespace database {
namespace {

int SaveExport(Veltra_Iterator iterator, Veltra_Path path, const char* text, const char* file_name,
               const char* format_type, Veltra_StreamCallback callback, void* user) {
  return RaisingExport<int>(0, [&] {
    T_Address address{FromHandle(iterator), FromHandle(path), text};
    // Links are followed and the node entered: only a container is saved.
    AddressedPosition at = ResolveContainer(address, nullptr);
    T_Node* node = at->DesignatedNode();
    AtomRef format(NewFreeAtom(format_type ? format_type : ""));
    Root()->Record().format_type = format;
    SaveStream(*node, format.Get(), file_name, callback, user);
    return 1;
  });
}

int LoadExport(Veltra_Iterator iterator, Veltra_Path path, const char* text, const char* file_name,
               const char* format_type, Veltra_StreamCallback callback, void* user) {
  return RaisingExport<int>(0, [&] {
    T_Address address{FromHandle(iterator), FromHandle(path), text};
    std::string read_format;
    NodeHolder loaded = LoadStream(file_name, callback, user, read_format, format_type);
    // The record keeps the name read, also when the comparison refuses it.
    AtomRef format(NewFreeAtom(read_format.c_str()));
    Root()->Record().format_type = format;
    if (!loaded) ThrowDatabaseError(kErrWrongKind);
    NodeHolder part = NewPartNode(std::move(loaded));
    static_cast<T_PartNode*>(part.get())->Mount().format_type = format;
    // Only a whole tree enters: a failure up to here left the tree as it was.
    InsertAtAddress(address, std::move(part), nullptr);
    return 1;
  });
}

}  // namespace
}  // namespace database

using namespace database;

int Veltra_Save_tpsss(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                      const char* file_name, const char* format_type) {
  return SaveExport(iterator, path, text, file_name ? file_name : "", format_type, nullptr, nullptr);
}

int Veltra_Save_tpssav(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                       const char* format_type, Veltra_StreamCallback callback, void* user) {
  return SaveExport(iterator, path, text, nullptr, format_type, callback, user);
}

int Veltra_Save_tpsssav(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                        const char* file_name, const char* format_type,
                        Veltra_StreamCallback callback, void* user) {
  return SaveExport(iterator, path, text, file_name, format_type, callback, user);
}

int Veltra_Load_tpsss(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                      const char* file_name, const char* format_type) {
  return LoadExport(iterator, path, text, file_name ? file_name : "", format_type, nullptr, nullptr);
}

int Veltra_Load_tpssav(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                       const char* format_type, Veltra_StreamCallback callback, void* user) {
  return LoadExport(iterator, path, text, nullptr, format_type, callback, user);
}

int Veltra_Load_tpsssav(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                        const char* file_name, const char* format_type,
                        Veltra_StreamCallback callback, void* user) {
  return LoadExport(iterator, path, text, file_name, format_type, callback, user);
}
