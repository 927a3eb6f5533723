#include <gtest/gtest.h>

#include <cstring>

#include "base/mail.h"
#include "mail_test_util.h"

// A child run answers whether "MAPI32.DLL" could be had where it was started:
// exit code 0 for an empty holder, 1 for a library.
int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], kMailChildSwitch) == 0) {
    mail_ns::MapiLibraryHolder library;
    mail_ns::NewMapiLibrary(library);
    return library ? 1 : 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
