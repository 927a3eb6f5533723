// The framework's result codes: the Windows HRESULTs and its own codes of
// facility 0x050.
#ifndef TESSARK_RESULT_H_
#define TESSARK_RESULT_H_

#include <windows.h>

namespace Korval::Tessark {

constexpr HRESULT E_TESSARK_NOT_FOUND = static_cast<HRESULT>(0x80500001);
constexpr HRESULT E_TESSARK_NOT_SUPPORTED = static_cast<HRESULT>(0x80500002);
constexpr HRESULT E_TESSARK_DISPOSED = static_cast<HRESULT>(0x80500003);
constexpr HRESULT E_TESSARK_NO_MORE_ITEMS = static_cast<HRESULT>(0x80500004);
constexpr HRESULT E_TESSARK_DISABLED = static_cast<HRESULT>(0x80500005);
constexpr HRESULT E_TESSARK_NOT_STARTED = static_cast<HRESULT>(0x80500006);
constexpr HRESULT E_TESSARK_CANCELED = static_cast<HRESULT>(0x80500007);

// The text of a known code; any other is written as "0x%08x" into a buffer
// of the calling thread, valid until that thread asks again.
const char* HResultText(HRESULT hr);

}  // namespace Korval::Tessark

#endif  // TESSARK_RESULT_H_
