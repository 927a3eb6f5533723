// Registry access by a small root selector, a key path and a value name.
//
// Texts are narrow texts in the system code page (ANSI registry calls). Keys
// are opened without a WOW64 view flag, so a 64-bit program sees the 64-bit
// view. Every public operation clears the process-wide error state first and
// leaves the first failing registry call of that operation in it; the state
// has no lock: use these functions from one thread at a time.
#ifndef BASE_REGISTRY_H
#define BASE_REGISTRY_H

#include <windows.h>

#include <cstdint>

// Root selectors: the predefined key is 0x80000000 + selector.
enum : int32_t {
  REGROOT_CLASSES_ROOT = 0,
  REGROOT_CURRENT_USER = 1,
  REGROOT_LOCAL_MACHINE = 2,
  REGROOT_USERS = 3,
  REGROOT_PERFORMANCE_DATA = 4,
  REGROOT_CURRENT_CONFIG = 5,
};

// The library's value type flags. 0 stands for every other Win32 type
// (REG_MULTI_SZ, REG_QWORD, ...), which is written as REG_NONE.
enum : int32_t {
  REGTYPE_OTHER = 0,
  REGTYPE_KEY = 1,     // listings and IDL_RegisteryValueType only
  REGTYPE_STRING = 2,  // REG_SZ
  REGTYPE_NUMBER = 4,  // REG_DWORD
  REGTYPE_BINARY = 8,  // REG_BINARY
  REGTYPE_EXPAND = 16, // REG_EXPAND_SZ
};

// What failed first since the error state was last cleared.
enum : int32_t {
  REGERR_NONE = 0,
  REGERR_UNKNOWN = 1,
  REGERR_NO_MEM = 2,
  REGERR_OPEN_READ = 3,
  REGERR_OPEN_ALL_ACCESS = 4,
  REGERR_CREATE_KEY = 5,
  REGERR_QUERY_VALUE = 6,
  REGERR_SET_VALUE = 7,
  REGERR_ENUM_KEY = 8,
  REGERR_ENUM_VALUE = 9,
  REGERR_QUERY_INFO = 10,
  REGERR_DELETE_KEY = 11,
};

// Key paths that the library builds in its own buffers hold at most 2047
// characters.
constexpr uint32_t REG_PATH_BUFFER = 2048;

// ---------------------------------------------------------------------------
// Public operations. "true"/"false" are 32-bit results (1/0).

// True and the text, always terminated, in the buffer. An expandable string
// is read expanded. A number or binary value, a missing value or a text that
// does not fit with its terminator gives false and an empty buffer. A null
// value name reads the key's default value.
int32_t IDL_RegisteryReadString(int32_t root, const char *key, const char *name,
                                char *buffer, uint64_t size);

// True when the value is a REG_DWORD; its 4 bytes go to *out.
int32_t IDL_RegisteryReadNumber(int32_t root, const char *key, const char *name,
                                int32_t *out);

// The setup's form: the number, or -1 when it cannot be read.
int32_t IDL_RegisteryReadNumber(int32_t root, const char *key, const char *name);

// The number of bytes read when the value is a REG_BINARY that fits; -1
// otherwise.
int64_t IDL_RegisteryReadBinary(int32_t root, const char *key, const char *name,
                                void *buffer, uint64_t size);

// True when the key (null name) or the value exists; *type (when given) is 1
// for a key, else the value's type flag.
int32_t IDL_RegisteryValueType(int32_t root, const char *key, const char *name,
                               int32_t *type);

// The setup's form: 0 when the key or value is missing, else its type flag
// (1 for a key asked with a null name).
int32_t IDL_RegisteryValueType(int32_t root, const char *key, const char *name);

// Writers create the key and its missing parents. A null text or a negative
// length writes nothing and answers false.
int32_t IDL_RegisteryWriteDirectString(int32_t root, const char *key,
                                       const char *name, const char *text);
int32_t IDL_RegisteryWriteDirectNumber(int32_t root, const char *key,
                                       const char *name, int32_t value);
int32_t IDL_RegisteryWriteDirectBinary(int32_t root, const char *key,
                                       const char *name, const void *data,
                                       int32_t length);

// True when the key exists afterwards.
int32_t IDL_RegisteryMakeDir(int32_t root, const char *key);

