// Argument templates: matching the words of a line against a keyword template.
//
// A template names each argument and its kind, e.g. "SCRIPT/K,APPSIZE/K/N,DRY/S":
//   /S switch      the slot becomes 1 when the keyword is given (KEY=ON|OFF|0|1)
//   /K keyword     the value is taken only after the keyword
//   /N number      the slot points at a 64-bit number (strtol base 0, 32-bit)
//   /T toggle      the keyword flips the slot (KEY=ON|OFF|TOGGLE|0|1 sets it)
//   /A always      the argument must be given
//   /F final       the rest of the line is the value
//   /M multiple    the slot points at a null-terminated list of texts (at most
//                  255); the word before its first element is "***TASK***"
//   /B group       the value is a bracketed or quoted group: {..} [..] (..) ".."
//   /R raw         shown in the listing; values are always taken unchanged
// A second keyword after "=" is an alias ("VERBOSE=V/S").
//
// The caller passes an array of 64-bit slots, one per template item in
// template order, and its size in bytes. Text slots receive pointers to copies
// that live in the parse object; a /N slot holding a non-zero number before the
// parse is taken as its default. Everything the slots point at stays valid
// until ArgsFree. A failed parse answers null and leaves the caller's slots as
// they were passed in.
//
// A value between double quotes is taken exactly as written: nothing inside
// is special, so there are no escapes, a double quote cannot be carried and
// (in the line and file forms) a tab or line break comes back as a blank. A
// value the product writes for these parsers to read back (an args file) is
// therefore written with the format engine's "%#s", which quotes the text as
// it is. Its "%#S" also escapes backslashes, double quotes and control bytes
// (format.h), which the parser does not undo: such a text reads back only
// when it holds none of them (a path does not).
//
// Only the command-line form talks: its errors go to the error output as lines
// beginning with "ArgsErr: ", and the debug keys ("{!}" lists the arguments,
// "{*}" shows the template, "{?}" the keys) and "?" (shows the template)
// report there too. The line and file forms are quiet.
#ifndef BASE_ARGS_H_
#define BASE_ARGS_H_

#include <cstddef>

// The parse object: owns every value the slots point at.
struct T_ArgsResult;

// Parses the process command line (without the program name).
T_ArgsResult* ArgsParseCommandLine(const char* tmpl, void* results, size_t results_size);

// Parses a given line (tabs and line breaks count as blanks; only its first
// 7999 characters count). Quiet.
T_ArgsResult* ArgsParseLine(const char* line, const char* tmpl, void* results,
                            size_t results_size);

// Parses a text file as one line: lines whose first non-blank character is "#"
// are comments. Null also when the file is empty or cannot be read. Quiet.
T_ArgsResult* ArgsParseFile(const char* path, const char* tmpl, void* results,
                            size_t results_size);

// Frees the parse object and every value its slots point at; null is accepted.
void ArgsFree(T_ArgsResult* args);

// Why the latest parse of this thread failed, for a caller that reports it
// in its own words (the line and file forms say nothing): the word no item
// took, or the keyword whose value or presence was missing. A keyword given
// without any value behind it (the line ends) fails the parse like a
// number without its value; an empty quoted value ("") is a value.
enum class ArgsFailureKind {
  kNone,            // the latest parse succeeded
  kUnknownWord,     // word: no keyword and no place took it
  kMissingValue,    // word: the keyword that the line ends behind
  kBadValue,        // word: the switch whose value is none of ON, OFF, TOGGLE, a digit
  kMissingKeyword,  // word: the keyword that must be given (/A)
  kOther,           // the template, help, debug keys, memory
};
struct T_ArgsFailure {
  ArgsFailureKind kind;
  char word[256];  // cut to fit
};
const T_ArgsFailure& ArgsLastFailure();

#endif  // BASE_ARGS_H_
