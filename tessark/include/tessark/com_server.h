// The component server and the creation of framework objects by class
// identifier.
#ifndef TESSARK_COM_SERVER_H_
#define TESSARK_COM_SERVER_H_

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "tessark/object.h"

// The server's operation shares the name of a Win32 macro.
#ifdef GetClassName
#undef GetClassName
#endif

namespace Korval::Tessark {

// {B0097FAB-7B89-4496-B509-281FBC402B56}
constexpr GUID CLSID_GlobalSingleton = {0xB0097FAB, 0x7B89, 0x4496, {0xB5, 0x09, 0x28, 0x1F, 0xBC, 0x40, 0x2B, 0x56}};
// {7919BC8E-CBE0-427D-9530-CBC332E7EEBE}
constexpr GUID IID_IGlobalSingleton = {0x7919BC8E, 0xCBE0, 0x427D, {0x95, 0x30, 0xCB, 0xC3, 0x32, 0xE7, 0xEE, 0xBE}};

// One per process (gbComServer), on the general heap. It sorts the class
// chain into an array by identifier bytes and makes objects from it. It takes
// no lock: the chain is complete before the server is made.
class CComServer {
 public:
  // Null when out of memory. The sorted array is built at once.
  static CComServer* Create();

  virtual ~CComServer();
  virtual void Destroy();
  // A new object of the class, asked for riid. An unknown class answers
  // E_NOINTERFACE, as does an interface the class does not offer.
  virtual HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
  virtual int32_t HasAliveObjects();
  virtual int32_t GetAliveCount();
  virtual uint32_t GetClassCount();
  // Copies n identifiers of the sorted array from `first` on.
  virtual HRESULT GetClassIDs(int32_t first, int32_t n, GUID* ids);
  // The name, cut to size - 1 characters and terminated.
  virtual HRESULT GetClassName(int32_t index, char* buffer, int32_t size);
  virtual HRESULT RemoveObject(IUnknown* object);
  virtual HRESULT AddObject(IUnknown* object, REFGUID id);
  // S_OK or S_FALSE, without rebuilding the array.
  virtual HRESULT ContainsClass(REFCLSID clsid);

 private:
  CComServer() = default;
  void Rebuild();

  volatile LONG alive_ = 0;
  uint32_t classCount_ = 0;
  ClassRegistryEntry** sorted_ = nullptr;
  ClassRegistryEntry* builtFrom_ = nullptr;
};

extern CComServer* gbComServer;
// The process-wide singleton's IGlobalSingleton interface, one reference.
extern IUnknown* gbSingleton;

// Makes gbComServer and the trace observer when missing.
HRESULT CreateComServer();
// The framework's one creation entry: a new object for every class, but the
// one process-wide singleton for CLSID_GlobalSingleton.
HRESULT CreateClassObject(REFCLSID clsid, REFIID riid, void** ppv);
// Makes gbSingleton when missing.
HRESULT InitializeGlobalSingleton();
// Through the object's IObjectIdentity.
HRESULT GetObjectCLSID(IUnknown* object, GUID* clsid);
// Undoes CreateComServer at process detach: releases the singleton, then the
// observer, then destroys the server. Objects destroyed later report to none.
void ReleaseComServer();

}  // namespace Korval::Tessark

#endif  // TESSARK_COM_SERVER_H_
