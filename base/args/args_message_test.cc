// The command-line form: "ArgsErr: " messages, help, debug keys and the
// argument listing, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "args_internal.h"
#include "args_test_util.h"

namespace {

struct MessageCase {
  const char* tmpl;
  const char* command_line;  // program name first
  bool ok;
  const char* error_output;
  const char* standard_output;
};

const MessageCase kMessageCases[] = {
    {"A/K,C", "prog A=x A=y", false, "ArgsErr: Unknown |y|\n", ""},
    {"A/K", "prog x y", false, "ArgsErr: Unknown |x|\nArgsErr: Unknown |y|\n", ""},
    {"N/K/N", "prog N", false, "ArgsErr: /N without args, Template=N\n", ""},
    {"A/K,B/S", "prog B A", false, "ArgsErr: /K without args, Template=A\n", ""},
    {"NAME/A,X/K", "prog X=1", false, "ArgsErr: /A unused, Template=NAME\n", ""},
    {"REST/F/K", "prog  x  y", false,
     "ArgsErr: /F/K without args, Template=REST String=|x  y|\n", ""},
    {"FILES/M/K", "prog a", false, "ArgsErr: /M/K without args, Template=FILES String=|a|\n",
     ""},
    // No /A message after another failure.
    {"NAME/A/K,X/K", "prog zz", false, "ArgsErr: Unknown |zz|\n", ""},
    // Help: the template and a colon; "??" fails without a word.
    {"A/K,B/S", "prog ?", false, "A/K,B/S:", ""},
    {"A/K,B/S", "prog ??", false, "", ""},
    // Debug keys.
    {"A/K,B/S", "prog {*}", false, "A/K,B/S\n", ""},
    {"A/K", "prog {?}", true, "Keys: {?,%,^,!,*}\n", ""},
    {"A/K", "prog {%x} A=1", true, "Unknown Key '%'\nUnknown Key 'x'\n", ""},
    {"A/K", "prog {!} A=x", true, "", "---------- Argument List --------\nA/K [x]\n\n"},
    {"A/K", "prog { A=x", true, "", "---------- Argument List --------\nA/K [x]\n\n"},
    {"A/K", "prog {^} ?", false, "A/K:", "---------- Argument List --------\n\n"},
    // The listing shows every item with a value, modifiers in a fixed order;
    // values are printed verbatim.
    {"NAME=N/K,DRY/S,OFF/S,COUNT/N/K,FILES/M,RAW/K/R/A", "prog {!} N=x%sy DRY COUNT=0x10 RAW=r a b",
     true, "",
     "---------- Argument List --------\n"
     "NAME=N/K [x%sy]\n"
     "DRY/S [TRUE]\n"
     "COUNT/K/N [16]\n"
     "FILES/M [{a}, {b}]\n"
     "RAW/K/A/R [r]\n"
     "\n"},
    // The listing also follows a failed parse.
    {"A/K,B/K", "prog {!} A=x q", false, "ArgsErr: Unknown |q|\n",
     "---------- Argument List --------\nA/K [x]\n\n"},
    // The program name ends at its closing quote, or at white space.
    {"A/K", "\"C:\\my prog.exe\" A=x", true, "", ""},
    {"A/K", "\"C:\\my prog.exe\"A=x", true, "", ""},
    {"A/K", "prog\tA=x", true, "", ""},
};

TEST(ArgsParseCommandLine, MessagesAndListing) {
  for (const MessageCase& c : kMessageCases) {
    SCOPED_TRACE(std::string(c.tmpl) + " | " + c.command_line);
    int64_t slots[8] = {};
    StdCapture err(STD_ERROR_HANDLE);
    StdCapture out(STD_OUTPUT_HANDLE);
    T_ArgsResult* args = ArgsParseCommandText(c.command_line, c.tmpl, slots, sizeof(slots));
    EXPECT_EQ(c.error_output, err.Take());
    EXPECT_EQ(c.standard_output, out.Take());
    EXPECT_EQ(c.ok, args != nullptr);
    ArgsFree(args);
  }
}

TEST(ArgsParseCommandLine, ListingShowsDefaults) {
  static const char kDefault[] = "dflt";
  struct Case {
    const char* command_line;
    bool ok;
    const char* error_output;
    const char* standard_output;
  } cases[] = {
      // "?" comes before the slots are prepared: the /N default is still a
      // plain number there and is left out.
      {"prog {!} ?", false, "N/K/N,NAME/K,L/M:",
       "---------- Argument List --------\nNAME/K [dflt]\n\n"},
      {"prog {!} L=a", true, "",
       "---------- Argument List --------\nN/K/N [5]\nNAME/K [dflt]\nL/M [{a}]\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    int64_t slots[3] = {5, reinterpret_cast<intptr_t>(kDefault), 0};
    StdCapture err(STD_ERROR_HANDLE);
    StdCapture out(STD_OUTPUT_HANDLE);
    T_ArgsResult* args = ArgsParseCommandText(c.command_line, "N/K/N,NAME/K,L/M", slots,
                                              sizeof(slots));
    EXPECT_EQ(c.error_output, err.Take());
    EXPECT_EQ(c.standard_output, out.Take());
    EXPECT_EQ(c.ok, args != nullptr);
    ArgsFree(args);
  }
}

TEST(ArgsParseCommandLine, HostileLines) {
  int64_t slots[2] = {};
  {
    // A word longer than the line: the message holds what fits.
    StdCapture err(STD_ERROR_HANDLE);
    const std::string line = "prog " + std::string(9000, 'z');
    EXPECT_EQ(nullptr, ArgsParseCommandText(line.c_str(), "A/K", slots, sizeof(slots)));
    EXPECT_EQ("ArgsErr: Unknown |" + std::string(7994, 'z') + "|\n", err.Take());
  }
  {
    // A key run as long as the line asks for one listing.
    StdCapture out(STD_OUTPUT_HANDLE);
    const std::string line = "prog {" + std::string(9000, '!');
    T_ArgsResult* args = ArgsParseCommandText(line.c_str(), "A/K", slots, sizeof(slots));
    EXPECT_NE(nullptr, args);
    EXPECT_EQ("---------- Argument List --------\n\n", out.Take());
    ArgsFree(args);
  }
}

TEST(ArgsParseCommandLine, ProgramNameIsSkipped) {
  int64_t slots[2] = {};
  T_ArgsResult* args =
      ArgsParseCommandText("\"C:\\my prog.exe\"  first  A=x", "POS,A/K", slots, sizeof(slots));
  ASSERT_NE(nullptr, args);
  EXPECT_EQ((std::vector<std::string>{"first", "x"}), RenderSlots("tt", slots));
  ArgsFree(args);
}

}  // namespace
