// Small registry helpers of the setup.
#ifndef SETUP_REGISTRY_TEXT_H_
#define SETUP_REGISTRY_TEXT_H_

#include <cstdint>
#include <string>

namespace setup_ns {

// The registry library's text of its last failure ("" when none).
std::string RegistryErrorText();

// A string value read whole, whatever its size (the registry library's
// readers take a fixed buffer). False when the key or value is missing or
// not a string.
bool ReadWholeString(int32_t root, const char* key, const char* name, std::string* out);

}  // namespace setup_ns

#endif  // SETUP_REGISTRY_TEXT_H_
