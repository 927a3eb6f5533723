/*
 * Turns a result code into readable text: a linear search of a constant table, then the
 * hexadecimal code itself when no row matches. Table texts last for the whole program, while the
 * fallback text lives in a buffer of the calling thread.
 */
#include <cstdint>
#include <cstdio>

#include "tessark/result.h"

namespace Korval::Tessark {

namespace {

struct ResultText {
  // Unsigned, because codes such as 0x80004005 do not fit a signed HRESULT without narrowing.
  uint32_t code;
  const char* text;
};

// Texts as the framework has always printed them.
constexpr ResultText kTexts[] = {
    {0x00000000, "Ok"},
    {0x00000001, "False"},
    {0x8000000A, "The data necessary to complete this operation is not yet available"},
    {0x80004001, "Not implemented"},
    {0x80004002, "No such interface supported"},
    {0x80004003, "Invalid pointer"},
    {0x80004004, "Operation aborted"},
    {0x80004005, "Failed; Unspecified error"},
    {0x8000FFFF, "Catastrophic failure"},
    {0x80070002, "The system cannot find the file specified"},
    {0x80070003, "The system cannot find the path specified"},
    {0x80070005, "General access denied error"},
    {0x8007000E, "Ran out of memory"},
    {0x80070050, "The file exists"},
    {0x80070057, "One or more arguments are invalid"},
    {0x800C0005, "INET_E_RESOURCE_NOT_FOUND"},
    {0x800C0006, "INET_E_OBJECT_NOT_FOUND"},
    {0x80500001, "Not Found"},
    {0x80500002, "Not supported by this instance"},
    {0x80500003, "An operation is performed on a disposed object"},
    {0x80500004, "No more items available"},
    {0x80500005, "The component has been disabled"},
    {0x80500006, "Need to start the object to perform this operation"},
    {0x80500007, "The operation was canceled"},
};

}  // namespace

const char* HResultText(HRESULT hr) {
  const auto code = static_cast<uint32_t>(hr);
  for (const ResultText& entry : kTexts) {
    if (entry.code == code) return entry.text;
  }
  // The host calls in from threads of its own: each gets its own buffer.
  thread_local char unknown[19];
  // For example 0x80070006 has no row and prints as "0x80070006", 11 bytes with the terminator.
  // The next unknown code on the same thread overwrites it, so use or copy the text before then.
  snprintf(unknown, sizeof unknown, "0x%08x", code);
  return unknown;
}

}  // namespace Korval::Tessark
