// Registering and unregistering the selector, the type handles and the
// directory driver of the project node type.
#include "registration.h"

#include <new>

#include "base/check.h"
#include "base/mempool.h"
#include "project_driver.h"

namespace project_ns {
namespace {

struct NamedNumber {
  const char* name;
  SelectorNumber number;
};

// The order of appending is the order of the numbers.
constexpr NamedNumber kSelectorNames[] = {
    {"object.project.get", kRequestGet},
    {"object.project.readfromitr", kRequestReadFromIterator},
    {"object.project.newhandle", kRequestNewHandle},
    {"object.rz-project", kProjectNodeType},
};
constexpr int kNumbers = 4;

// The driver with a type handle of its own, in a block of the default pool.
struct T_DriverHolder {
  Veltra_Type type;
  Veltra_Driver driver;
};

struct T_Registration {
  Veltra_Selector selector = nullptr;
  Veltra_Type types[kNumbers] = {};
  T_DriverHolder* holder = nullptr;
};

void* g_module = nullptr;
// Plain integer: the library is used from one thread at a time.
int32_t g_use_count = 0;
T_Registration g_registration;

void Unregister() {
  T_Registration& r = g_registration;
  if (r.holder != nullptr) {
    // Nodes that still live are let go by the data tree here: their destroy
    // callback runs while this library's code is still loaded.
    Veltra_Free_d(r.holder->driver);
    Veltra_Free_y(r.holder->type);
    PoolFreeMem(DefaultPool(), r.holder);
    r.holder = nullptr;
  }
  for (Veltra_Type& type : r.types) {
    Veltra_Free_y(type);
    type = nullptr;
  }
  Veltra_Free_l(r.selector);
  r.selector = nullptr;
}

void Register() {
  T_Registration& r = g_registration;
  r.selector = Veltra_AllocSelector();
  if (r.selector == nullptr) return Unregister();
  for (int i = 0; i < kNumbers; ++i) {
    const NamedNumber& entry = kSelectorNames[i];
    if (Veltra_Append_lysi(r.selector, nullptr, entry.name, entry.number) != 1) return Unregister();
    r.types[i] = Veltra_AllocType_li(r.selector, entry.number);
  }
  void* block = PoolAllocMem(DefaultPool(), sizeof(T_DriverHolder), kMemClear);
  if (block == nullptr) return Unregister();
  r.holder = new (block) T_DriverHolder{Veltra_AllocType_li(r.selector, kProjectNodeType), nullptr};
  // A driver that cannot be made leaves project nodes unmakeable; the
  // protocol still answers for the type.
  r.holder->driver = AllocProjectDriver(r.holder->type);
}

}  // namespace

void SetModuleHandle(void* module) { g_module = module; }

void TakeUse() {
  if (g_use_count++ <= 0) {
    BASE_DCHECK(!IsRegistered());
    Register();
  }
}

void GiveUse() {
  if (g_use_count-- == 1) Unregister();
}

int32_t UseCount() { return g_use_count; }

bool IsRegistered() { return g_registration.selector != nullptr; }

Veltra_Type TypeOf(SelectorNumber number) {
  BASE_DCHECK(number >= kRequestGet && number <= kProjectNodeType);
  return g_registration.types[number - 1];
}

int32_t NumberOf(Veltra_Type type) {
  if (g_registration.selector == nullptr || type == nullptr) return 0;
  return Veltra_SelectorID_lys(g_registration.selector, type, nullptr);
}

}  // namespace project_ns
