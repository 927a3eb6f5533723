// Opening keys, reading and writing values.
#include "base/registry.h"

#include "base/mempool.h"
#include "regtext.h"

#include <cstring>
#include <memory>

namespace {

// The position is the root number callers pass: 0 is HKEY_CLASSES_ROOT and 5 is
// HKEY_CURRENT_CONFIG. Reordering the table would redirect every caller.
const HKEY kRootKeys[] = {
    HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,      HKEY_LOCAL_MACHINE,
    HKEY_USERS,        HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG,
};
constexpr int32_t kRootCount = sizeof(kRootKeys) / sizeof(kRootKeys[0]);

// Predefined keys are fixed handle values, so comparing the handles is enough.
bool IsRootKey(HKEY key) {
  for (HKEY root : kRootKeys)
    if (key == root)
      return true;
  return false;
}

bool IsEmptyPath(const char *key) { return key == nullptr || key[0] == '\0'; }

// An empty path returns the predefined root handle itself, without a registry call or an access
// check. The kind is the error recorded on failure, which lets read and write opens be told apart.
HKEY OpenKey(int32_t root, const char *key, REGSAM access, int32_t kind) {
  HKEY rootKey = IDL_RegisteryRootKey(root);
  // An unknown root number has a null handle and falls through to RegOpenKeyExA, whose failure is
  // then recorded like any other.
  if (IsEmptyPath(key) && rootKey != nullptr)
    return rootKey;
  HKEY opened = nullptr;
  const LONG rc = RegOpenKeyExA(rootKey, key, 0, access, &opened);
  if (rc != ERROR_SUCCESS) {
    IDL_RegisterySetError(kind, rc);
    return nullptr;
  }
  return opened;
}

// Registry reads hand out at most a DWORD's worth of buffer.
DWORD ClampSize(uint64_t size) {
  // A plain cast would turn a size of 0x100000000 into 0; the clamp makes it 0xFFFFFFFF.
  return size > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<DWORD>(size);
}

// Returns the block to IDL_FreeVec, the counterpart of the IDL_AllocVec it came from.
struct VecFree {
  void operator()(void *block) const { IDL_FreeVec(block); }
};

} // namespace

HKEY IDL_RegisteryRootKey(int32_t root) {
  return (root >= 0 && root < kRootCount) ? kRootKeys[root] : nullptr;
}

HKEY IDL_RegisteryOpenRead(int32_t root, const char *key) {
  return OpenKey(root, key, KEY_READ, REGERR_OPEN_READ);
}

HKEY IDL_RegisteryOpenWrite(int32_t root, const char *key) {
  return OpenKey(root, key, KEY_ALL_ACCESS, REGERR_OPEN_ALL_ACCESS);
}

// Opens the key if it exists already. A null path is passed as an empty string because
// RegCreateKeyExA does not take a null subkey.
HKEY IDL_RegisteryCreateKey(int32_t root, const char *key) {
  HKEY created = nullptr;
  const LONG rc = RegCreateKeyExA(IDL_RegisteryRootKey(root), key ? key : "",
                                  0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &created, nullptr);
  if (rc != ERROR_SUCCESS) {
    IDL_RegisterySetError(REGERR_CREATE_KEY, rc);
    return nullptr;
  }
  return created;
}

// Leaves root handles alone, because OpenKey hands them out for empty paths. Callers can therefore
// close whatever an open function returned, null included.
void IDL_RegisteryCloseKey(HKEY key) {
  if (key != nullptr && !IsRootKey(key))
    RegCloseKey(key);
}

// Types without a flag of their own, such as REG_MULTI_SZ, collapse into REGTYPE_OTHER, so the
// original type cannot be recovered from the flag.
int32_t IDL_RegisteryTypeFlag(DWORD win32Type) {
  switch (win32Type) {
  case REG_SZ:
    return REGTYPE_STRING;
  case REG_DWORD:
    return REGTYPE_NUMBER;
  case REG_BINARY:
    return REGTYPE_BINARY;
  case REG_EXPAND_SZ:
    return REGTYPE_EXPAND;
  default:
    return REGTYPE_OTHER;
  }
}

// Not a full inverse of IDL_RegisteryTypeFlag: REGTYPE_OTHER becomes REG_NONE.
DWORD IDL_RegisteryTypeOfFlag(int32_t flag) {
  switch (flag) {
  case REGTYPE_STRING:
    return REG_SZ;
  case REGTYPE_NUMBER:
    return REG_DWORD;
  case REGTYPE_BINARY:
    return REG_BINARY;
  case REGTYPE_EXPAND:
    return REG_EXPAND_SZ;
  default:
    return REG_NONE;
  }
}

