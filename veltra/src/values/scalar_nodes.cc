/*
 * Answers value requests on number, string and type nodes, converting between the held value and
 * the form asked for. Number and string nodes let ClassifyRequest turn a request's kind or type
 * atom into a ScalarForm, then move the value with PutScalar, TakeScalar or the text helpers. Type
 * nodes skip that step and accept only requests that name the string atom, which the "type"
 * factory publishes through a global for as long as it lives.
 */
#include "values/scalar_nodes.h"

#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/root.h"
#include "values/value_convert.h"
#include "values/value_request.h"

namespace database {
namespace {

// The "string" atom of the "type" kind's factory, while it is registered.
T_NameAtom* g_type_string_atom = nullptr;

// kNone marks a request that fits no scalar; the nodes turn it into the read-type or write-type
// error.
enum class ScalarForm { kNone, kInt32, kDouble, kText, kInt64 };

// How a request wants a scalar: its form, and whether the payload is the bare
// value (kinds 1 to 4) or a caller's data buffer (a by-type request, kind 0,
// which names its form only by the atom).
struct ScalarAccess {
  ScalarForm form;
  bool by_type;
};

ScalarAccess ClassifyRequest(const T_ValueRequest& request) {
  switch (request.Kind()) {
    case KindInt32:
      return {ScalarForm::kInt32, false};
    case KindDouble:
      return {ScalarForm::kDouble, false};
    case KindText:
      return {ScalarForm::kText, false};
    case KindInt64:
      return {ScalarForm::kInt64, false};
    default:
      break;
  }
  // Other kinds are judged by their atom alone. The quad atom gives {kInt64, true}, so the value
  // moves through the caller's data buffer; an atom outside these four ends in kNone.
  if (request.HasType(BuiltinTypeAtom(BuiltinKind::kInt))) return {ScalarForm::kInt32, true};
  if (request.HasType(BuiltinTypeAtom(BuiltinKind::kQuad))) return {ScalarForm::kInt64, true};
  if (request.HasType(BuiltinTypeAtom(BuiltinKind::kFloat))) return {ScalarForm::kDouble, true};
  // A text buffer and a data buffer share their layout.
  if (request.HasType(BuiltinTypeAtom(BuiltinKind::kString))) return {ScalarForm::kText, true};
  return {ScalarForm::kNone, false};
}

// A by-type request carries the scalar at the start of the caller's data
// buffer, which must be large enough for it.
template <class T>
void PutScalar(const T_ValueRequest& request, bool by_type, T value) {
  if (!by_type) {
    request.Payload<T>() = value;
    return;
  }
  const T_DataBuffer& buffer = request.Payload<T_DataBuffer>();
  // Checked before a byte is written: a double needs 8 bytes, so a buffer of 4 is refused. The
  // cast keeps the comparison signed, so a negative size also counts as too small. In a larger
  // buffer only the first sizeof(T) bytes change.
  if (buffer.data == nullptr || buffer.size < static_cast<int32_t>(sizeof(T))) {
    ThrowDatabaseError(kErrBufferTooSmall);
  }
  // Copied bytewise because the caller's buffer need not be aligned for T.
  std::memcpy(buffer.data, &value, sizeof value);
}

template <class T>
T TakeScalar(const T_ValueRequest& request, bool by_type) {
  if (!by_type) return request.Payload<T>();
  const T_DataBuffer& buffer = request.Payload<T_DataBuffer>();
  // Raising here happens before the writing node assigns anything, so a refused write leaves the
  // old value in place.
  if (buffer.data == nullptr || buffer.size < static_cast<int32_t>(sizeof(T))) {
    ThrowDatabaseError(kErrBufferTooSmall);
  }
  T value;
  std::memcpy(&value, buffer.data, sizeof value);
  return value;
}

// The conversions between the number widths.
template <class To>
To Convert(int32_t value);
// The argument picks the overload and To picks the specialization. These templates have no body,
// so using a pair that is not specialized below fails to link.
template <class To>
To Convert(int64_t value);
template <class To>
To Convert(double value);

template <>
int32_t Convert<int32_t>(int32_t value) {
  return value;
}
template <>
int64_t Convert<int64_t>(int32_t value) {
  return value;
}
template <>
double Convert<double>(int32_t value) {
  return value;
}
template <>
int32_t Convert<int32_t>(int64_t value) {
  // Keeps the low 32 bits without a range check: 4294967301 (2^32 + 5) gives 5, and 4294967295
  // gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}
template <>
int64_t Convert<int64_t>(int64_t value) {
  return value;
}
template <>
double Convert<double>(int64_t value) {
  // Exact up to 2^53 in magnitude; beyond that it may round, as 9007199254740993 becomes
  // 9007199254740992.
  return static_cast<double>(value);
}
template <>
int32_t Convert<int32_t>(double value) {
  // A plain cast would be undefined for a NaN or an out-of-range double, so the shared helper
  // decides the result.
  return DoubleToInt32(value);
}
template <>
int64_t Convert<int64_t>(double value) {
  return DoubleToInt64(value);
}
template <>
double Convert<double>(double value) {
  return value;
}

template <class T>
T FromText(const char* text);
template <>
int32_t FromText<int32_t>(const char* text) {
  return TextToInt32(text);
}
template <>
int64_t FromText<int64_t>(const char* text) {
  return TextToInt64(text);
}
template <>
double FromText<double>(const char* text) {
  return TextToDouble(text);
}

// Serves bare and by-type text requests alike: the payload is read as a T_TextBuffer in both
// cases, so callers need not pass by_type.
void AnswerText(const T_ValueRequest& request, const char* text, int32_t length) {
  const T_TextBuffer& buffer = request.Payload<T_TextBuffer>();
  CopyTextAnswer(text, length, buffer.text, buffer.size);
}

// A null text counts as empty, so callers can measure or parse the result without a check. The
// buffer's size is not consulted: the text must end in a NUL. The result still points into the
// caller's memory.
const char* TextOfWrite(const T_ValueRequest& request) {
  const char* text = request.Payload<T_TextBuffer>().text;
  return text ? text : "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers

template <class T, BuiltinKind K>
void T_NumberNode<T, K>::ReadRequest(T_ValueRequest& request) {
  if (request.Op() == OpSize) {
    // The size is that of the held type, whatever form the request names: 4 for an int, 8 for a
    // quad or a float.
    request.Payload<int32_t>() = static_cast<int32_t>(sizeof(T));
    return;
  }
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  const ScalarAccess access = ClassifyRequest(request);
  switch (access.form) {
    case ScalarForm::kInt32:
      PutScalar(request, access.by_type, Convert<int32_t>(value_));
      return;
    case ScalarForm::kInt64:
      PutScalar(request, access.by_type, Convert<int64_t>(value_));
      return;
    case ScalarForm::kDouble:
      PutScalar(request, access.by_type, Convert<double>(value_));
      return;
    case ScalarForm::kText: {
      // This object owns the characters, so it has to live until AnswerText has run.
      const NumberText text(value_);
      AnswerText(request, text.Text(), text.Length());
      return;
    }
    case ScalarForm::kNone:
      break;
  }
  ThrowDatabaseError(kErrReadType);
}

template <class T, BuiltinKind K>
void T_NumberNode<T, K>::WriteRequest(T_ValueRequest& request) {
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  const ScalarAccess access = ClassifyRequest(request);
  switch (access.form) {
    case ScalarForm::kInt32:
      // The value is taken in the request's form first and converted to T second, so a 64-bit
      // write of 4294967301 to an int node stores 5.
      value_ = Convert<T>(TakeScalar<int32_t>(request, access.by_type));
      return;
    case ScalarForm::kInt64:
      value_ = Convert<T>(TakeScalar<int64_t>(request, access.by_type));
      return;
    case ScalarForm::kDouble:
      value_ = Convert<T>(TakeScalar<double>(request, access.by_type));
      return;
    case ScalarForm::kText:
      value_ = FromText<T>(TextOfWrite(request));
      return;
    case ScalarForm::kNone:
      break;
  }
  ThrowDatabaseError(kErrWriteType);
}

// The request bodies are not in the header, so other files can link only against the number nodes
// instantiated here.
template class T_NumberNode<int32_t, BuiltinKind::kInt>;
template class T_NumberNode<int64_t, BuiltinKind::kQuad>;
template class T_NumberNode<double, BuiltinKind::kFloat>;

// ---------------------------------------------------------------------------
// Strings

T_StringNode::T_StringNode(const char* text) {
  // Both stores stay unused, so Text() answers null; an empty text instead takes the inline store.
  if (text == nullptr) return;
  // A short text is copied while it is measured.
  size_t length = 0;
  // Index 30 is the last one tried, so 30 characters and their NUL still fit. With 40 characters
  // the loop stops at length 31, strlen adds the other 9, and SetText copies all 40 to the heap.
  // The bytes left in inline_ are ignored because inline_used_ is still false.
  for (; length <= kInlineText; ++length) {
    inline_[length] = text[length];
    if (text[length] == 0) {
      inline_used_ = true;
      return;
    }
  }
  SetText(text, length + std::strlen(text + length));
}

static_assert(sizeof(T_StringNode) <= 56, "a string node fills a 56-byte block");

T_StringNode::~T_StringNode() {
  if (heap_text_ != nullptr) IDL_FreeVec(heap_text_);
}

// A node without text passes null on, so its clone has no text either.
NodeHolder T_StringNode::Clone() { return NodeHolder(new T_StringNode(Text())); }

// Leaves exactly one store in use: up to 30 characters go inline and release any heap text, 31 or
// more go to the heap. The source must not be this node's inline text, since memcpy may not
// overlap.
void T_StringNode::SetText(const char* text, size_t length) {
  if (length <= kInlineText) {
    std::memcpy(inline_, text, length);
    inline_[length] = 0;
    inline_used_ = true;
    if (heap_text_ != nullptr) IDL_FreeVec(heap_text_);
    heap_text_ = nullptr;
    return;
  }
  // The new copy is complete before the old text is freed, so a failed allocation throws with the
  // node unchanged.
  auto* copy = static_cast<char*>(IDL_AllocVec(length + 1, 0));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text, length);
  copy[length] = 0;
  IDL_FreeVec(heap_text_);
  heap_text_ = copy;
  inline_used_ = false;
}

void T_StringNode::SetText(const char* text) { SetText(text, std::strlen(text)); }

void T_StringNode::ReadRequest(T_ValueRequest& request) {
  const char* text = Text() ? Text() : "";
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  if (request.Op() == OpSize) {
    // The length leaves out the NUL: "abc" answers 3, and a node without text answers 0.
    request.Payload<int32_t>() = length;
    return;
  }
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  const ScalarAccess access = ClassifyRequest(request);
  switch (access.form) {
    case ScalarForm::kText:
      AnswerText(request, text, length);
      return;
    case ScalarForm::kInt32:
      PutScalar(request, access.by_type, TextToInt32(text));
      return;
    case ScalarForm::kInt64:
      PutScalar(request, access.by_type, TextToInt64(text));
      return;
    case ScalarForm::kDouble:
      PutScalar(request, access.by_type, TextToDouble(text));
      return;
    case ScalarForm::kNone:
      break;
  }
  ThrowDatabaseError(kErrReadType);
}

void T_StringNode::WriteRequest(T_ValueRequest& request) {
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  const ScalarAccess access = ClassifyRequest(request);
  switch (access.form) {
    case ScalarForm::kText: {
      // The caller's text may be this node's own; copy it first.
      const T_String copy(TextOfWrite(request));
      // TextOfWrite does not answer null, so a null copy means that memory ran out, not that the
      // caller gave no text.
      if (string_isnull(copy)) throw std::bad_alloc();
      SetText(string_text(copy));
      return;
    }
    case ScalarForm::kInt32:
      // The temporary NumberText lives until the end of the statement, by which time SetText has
      // made its own copy.
      SetText(NumberText(TakeScalar<int32_t>(request, access.by_type)).Text());
      return;
    case ScalarForm::kInt64:
      SetText(NumberText(TakeScalar<int64_t>(request, access.by_type)).Text());
      return;
    case ScalarForm::kDouble:
      SetText(NumberText(TakeScalar<double>(request, access.by_type)).Text());
      return;
    case ScalarForm::kNone:
      break;
  }
  ThrowDatabaseError(kErrWriteType);
}

// ---------------------------------------------------------------------------
// Types

T_TypeNode::T_TypeNode(T_NameAtom* type) : type_(type) {}

namespace {

// Prefers the atom the factory registered and falls back to the built-in string atom when no
// factory has one set.
bool IsTextRequestOfType(const T_ValueRequest& request) {
  T_NameAtom* string_type =
      g_type_string_atom ? g_type_string_atom : BuiltinTypeAtom(BuiltinKind::kString);
  return request.HasType(string_type);
}

}  // namespace

void T_TypeNode::ReadRequest(T_ValueRequest& request) {
  // The held atom is used unchecked here, so a type node must be made with a real one; the empty
  // name stands for "no name given".
  const char* name = type_->Text();
  const int32_t length = static_cast<int32_t>(std::strlen(name));
  if (request.Op() == OpSize) {
    request.Payload<int32_t>() = length;
    return;
  }
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  if (!IsTextRequestOfType(request)) ThrowDatabaseError(kErrReadType);
  AnswerText(request, name, length);
}

void T_TypeNode::WriteRequest(T_ValueRequest& request) {
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  if (!IsTextRequestOfType(request)) ThrowDatabaseError(kErrWriteType);
  // A name not yet known is added, so a write does not fail for naming an unknown type. The lookup
  // ends before type_ changes, so if it throws the node keeps its old type.
  AtomRef named(NewBoundAtom(Names().FindOrAdd(TextOfWrite(request))));
  type_ = named;
}

// ---------------------------------------------------------------------------
// Construction and factories

NodeHolder NewIntNode(int32_t value) { return NodeHolder(new T_IntNode(value)); }
NodeHolder NewQuadNode(int64_t value) { return NodeHolder(new T_QuadNode(value)); }
NodeHolder NewFloatNode(double value) { return NodeHolder(new T_FloatNode(value)); }
NodeHolder NewStringNode(const char* text) { return NodeHolder(new T_StringNode(text)); }

NodeHolder NewTypeNode(const char* type_name) {
  // This reference keeps the atom alive until the node has taken its own count.
  AtomRef named(NewBoundAtom(Names().FindOrAdd(type_name ? type_name : "")));
  return NodeHolder(new T_TypeNode(named.Get()));
}

NodeHolder NewTypeNodeFromAtom(T_NameAtom* type) { return NodeHolder(new T_TypeNode(type)); }

T_TypeNodeFactory::T_TypeNodeFactory(T_NameAtom* type, T_NameAtom* string_type)
    : T_TypeFactory(type), string_type_(string_type) {
  // The global holds no count of its own; string_type_ keeps the atom alive behind it. A factory
  // made later replaces the entry.
  g_type_string_atom = string_type_.Get();
}

T_TypeNodeFactory::~T_TypeNodeFactory() {
  // Clears the entry only while it is still this factory's atom. If a second factory has set a
  // different one, destroying the first leaves that in place.
  if (g_type_string_atom == string_type_.Get()) g_type_string_atom = nullptr;
}

// The new node starts with the empty type name, which a later write can replace.
NodeHolder T_TypeNodeFactory::Create() { return NewTypeNode(""); }

}  // namespace database
