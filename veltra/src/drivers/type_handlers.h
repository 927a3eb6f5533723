// Unknown-type handlers: callbacks of the libraries that use the tree, asked
// when a node of a type is wanted that no factory serves (while a stream is
// loaded, or when a caller makes a node by type). A handler makes the type
// available by registering a driver under the asked name before it answers.
#ifndef VELTRA_SRC_DRIVERS_TYPE_HANDLERS_H_
#define VELTRA_SRC_DRIVERS_TYPE_HANDLERS_H_

#include <cstdint>

#include "core/holders.h"
#include "core/name_atom.h"
#include "veltra/veltra.h"

namespace database {

class T_Node;
class T_TypeRegistry;
class T_UnknownTypeHandler;

// What a Veltra_TypeHandler points to: one word, cleared when the handler is
// destroyed (by Veltra_Free_r or by the library's cleanup); the cell itself
// goes only with Veltra_Free_r.
struct T_TypeHandlerCell {
  T_UnknownTypeHandler* handler;
};

// What a handler's callback receives, made for the one call.
struct T_TypeQuery {
  T_UnknownTypeHandler* handler;
  T_NameAtom** type;
};

class T_UnknownTypeHandler {
 public:
  T_UnknownTypeHandler(T_TypeHandlerCell* cell, Veltra_TypeHandlerCallback callback, void* argument);
  T_UnknownTypeHandler(const T_UnknownTypeHandler&) = delete;
  T_UnknownTypeHandler& operator=(const T_UnknownTypeHandler&) = delete;

  // destroy: clears the cell.
  virtual ~T_UnknownTypeHandler();
  // dispose: destroy and give the memory back.
  virtual void Dispose();
  // ask: true when the callback answered not 0.
  virtual bool Ask(T_NameAtom& type);

  void* Argument() const { return argument_; }

  static void* operator new(size_t size);
  static void operator delete(void* block);

 private:
  T_TypeHandlerCell* cell_;
  Veltra_TypeHandlerCallback callback_;
  void* argument_;
};

// A new node of the type, or null: the first factory's answer; with no
// factory the handlers are asked in registration order until one answers
// not 0, and the factories are searched again.
NodeHolder MakeNodeOfType(T_TypeRegistry& types, T_NameAtom& type);
// Whether the type can be made, asking the handlers the same way.
bool CanMakeType(T_TypeRegistry& types, T_NameAtom& type);

}  // namespace database

#endif  // VELTRA_SRC_DRIVERS_TYPE_HANDLERS_H_
