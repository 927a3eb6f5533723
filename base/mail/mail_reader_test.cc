// Walking and reading the inbox of the recording stand-in.
#include <windows.h>
#include <mapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/mail.h"
#include "mail_test_util.h"

namespace {

using mail_ns::MailMessage;
using mail_ns::MailReader;

using ReaderTest = MailTest;

// Shows null parts as "(null)" in the described lines.
std::string Or(const char* text) { return text ? text : "(null)"; }

// A message as lines: parts, originator, lists.
std::vector<std::string> Describe(MailMessage* m) {
  // The order of lines is fixed by kind (subjects, notes, files, to, cc, bcc), whatever order the
  // reader added them in, so the expected lists can be compared whole. The originator gets no
  // line.
  std::vector<std::string> lines;
  for (int32_t i = 0; i < m->SubjectCount(); ++i) lines.push_back("subject " + Or(m->SubjectAt(i)->Text()));
  for (int32_t i = 0; i < m->NoteTextCount(); ++i) lines.push_back("note " + Or(m->NoteTextAt(i)->Text()));
  for (int32_t i = 0; i < m->AttachmentCount(); ++i) {
    lines.push_back("file " + Or(m->AttachmentAt(i)->Path()) + " / " + Or(m->AttachmentAt(i)->Name()));
  }
  for (int32_t i = 0; i < m->ToCount(); ++i) lines.push_back("to " + Or(m->ToAt(i)->Path()) + " / " + Or(m->ToAt(i)->Name()));
  for (int32_t i = 0; i < m->CcCount(); ++i) lines.push_back("cc " + Or(m->CcAt(i)->Path()) + " / " + Or(m->CcAt(i)->Name()));
  for (int32_t i = 0; i < m->BccCount(); ++i) {
    lines.push_back("bcc " + Or(m->BccAt(i)->Path()) + " / " + Or(m->BccAt(i)->Name()));
  }
  return lines;
}

void FillInbox(StandinMapi& mapi) {
  // Recipients are written as class, colon, name and address in angle brackets; files as path, bar
  // and name. The rows cover a recipient without a name, one without an address, one of the unused
  // class 9, and a file with nothing after the bar.
  mapi.add_message("id-1", "Licence", "Your key\nis ready", "Shop <shop@example>",
                   "1:Ann <ann@example>;2:<cc@example>;3:Bob;9:Odd <odd@example>",
                   "C:\\mapi\\tmp1.dat|key.txt;C:\\mapi\\tmp2.dat|");
  // Everything but the identifier is empty, for the case where a read yields a message without
  // parts.
  mapi.add_message("id-2", "", "", "", "", "");
}

// The same message is read in each mode, checking both the flags handed to MAPIReadMail and the
// parts that arrive. Class 9 must be missing from all the results.
TEST_F(ReaderTest, ModesDecideWhatIsRead) {
  FillInbox(mapi_);
  struct Case {
    int32_t mode;
    // As the log prints them: peek is 0x80, suppressing attachments adds 0x800 for 0x880, and
    // envelope only adds 0x40 for 0xc0. Mode 7 is no known mode and must act like the envelope
    // mode.
    const char* flags;
    std::vector<std::string> lines;
  } const cases[] = {
      {mail_ns::kMailReadEnvelope, "0xc0",
       {"subject Licence", "to Ann / ann@example", "cc (null) / cc@example", "bcc Bob / (null)"}},
      {mail_ns::kMailReadWithoutAttachments, "0x880",
       {"subject Licence", "note Your key\nis ready", "to Ann / ann@example", "cc (null) / cc@example",
        "bcc Bob / (null)"}},
      // Attachments by their file names only; one without a name is skipped.
      {mail_ns::kMailReadComplete, "0x80",
       {"subject Licence", "note Your key\nis ready", "file key.txt / (null)", "to Ann / ann@example",
        "cc (null) / cc@example", "bcc Bob / (null)"}},
      {7, "0xc0",
       {"subject Licence", "to Ann / ann@example", "cc (null) / cc@example", "bcc Bob / (null)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    T_ObjectHolder<MailReader> reader;
    library_->NewReader(reader, c.mode);
    ASSERT_TRUE(reader->First());
    // Remembers the length of the log, so the search below looks only at lines written by Read.
    const size_t before = mapi_.Log().size();
    MailMessage* message = reader->Read();
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(c.lines, Describe(message));
    EXPECT_NE(std::string::npos, mapi_.Log().find(std::string("id=\"id-1\" flags=") + c.flags, before))
        << mapi_.Log().substr(before);
    // The message is still in use here although MAPI's buffer is already freed, so its texts have
    // to be copies.
    EXPECT_EQ(0, mapi_.open_buffers());
  }
}

// Two messages take three searches: two that find one and a last one that reports the end. Each
// search is seeded with the identifier found before it.
TEST_F(ReaderTest, WalksTheInboxToItsEnd) {
  FillInbox(mapi_);
  T_ObjectHolder<MailReader> reader;
  library_->NewReader(reader, mail_ns::kMailReadComplete);
  ASSERT_TRUE(reader->First());
  MailMessage* first = reader->Read();
  ASSERT_NE(nullptr, first);
  // Checked before the next Read, because that call replaces the message this pointer refers to.
  EXPECT_EQ(1, first->SubjectCount());

  ASSERT_TRUE(reader->Next());
  // The second message replaces the first; its empty texts make no parts
  // and its originator has neither name nor address.
  MailMessage* second = reader->Read();
  EXPECT_EQ(std::vector<std::string>{}, Describe(second));

  EXPECT_FALSE(reader->Next());
  // The end returns false without an exception, yet its result, 16 in the log below, can still be
  // asked for.
  EXPECT_EQ(static_cast<ULONG>(MAPI_E_NO_MESSAGES), mail_ns::LastMapiResult());
  const std::string log = mapi_.Log();
  // A null seed starts the walk, and "id-1" and "id-2" seed the next two searches. The flag 0x4000
  // asks for long identifiers.
  EXPECT_NE(std::string::npos, log.find("MAPIFindNext session=1 type=null seed=null flags=0x4000 -> 0 id=\"id-1\"\n"))
      << log;
  EXPECT_NE(std::string::npos, log.find("MAPIFindNext session=1 type=null seed=\"id-1\" flags=0x4000 -> 0 id=\"id-2\"\n"))
      << log;
  EXPECT_NE(std::string::npos, log.find("MAPIFindNext session=1 type=null seed=\"id-2\" flags=0x4000 -> 16 id=null\n"))
      << log;
  EXPECT_EQ(0, mapi_.open_buffers());

  // A clone starts without a current message.
  T_ObjectHolder<MailReader> copy;
  reader->Clone(copy);
  ASSERT_TRUE(copy);
  // The clone did not inherit the identifier, so there is no message to read until its own First
  // has found one.
  EXPECT_EQ(mail_ns::mail_error_invalid_message, Thrown([&] { copy->Read(); }));
  // First on the clone starts at the beginning again, although the original has already reached
  // the end.
  ASSERT_TRUE(copy->First());
  EXPECT_EQ(1, copy->Read()->SubjectCount());
}

TEST_F(ReaderTest, EmptyInboxAndFailures) {
  T_ObjectHolder<MailReader> reader;
  library_->NewReader(reader, mail_ns::kMailReadComplete);
  // An empty inbox is no failure: nothing is thrown and First just answers false.
  EXPECT_EQ(0, Thrown([&] { EXPECT_FALSE(reader->First()); }));

  FillInbox(mapi_);
  mapi_.script("MAPIFindNext", MAPI_E_FAILURE);
  // Unlike the end of the inbox, a failing search is thrown. The scripted result is used up by
  // this call, so the First below succeeds.
  EXPECT_EQ(mail_ns::mail_error_unspecified, Thrown([&] { reader->First(); }));
  ASSERT_TRUE(reader->First());
  mapi_.script("MAPIReadMail", MAPI_E_INSUFFICIENT_MEMORY);
  EXPECT_EQ(mail_ns::mail_error_no_memory, Thrown([&] { reader->Read(); }));
  // A failed read must not leave a MAPI buffer open either.
  EXPECT_EQ(0, mapi_.open_buffers());
}

}  // namespace