// Reads the data as stored, so text may arrive without a terminator. The length and type are
// written only on success, and a buffer that is too small counts as a failure and is recorded.
int32_t IDL_RegisteryQueryRaw(HKEY key, const char *name, void *buffer,
                              uint64_t size, uint64_t *length, int32_t *type) {
  DWORD win32Type = REG_NONE;
  DWORD dataLength = ClampSize(size);
  const LONG rc = RegQueryValueExA(key, name, nullptr, &win32Type,
                                   static_cast<BYTE *>(buffer), &dataLength);
  if (rc != ERROR_SUCCESS) {
    IDL_RegisterySetError(REGERR_QUERY_VALUE, rc);
    return 0;
  }
  if (length)
    *length = dataLength;
  if (type)
    *type = IDL_RegisteryTypeFlag(win32Type);
  return 1;
}

// On entry the length is the number of bytes read; on return it is the expanded size with its
// terminator, or 0 if no expansion was tried. Failing here records no registry error.
int32_t IDL_RegisteryExpand(int32_t typeRead, char *buffer, uint64_t size,
                            int32_t wanted, uint64_t *length) {
  // Expandable text wanted as a string is the one mismatch that gets converted.
  if (typeRead != REGTYPE_EXPAND || wanted != REGTYPE_STRING ||
      buffer == nullptr || size == 0) {
    *length = 0;
    return 0;
  }
  // Four times the caller's size, but at least 8192: a size of 100 gives 8192 and one of 4096
  // gives 16384.
  uint64_t blockSize = size * 4;
  if (blockSize < 8192)
    blockSize = 8192;
  // ExpandEnvironmentStringsA takes its size as a DWORD.
  if (blockSize > 0xFFFFFFFFull)
    blockSize = 0xFFFFFFFFull;
  // The data read need not end in a terminator: expand from a terminated
  // copy behind the expansion area, never from the caller's buffer as it is.
  const uint64_t dataLength = *length < size ? *length : size;
  // One allocation holds the expansion area first and the terminated source copy after it, so the
  // two never overlap.
  std::unique_ptr<char, VecFree> block(static_cast<char *>(
      IDL_AllocVec(static_cast<size_t>(blockSize + dataLength + 1), 0)));
  if (!block) {
    *length = 0;
    return 0;
  }
  char *source = block.get() + blockSize;
  memcpy(source, buffer, static_cast<size_t>(dataLength));
  source[dataLength] = '\0';
  const DWORD expanded = ExpandEnvironmentStringsA(
      source, block.get(), static_cast<DWORD>(blockSize - 1));
  *length = expanded;
  // The count includes the terminator, so "C:\Windows" needs 11 bytes. A result that does not fit
  // leaves the caller's buffer unexpanded but still reports its size in the length.
  if (expanded == 0 || expanded > size)
    return 0;
  memcpy(buffer, block.get(), expanded);
  return 1;
}

int32_t IDL_RegisteryReadTyped(int32_t root, const char *key, const char *name,
                               void *buffer, uint64_t size, int32_t wanted,
                               uint64_t *length) {
  *length = 0;
  RegistryKey opened(IDL_RegisteryOpenRead(root, key));
  if (!opened)
    return 0;
  int32_t type = REGTYPE_OTHER;
  // The data is copied before its type is known, so after a type mismatch the buffer can hold
  // bytes of the other type.
  if (!IDL_RegisteryQueryRaw(opened.get(), name, buffer, size, length, &type))
    return 0;
  if (type == wanted)
    return 1;
  return IDL_RegisteryExpand(type, static_cast<char *>(buffer), size, wanted,
                             length);
}

// With a size of 4, a length of 3 gets its terminator at index 3, and a length of 4 passes only if
// the last byte is already zero. Otherwise the text is emptied and ERROR_MORE_DATA recorded,
// rather than handing out a cut string.
bool TerminateRegistryText(char *buffer, uint64_t size, uint64_t length) {
  if (length < size) {
    buffer[length] = '\0';
    return true;
  }
  if (length == size && size > 0 && buffer[size - 1] == '\0')
    return true;
  if (size > 0)
    buffer[0] = '\0';
  IDL_RegisterySetError(REGERR_QUERY_VALUE, ERROR_MORE_DATA);
  return false;
}

int32_t IDL_RegisteryReadString(int32_t root, const char *key, const char *name,
                                char *buffer, uint64_t size) {
  // The error state keeps the first failure until it is cleared, so each public call clears it to
  // keep an older error from masking its own.
  IDL_RegisteryClearError();
  if (buffer == nullptr || size == 0)
    return 0;
  uint64_t length = 0;
  if (!IDL_RegisteryReadTyped(root, key, name, buffer, size, REGTYPE_STRING,
                              &length)) {
    // The buffer may hold raw data of another type by now; emptying it leaves callers a valid
    // string.
    buffer[0] = '\0';
    return 0;
  }
  return TerminateRegistryText(buffer, size, length);
}

