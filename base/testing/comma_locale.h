// A host's locale whose decimal point is a comma, for the life of a scope:
// the process's C run-time locale is set to German and put back afterwards.
// switched() tells whether the run time really writes "0,5" now; a test
// that proves nothing without it asserts it first.
#ifndef BASE_TESTING_COMMA_LOCALE_H
#define BASE_TESTING_COMMA_LOCALE_H

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

class T_CommaLocale {
 public:
  T_CommaLocale() {
    const char* current = setlocale(LC_ALL, nullptr);
    previous_ = current ? current : "C";
    if (!setlocale(LC_ALL, "German_Germany.1252")) setlocale(LC_ALL, "de_DE");
  }
  ~T_CommaLocale() { setlocale(LC_ALL, previous_.c_str()); }
  T_CommaLocale(const T_CommaLocale&) = delete;
  T_CommaLocale& operator=(const T_CommaLocale&) = delete;

  static bool switched() {
    char text[16];
    snprintf(text, sizeof text, "%g", 0.5);
    return strcmp(text, "0,5") == 0;
  }

 private:
  std::string previous_;
};

#endif  // BASE_TESTING_COMMA_LOCALE_H
