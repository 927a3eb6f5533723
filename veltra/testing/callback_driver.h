// Test support for export tests whose host code changes the tree from inside
// the library: two drivers ("cb.value" and "cb.dir") whose make, destroy,
// write, read, save and load callbacks run a hook the test sets (their
// stream data is empty), and which count the nodes they made and destroyed,
// so that a test sees every destroy callback run exactly once.
#ifndef VELTRA_TESTING_CALLBACK_DRIVER_H_
#define VELTRA_TESTING_CALLBACK_DRIVER_H_

#include <functional>

#include "veltra/veltra.h"

namespace veltra_test {

class CallbackDrivers {
 public:
  // What a callback does besides counting; every callback answers 1.
  using Hook = std::function<void(Veltra_DriverHandle)>;
  struct Hooks {
    std::function<void(Veltra_DriverHandle, Veltra_DriverHandle source)> make;
    Hook destroy, write, read, save, load;
  };

  CallbackDrivers() {
    Register();
    value_type_ = Veltra_AllocType_si("cb.value", 0);
    dir_type_ = Veltra_AllocType_si("cb.dir", 0);
  }
  ~CallbackDrivers() {
    hooks() = Hooks();
    Veltra_Free_y(value_type_);
    Veltra_Free_y(dir_type_);
    Veltra_Free_d(value_);
    Veltra_Free_d(dir_);
  }
  CallbackDrivers(const CallbackDrivers&) = delete;
  CallbackDrivers& operator=(const CallbackDrivers&) = delete;

  bool Ready() const { return value_ && dir_ && value_type_ && dir_type_; }
  Veltra_Type Type(bool dir) const { return dir ? dir_type_ : value_type_; }
  // Freeing one (Veltra_Free_d) is allowed: this object frees it again,
  // which is refused.
  Veltra_Driver Driver(bool dir) const { return dir ? dir_ : value_; }
  // Frees a driver (its nodes are let go: their destroy callbacks run, and
  // they serve nothing from then on); Register makes the freed ones anew.
  void Free(bool dir) {
    Veltra_Driver& driver = dir ? dir_ : value_;
    Veltra_Driver freed = driver;
    driver = nullptr;
    if (freed != nullptr) Veltra_Free_d(freed);
  }
  void Register() {
    if (value_ == nullptr) {
      value_ = Veltra_AllocDriver_ysi6(nullptr, "cb.value", 4, Make, Destroy, Write, Read, Load, Save);
    }
    if (dir_ == nullptr) {
      dir_ = Veltra_AllocDirDriver_ysi6(nullptr, "cb.dir", 4, Make, Destroy, Write, Read, Load, Save);
    }
  }
  int MakeAt(const char* at, bool dir) { return Veltra_Make_tpsy(nullptr, nullptr, at, Type(dir)); }

  static Hooks& hooks() {
    static Hooks h;
    return h;
  }
  // Nodes made (the make callback answered 1) and destroyed since the start.
  static int& made() {
    static int n = 0;
    return n;
  }
  static int& destroyed() {
    static int n = 0;
    return n;
  }
  // Driver callbacks now running.
  static int& depth() {
    static int n = 0;
    return n;
  }

 private:
  struct Depth {
    Depth() { ++depth(); }
    ~Depth() { --depth(); }
  };
  static int Make(Veltra_DriverHandle h, Veltra_DriverHandle source) {
    Depth d;
    ++made();
    if (hooks().make) hooks().make(h, source);
    return 1;
  }
  static int Destroy(Veltra_DriverHandle h) {
    Depth d;
    ++destroyed();
    if (hooks().destroy) hooks().destroy(h);
    return 1;
  }
  static int Write(Veltra_DriverHandle h, Veltra_Type, void*, int) {
    Depth d;
    if (hooks().write) hooks().write(h);
    return 1;
  }
  static int Read(Veltra_DriverHandle h, Veltra_Type, void* data, int size) {
    Depth d;
    if (hooks().read) hooks().read(h);
    if (data != nullptr && size >= 4) *static_cast<int*>(data) = 7;
    return 1;
  }
  // A node's stream data is empty.
  static int Save(Veltra_DriverHandle h) {
    Depth d;
    if (hooks().save) hooks().save(h);
    return 1;
  }
  static int Load(Veltra_DriverHandle h) {
    Depth d;
    if (hooks().load) hooks().load(h);
    return 1;
  }

  Veltra_Driver value_ = nullptr;
  Veltra_Driver dir_ = nullptr;
  Veltra_Type value_type_ = nullptr;
  Veltra_Type dir_type_ = nullptr;
};

}  // namespace veltra_test

#endif  // VELTRA_TESTING_CALLBACK_DRIVER_H_
