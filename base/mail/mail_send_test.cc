// Logon and send against the recording stand-in.
#include <windows.h>
#include <mapi.h>

#include <gtest/gtest.h>

#include <string>

#include "base/mail.h"
#include "base/testing/current_dir_keeper.h"
#include "base/testing/test_tree.h"
#include "mail_test_util.h"

namespace {

using mail_ns::MailEntryHolder;
using mail_ns::MailMessage;
using mail_ns::MailTextHolder;

using SendTest = MailTest;

// Counts occurrences, overlapping ones too, since the search resumes one character further on:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The list is chosen by member pointer, so one helper serves subjects and notes. The holder is
// empty after the add, as the list has taken the part.
void AddText(MailMessage* message, void (MailMessage::*add)(MailTextHolder&), const char* text) {
  MailTextHolder holder;
  mail_ns::NewText(holder, text);
  (message->*add)(holder);
}

// The counterpart for recipients; the address becomes the entry's Name() and its Path() stays
// null.
void AddEntry(MailMessage* message, void (MailMessage::*add)(MailEntryHolder&), const char* address) {
  MailEntryHolder holder;
  mail_ns::NewRecipient(holder, address);
  (message->*add)(holder);
}

// Two notes, two subjects, one recipient of each class and one file, so that joining the texts and
// building both arrays are exercised in a single send.
T_ObjectHolder<MailMessage> SupportMail(mail_ns::T_MapiLibrary* library) {
  T_ObjectHolder<MailMessage> message;
  library->NewMessage(message);
  AddText(message.Get(), &MailMessage::AddNoteText, "Setup failed.");
  AddText(message.Get(), &MailMessage::AddNoteText, "Protocol attached.");
  AddText(message.Get(), &MailMessage::AddSubject, "Support");
  AddText(message.Get(), &MailMessage::AddSubject, "report");
  AddEntry(message.Get(), &MailMessage::AddTo, "support@korval.example");
  AddEntry(message.Get(), &MailMessage::AddCc, "Ann <ann@example>");
  AddEntry(message.Get(), &MailMessage::AddBcc, "archive@example");
  MailEntryHolder file;
  mail_ns::NewAttachment(file, "C:/temp/mirelanta-protocol.zip", "mirelanta-protocol.zip");
  message->AddAttachment(file);
  return message;
}

// Compares the entire log, so an additional call or a changed order fails as well.
TEST_F(SendTest, MessageReachesSimpleMapiAsItsRecords) {
  T_ObjectHolder<MailMessage> message = SupportMail(library_.Get());
  message->Send();
  // Subjects are joined with a space and notes with a line break, which the log prints as \n.
  // Classes 1, 2 and 3 are to, cc and bcc. Each recipient's text travels whole as the name, with
  // no address split off, and the file path arrives with backslashes.
  EXPECT_EQ(
      "MAPILogon parent=desktop profile=null password=null flags=0x1 -> 0 session=1\n"
      "MAPISendMail session=1 parent=none flags=0x0 -> 0\n"
      "  subject: \"Support report\"\n"
      "  note: \"Setup failed.\\nProtocol attached.\"\n"
      "  originator: class=0 name=null address=null\n"
      "  recipient: class=1 name=\"support@korval.example\" address=null\n"
      "  recipient: class=2 name=\"Ann <ann@example>\" address=null\n"
      "  recipient: class=3 name=\"archive@example\" address=null\n"
      "  file: position=0xffffffff path=\"C:\\temp\\mirelanta-protocol.zip\" name=\"mirelanta-protocol.zip\"\n",
      mapi_.Log());
  EXPECT_EQ(0u, mail_ns::LastMapiResult());

  // The session stays open for the next send; dispose logs off.
  message->Send();
  // Releasing the library is what triggers the logoff expected below; no explicit Logoff is called
  // here.
  library_.Release();
  const std::string log = mapi_.Log();
  // A single logon for two sends shows that the second one reused the open session.
  EXPECT_EQ(1u, Count(log, "MAPILogon ")) << log;
  EXPECT_EQ(2u, Count(log, "MAPISendMail session=1 ")) << log;
  const std::string logoff = "MAPILogoff session=1 -> 0\n";
  // The first logoff line has to start exactly its own length before the end, which makes it both
  // the last line and the only one.
  EXPECT_EQ(log.size() - logoff.size(), log.find(logoff)) << log;
}

// With neither recipients nor files the log shows no such records, while subject and note are sent
// as empty strings rather than null.
TEST_F(SendTest, EmptyMessageSendsEmptyTextsAndNoArrays) {
  T_ObjectHolder<MailMessage> message;
  library_->NewMessage(message);
  MailEntryHolder from;
  // Of this pair only the second text, the entry's Name(), shows up in the originator record;
  // "Setup" is not sent.
  mail_ns::NewMailEntry(from, "Setup", "setup@example");
  message->SetOriginator(from);
  AddText(message.Get(), &MailMessage::AddNoteText, nullptr);  // a part without text adds no line
  message->Send();
  const std::string log = mapi_.Log();
  // Cut at the send, so the logon line in front of it does not take part in the comparison.
  EXPECT_EQ(log.substr(log.find("MAPISendMail")),
            "MAPISendMail session=1 parent=none flags=0x0 -> 0\n"
            "  subject: \"\"\n"
            "  note: \"\"\n"
            "  originator: class=0 name=\"setup@example\" address=null\n");
}

// Runs sends with different options and results. Each row checks the thrown error, the raw result,
// the flags and the current folder afterwards.
TEST_F(SendTest, FailuresAreThrownAndTheCurrentFolderComesBack) {
  TestTree tree;
  CurrentDirKeeper keep;
  const std::string start = tree.MakeDir("start");
  const std::string elsewhere = tree.MakeDir("client");
  // Must differ from start, otherwise a folder that was not restored would go unnoticed.
  mapi_.set_send_folder(elsewhere.c_str());

  struct Case {
    const char* name;
    int32_t option;
    // The raw MAPI result. For 24 the thrown error is the unspecified one, so LastMapiResult is
    // the place where the number itself survives.
    ULONG result;
    // 0 stands for a send that throws nothing.
    int32_t thrown;
    const char* flags;
  } const cases[] = {
      {"sent", 0, SUCCESS_SUCCESS, 0, "flags=0x0"},
      {"attachment missing", 0, MAPI_E_ATTACHMENT_NOT_FOUND, mail_ns::mail_error_attachment_not_found, "flags=0x0"},
      {"through the dialog", 1, SUCCESS_SUCCESS, 0, "flags=0x8"},
      {"dialog cancelled", 1, MAPI_USER_ABORT, mail_ns::mail_error_user_abort, "flags=0x8"},
      {"unmapped result", 0, 24, mail_ns::mail_error_unspecified, "flags=0x0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each row, so a row that ends in the wrong folder does not influence the next.
    ASSERT_TRUE(SetCurrentDirectoryA(start.c_str()));
    T_ObjectHolder<MailMessage> message = SupportMail(library_.Get());
    // Option 1 decides about the dialog: 0 sends with flags 0x0, 1 with 0x8.
    message->SetOption(1, c.option);
    if (c.result) mapi_.script("MAPISendMail", c.result);
    const size_t before = mapi_.Log().size();
    EXPECT_EQ(c.thrown, Thrown([&] { message->Send(); }));
    EXPECT_EQ(c.result, mail_ns::LastMapiResult());
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof(now), now);
    // Compared without regard to case, as Windows treats folder names.
    EXPECT_STRCASEEQ(start.c_str(), now);
    // Starting at the earlier length keeps a previous row's flags from matching.
    EXPECT_NE(std::string::npos, mapi_.Log().find(c.flags, before)) << mapi_.Log().substr(before);
  }
}

TEST_F(SendTest, LogonRetriesWithANewSessionAndThrowsWhenBothFail) {
  T_ObjectHolder<MailMessage> message = SupportMail(library_.Get());

  // Both attempts fail: the logon failure is thrown, nothing is sent, and
  // the folder is still restored.
  mapi_.script("MAPILogon", MAPI_E_LOGON_FAILURE);
  // Scripted results are used in the order given: the first logon gets 3 and the retry gets this
  // one, 8. The error thrown is that of the retry.
  mapi_.script("MAPILogon", MAPI_E_TOO_MANY_SESSIONS);
  EXPECT_EQ(mail_ns::mail_error_too_many_sessions, Thrown([&] { message->Send(); }));
  // Flags 0x1 allow a logon dialog; the retry adds 0x2 for a new session, giving 0x3. As the whole
  // log is compared, a MAPISendMail line would fail the test.
  EXPECT_EQ(
      "MAPILogon parent=desktop profile=null password=null flags=0x1 -> 3 session=0\n"
      "MAPILogon parent=desktop profile=null password=null flags=0x3 -> 8 session=0\n",
      mapi_.Log());
  // Without an open session there is nothing to end, and Logoff answers 0.
  EXPECT_EQ(0u, library_->Logoff());

  // The first attempt fails, the new session works: nothing is thrown.
  mapi_.reset();
  // Only one failure is scripted, so the retry succeeds and opens session 1.
  mapi_.script("MAPILogon", MAPI_E_FAILURE);
  EXPECT_EQ(0, Thrown([&] { library_->Logon(); }));
  library_->Logon();  // already open: no call
  EXPECT_EQ(
      "MAPILogon parent=desktop profile=null password=null flags=0x1 -> 2 session=0\n"
      "MAPILogon parent=desktop profile=null password=null flags=0x3 -> 0 session=1\n",
      mapi_.Log());

  // Logoff reports its result rather than throwing.
  mapi_.script("MAPILogoff", MAPI_E_FAILURE);
  // The raw result comes back as the return value, so a caller who cares has to look at it; no
  // exception will tell.
  EXPECT_EQ(static_cast<ULONG>(MAPI_E_FAILURE), library_->Logoff());
  EXPECT_EQ(0u, library_->Logoff());
}

}  // namespace