// The output counts only when the result is 1: a short string value can be copied into it before
// the type check fails.
int32_t IDL_RegisteryReadNumber(int32_t root, const char *key, const char *name,
                                int32_t *out) {
  IDL_RegisteryClearError();
  uint64_t length = 0;
  return IDL_RegisteryReadTyped(root, key, name, out, sizeof(*out),
                                REGTYPE_NUMBER, &length);
}

// A stored value of -1 looks the same as a failure here; the overload with an output tells them
// apart.
int32_t IDL_RegisteryReadNumber(int32_t root, const char *key,
                                const char *name) {
  int32_t value = 0;
  return IDL_RegisteryReadNumber(root, key, name, &value) ? value : -1;
}

// Returns the number of bytes read, which is 0 for an empty value, and -1 on failure.
int64_t IDL_RegisteryReadBinary(int32_t root, const char *key, const char *name,
                                void *buffer, uint64_t size) {
  IDL_RegisteryClearError();
  uint64_t length = 0;
  if (!IDL_RegisteryReadTyped(root, key, name, buffer, size, REGTYPE_BINARY,
                              &length))
    return -1;
  return static_cast<int64_t>(length);
}

int32_t IDL_RegisteryValueType(int32_t root, const char *key, const char *name,
                               int32_t *type) {
  IDL_RegisteryClearError();
  RegistryKey opened(IDL_RegisteryOpenRead(root, key));
  if (!opened)
    return 0;
  // A null name asks about the key itself, so being able to open it is the whole test.
  if (name == nullptr) {
    if (type)
      *type = REGTYPE_KEY;
    return 1;
  }
  DWORD win32Type = REG_NONE;
  DWORD dataLength = 0;
  // Without a data buffer only the type and size are fetched, so a large value cannot fail for
  // lack of room.
  const LONG rc = RegQueryValueExA(opened.get(), name, nullptr, &win32Type,
                                   nullptr, &dataLength);
  if (rc != ERROR_SUCCESS) {
    IDL_RegisterySetError(REGERR_QUERY_VALUE, rc);
    return 0;
  }
  if (type)
    *type = IDL_RegisteryTypeFlag(win32Type);
  return 1;
}

// Returns 0 when the key or value cannot be read.
int32_t IDL_RegisteryValueType(int32_t root, const char *key,
                               const char *name) {
  int32_t type = REGTYPE_OTHER;
  return IDL_RegisteryValueType(root, key, name, &type) ? type : 0;
}

// Creates the key if it is missing. It does not clear the error state, which is left to the
// callers that wrap it.
int32_t IDL_RegisteryWriteValue(int32_t root, const char *key, const char *name,
                                const void *data, uint32_t length,
                                int32_t type) {
  RegistryKey created(IDL_RegisteryCreateKey(root, key));
  if (!created)
    return 0;
  const LONG rc =
      RegSetValueExA(created.get(), name, 0, IDL_RegisteryTypeOfFlag(type),
                     static_cast<const BYTE *>(data), length);
  if (rc != ERROR_SUCCESS) {
    IDL_RegisterySetError(REGERR_SET_VALUE, rc);
    return 0;
  }
  return 1;
}

int32_t IDL_RegisteryWriteDirectString(int32_t root, const char *key,
                                       const char *name, const char *text) {
  IDL_RegisteryClearError();
  // A null text fails after the clear, so no error is recorded for it.
  if (text == nullptr)
    return 0;
  // The stored length includes the terminator: "abc" is written as 4 bytes.
  return IDL_RegisteryWriteValue(root, key, name, text,
                                 static_cast<uint32_t>(strlen(text) + 1),
                                 REGTYPE_STRING);
}

int32_t IDL_RegisteryWriteDirectNumber(int32_t root, const char *key,
                                       const char *name, int32_t value) {
  IDL_RegisteryClearError();
  return IDL_RegisteryWriteValue(root, key, name, &value, sizeof(value),
                                 REGTYPE_NUMBER);
}

int32_t IDL_RegisteryWriteDirectBinary(int32_t root, const char *key,
                                       const char *name, const void *data,
                                       int32_t length) {
  IDL_RegisteryClearError();
  // A negative length would reach RegSetValueEx as some 4 GB to read.
  if (length < 0)
    return 0;
  return IDL_RegisteryWriteValue(root, key, name, data,
                                 static_cast<uint32_t>(length), REGTYPE_BINARY);
}

// Succeeds for a key that exists already, since creating it then just opens it.
int32_t IDL_RegisteryMakeDir(int32_t root, const char *key) {
  IDL_RegisteryClearError();
  RegistryKey created(IDL_RegisteryCreateKey(root, key));
  return created ? 1 : 0;
}
