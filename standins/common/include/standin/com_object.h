// Reference counting and QueryInterface for a stand-in host's objects: each
// answers IUnknown and the one interface identifier it is made with, in the
// result codes of its host's model. A new object holds one reference.
#ifndef STANDIN_COM_OBJECT_H
#define STANDIN_COM_OBJECT_H

#include <unknwn.h>
#include <windows.h>

namespace standin_com {

template <class Interface, HRESULT kNullOut = E_POINTER, HRESULT kNoInterface = E_NOINTERFACE>
class T_Object : public Interface {
 public:
  explicit T_Object(const GUID& iid) : iid_(iid) {}
  virtual ~T_Object() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return kNullOut;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, iid_)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return kNoInterface;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&count_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

 private:
  GUID iid_;
  volatile LONG count_ = 1;
};

}  // namespace standin_com

#endif  // STANDIN_COM_OBJECT_H
