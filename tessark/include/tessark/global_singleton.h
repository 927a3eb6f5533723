// The global singleton: a table of shared objects keyed by identifiers. One
// instance is the process's (CreateClassObject(CLSID_GlobalSingleton) always
// answers it); "DebugSingleton" makes independent instances.
#ifndef TESSARK_GLOBAL_SINGLETON_H_
#define TESSARK_GLOBAL_SINGLETON_H_

#include <windows.h>
#include <unknwn.h>

#include "tessark/com_server.h"

namespace Korval::Tessark {

// {0C02733F-1451-4FFF-9D66-91EC92E99083}
constexpr GUID CLSID_DebugSingleton = {0x0C02733F, 0x1451, 0x4FFF, {0x9D, 0x66, 0x91, 0xEC, 0x92, 0xE9, 0x90, 0x83}};
// Only referred to: no class is registered under these in the plug-in.
// {1B51CDE4-D34F-4B43-9A8A-366ACC84A313}
constexpr GUID CLSID_ObjectFactory = {0x1B51CDE4, 0xD34F, 0x4B43, {0x9A, 0x8A, 0x36, 0x6A, 0xCC, 0x84, 0xA3, 0x13}};
// {B9C7C3DB-4E83-4C5A-BB81-C71884DC793D}
constexpr GUID CLSID_GlobalObjectFactory = {
    0xB9C7C3DB, 0x4E83, 0x4C5A, {0xBB, 0x81, 0xC7, 0x18, 0x84, 0xDC, 0x79, 0x3D}};

struct IGlobalSingleton : public IUnknown {
  static constexpr GUID kIid = IID_IGlobalSingleton;
  // The shared object of a class, made on first request.
  virtual HRESULT STDMETHODCALLTYPE GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) = 0;
  // The same, kept under `alias` instead of the class identifier.
  virtual HRESULT STDMETHODCALLTYPE GetClassObject2(REFCLSID clsid, REFGUID alias, REFIID riid, void** ppv) = 0;
  // S_OK when stored, S_FALSE when the key was taken (the first stays).
  virtual HRESULT STDMETHODCALLTYPE RegisterObject(REFGUID key, IUnknown* object) = 0;
  // S_OK when removed, S_FALSE when absent.
  virtual HRESULT STDMETHODCALLTYPE UnregisterObject(REFGUID key) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearObjects() = 0;
  virtual HRESULT STDMETHODCALLTYPE ContainsClsid(REFGUID key) = 0;
};

}  // namespace Korval::Tessark

#endif  // TESSARK_GLOBAL_SINGLETON_H_
