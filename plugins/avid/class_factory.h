// The class factories the host asks for with ACFGetClassFactory.
#ifndef AVID_CLASS_FACTORY_H
#define AVID_CLASS_FACTORY_H

#include "avx_object.h"

namespace avid_ns {

// Makes an object of one component for the host: `host` is the host object
// it keeps, `outer` the aggregating object or null.
using Creator = AvxResult (*)(IUnknown* host, IUnknown* outer, int32_t effectKind, IUnknown** nondelegating);

class T_AvxClassFactory : public T_AvxObject<avx2::IClassFactory> {
 public:
  T_AvxClassFactory(Creator creator, int32_t effectKind)
      : T_AvxObject<avx2::IClassFactory>(avx2::kIID_ClassFactory, nullptr), creator_(creator), effectKind_(effectKind) {}

  AvxResult STDMETHODCALLTYPE CreateInstance(IUnknown* host, IUnknown* outer, const GUID& iid, void** out) override;

 private:
  Creator creator_;
  int32_t effectKind_;
};

// The factory of a class identifier with its interface in *out; the class
// unknown here answers CLASS_E_CLASSNOTAVAILABLE.
AvxResult GetClassFactory(const GUID& cls, const GUID& iid, void** out);

}  // namespace avid_ns

#endif  // AVID_CLASS_FACTORY_H