// True when the value was deleted.
int32_t IDL_RegisteryRemoveValue(int32_t root, const char *key,
                                 const char *name);

// True when the key was deleted; with `recursive` all its sub-keys go first,
// deepest first. The key path must be shorter than 2048 characters. A null
// or empty key path, or one of "\\" alone, would name the root key itself:
// it is refused (false, nothing deleted).
int32_t IDL_RegisteryRemoveDir(int32_t root, const char *key, int32_t recursive);

// False and an empty buffer while the error state is clear; otherwise true
// and "<kind text> win32-error=<code>" (61 bytes always suffice; a smaller
// buffer gets the text cut short, terminated).
int32_t IDL_RegisteryErrorText(char *buffer, uint64_t size);

// ---------------------------------------------------------------------------
// Building blocks (also used by the registry listing).

void IDL_RegisteryClearError();
// Records kind and code, but only while no kind is recorded.
void IDL_RegisterySetError(int32_t kind, int32_t win32Code);
int32_t IDL_RegisteryHasError();
// The recorded kind and Win32 code (for callers that want the numbers).
int32_t IDL_RegisteryErrorKind();
int32_t IDL_RegisteryErrorCode();

// The predefined key of a selector; null for a selector outside 0..5.
HKEY IDL_RegisteryRootKey(int32_t root);

// The root key itself for a null or empty path; null on failure (kind 3/4).
HKEY IDL_RegisteryOpenRead(int32_t root, const char *key);
HKEY IDL_RegisteryOpenWrite(int32_t root, const char *key);
// Creates or opens with KEY_ALL_ACCESS; null on failure (kind 5).
HKEY IDL_RegisteryCreateKey(int32_t root, const char *key);
// Closes anything but null and the predefined root keys.
void IDL_RegisteryCloseKey(HKEY key);

// RegQueryValueExA into the buffer: true with the data length and type flag;
// false (kind 6) on failure, also when the buffer is too small.
int32_t IDL_RegisteryQueryRaw(HKEY key, const char *name, void *buffer,
                              uint64_t size, uint64_t *length, int32_t *type);

int32_t IDL_RegisteryTypeFlag(DWORD win32Type);
DWORD IDL_RegisteryTypeOfFlag(int32_t flag);

// Reads a value of the wanted type flag (or one that IDL_RegisteryExpand
// converts to it). The data are not terminated here.
int32_t IDL_RegisteryReadTyped(int32_t root, const char *key, const char *name,
                               void *buffer, uint64_t size, int32_t wanted,
                               uint64_t *length);

// Converts data of type `typeRead` (its `*length` bytes in the buffer) to the
// wanted type; only an expandable string read as a string converts. On
// success the buffer holds the expanded text with its terminator and
// *length counts that terminator.
int32_t IDL_RegisteryExpand(int32_t typeRead, char *buffer, uint64_t size,
                            int32_t wanted, uint64_t *length);

int32_t IDL_RegisteryWriteValue(int32_t root, const char *key, const char *name,
                                const void *data, uint32_t length, int32_t type);

// Deletes one key without sub-keys; the buffer holds its key path. A path
// that names the root itself is refused as the tree delete refuses it.
int32_t IDL_RegisteryDeleteKey(int32_t root, char *keyPath);
// Deletes a key and everything below it; `keyPath` is a buffer of
// REG_PATH_BUFFER characters that the delete rewrites as it descends. A null,
// empty or all-backslash path (the root itself) is refused: false, with no
// registry call and the error state as it was.
int32_t IDL_RegisteryDeleteTree(int32_t root, char *keyPath);

// Owns one open key; closes it (unless it is a predefined root) when it goes.
class RegistryKey {
public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey() { IDL_RegisteryCloseKey(key_); }
  RegistryKey(RegistryKey &&other) noexcept : key_(other.key_) {
    other.key_ = nullptr;
  }
  RegistryKey &operator=(RegistryKey &&other) noexcept {
    if (this != &other) {
      IDL_RegisteryCloseKey(key_);
      key_ = other.key_;
      other.key_ = nullptr;
    }
    return *this;
  }
  RegistryKey(const RegistryKey &) = delete;
  RegistryKey &operator=(const RegistryKey &) = delete;

  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

private:
  HKEY key_ = nullptr;
};

#endif
