// Message parts and their lists, without sending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/mail.h"
#include "mail_test_util.h"

namespace {

using mail_ns::MailEntryHolder;
using mail_ns::MailMessage;
using mail_ns::MailTextHolder;

// Maps null to a visible marker so that an absent text can be compared and printed as a
// std::string, which must not be built from a null pointer.
std::string Or(const char* text) { return text ? text : "(null)"; }

// Each factory is called with borrowed texts, and what the made object returns is then compared
// with what went in, first for a text part and then for entries by way of the case table.
TEST(MailObjects, FactoriesCopyTheirTexts) {
  MailTextHolder text;
  std::string source = "hello";
  mail_ns::NewText(text, source.c_str());
  // Changing the source after the call shows whether the part owns its text: it must still read
  // "hello", not "jello".
  source[0] = 'j';
  ASSERT_TRUE(text);
  EXPECT_STREQ("hello", text->Text());
  // The holder is still full here, so this also replaces a part. A null text yields a part whose
  // Text() is null, which differs from an empty holder.
  mail_ns::NewText(text, nullptr);
  ASSERT_TRUE(text);
  EXPECT_EQ(nullptr, text->Text());

  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so rows can use different
    // factories behind one signature.
    void (*make)(MailEntryHolder&);
    // Null where the factory sets no path. A recipient has its address in Name() and nothing in
    // Path().
    const char* path;
    const char* entry_name;
  } const cases[] = {
      {"attachment in canonical form",
       [](MailEntryHolder& out) { mail_ns::NewAttachment(out, "c:/temp//logs/./a.zip", "protocol.zip"); },
       "c:\\temp\\logs\\.\\a.zip", "protocol.zip"},
      {"attachment without display name",
       [](MailEntryHolder& out) { mail_ns::NewAttachment(out, "/c/x.txt", nullptr); }, "c:\\x.txt", nullptr},
      {"recipient", [](MailEntryHolder& out) { mail_ns::NewRecipient(out, "support@korval.example"); }, nullptr,
       "support@korval.example"},
      {"entry", [](MailEntryHolder& out) { mail_ns::NewMailEntry(out, "Ann", "ann@x"); }, "Ann", "ann@x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MailEntryHolder entry;
    c.make(entry);
    ASSERT_TRUE(entry);
    EXPECT_EQ(Or(c.path), Or(entry->Path()));
    EXPECT_EQ(Or(c.entry_name), Or(entry->Name()));
    MailEntryHolder copy;
    // Cloning rebuilds the entry from its current Path() and Name(), so null fields have to come
    // through as null and a canonical path unchanged.
    entry->Clone(copy);
    ASSERT_TRUE(copy);
    EXPECT_NE(entry.Get(), copy.Get());
    EXPECT_EQ(Or(c.path), Or(copy->Path()));
    EXPECT_EQ(Or(c.entry_name), Or(copy->Name()));
  }

  // A path the canonical form cannot hold makes no attachment.
  MailEntryHolder too_long;
  // NewAttachment has room for 2048 bytes, terminator included, so 3000 characters cannot fit and
  // the holder comes back empty.
  mail_ns::NewAttachment(too_long, std::string(3000, 'a').c_str(), "x");
  EXPECT_FALSE(too_long);
  // A null path leaves through the same branch, before the path function is called at all.
  mail_ns::NewAttachment(too_long, nullptr, "x");
  EXPECT_FALSE(too_long);
}

// Makes an entry that can be told apart by Name() alone; its Path() is null.
MailEntryHolder Entry(const char* name) {
  MailEntryHolder entry;
  mail_ns::NewRecipient(entry, name);
  return entry;
}

MailTextHolder Text(const char* text) {
  MailTextHolder holder;
  mail_ns::NewText(holder, text);
  return holder;
}

using MessageTest = MailTest;

// One body drives every entry list through member pointers, so all of them are held to the same
// rules for adding, indexing and taking. The text lists follow with a shorter run.
TEST_F(MessageTest, ListsAddTakeAndAnswerByIndex) {
  T_ObjectHolder<MailMessage> message;
  library_->NewMessage(message);
  ASSERT_TRUE(message);

  // The six entry lists of a message, each driven through its own operations.
  struct EntryList {
    const char* name;
    // The holder is passed by reference because adding empties it: ownership of the entry moves
    // into the list.
    void (MailMessage::*add)(MailEntryHolder&);
    int32_t (MailMessage::*count)();
    mail_ns::T_MailEntry* (MailMessage::*at)(int32_t);
    void (MailMessage::*take)(MailEntryHolder&, int32_t);
  } const lists[] = {
      {"attachment", &MailMessage::AddAttachment, &MailMessage::AttachmentCount, &MailMessage::AttachmentAt,
       &MailMessage::TakeAttachment},
      {"to", &MailMessage::AddTo, &MailMessage::ToCount, &MailMessage::ToAt, &MailMessage::TakeTo},
      {"cc", &MailMessage::AddCc, &MailMessage::CcCount, &MailMessage::CcAt, &MailMessage::TakeCc},
      {"bcc", &MailMessage::AddBcc, &MailMessage::BccCount, &MailMessage::BccAt, &MailMessage::TakeBcc},
  };
  MailMessage* m = message.Get();
  for (const EntryList& list : lists) {
    SCOPED_TRACE(list.name);
    for (const char* name : {"a", "b", "c"}) {
      // A fresh holder for each round, since the add below takes the entry out of it.
      MailEntryHolder entry = Entry(name);
      (m->*list.add)(entry);
      EXPECT_FALSE(entry) << "taken over";
    }
    // Adding an empty holder must not create a slot, which is why the count after "a", "b", "c"
    // and this one is 3.
    MailEntryHolder empty;
    (m->*list.add)(empty);
    ASSERT_EQ(3, (m->*list.count)());
    EXPECT_STREQ("b", (m->*list.at)(1)->Name());
    // Valid indexes are 0 to 2 here; -1 and 3 are the nearest ones outside and must answer null.
    EXPECT_EQ(nullptr, (m->*list.at)(-1));
    EXPECT_EQ(nullptr, (m->*list.at)(3));

    // Starts out filled so that a take with a bad index is seen to clear the holder. Had it been
    // empty, a take that did nothing would pass as well.
    MailEntryHolder taken = Entry("stale");
    (m->*list.take)(taken, 3);
    EXPECT_FALSE(taken);
    (m->*list.take)(taken, -1);
    EXPECT_FALSE(taken);
    // The two refused takes must not have removed an entry.
    EXPECT_EQ(3, (m->*list.count)());

    (m->*list.take)(taken, 1);
    ASSERT_TRUE(taken);
    // Taking index 1 out of a, b, c hands over "b" and closes the gap: "c" moves from index 2 to 1
    // and the order is kept.
    EXPECT_STREQ("b", taken->Name());
    ASSERT_EQ(2, (m->*list.count)());
    EXPECT_STREQ("a", (m->*list.at)(0)->Name());
    EXPECT_STREQ("c", (m->*list.at)(1)->Name());
    (m->*list.take)(taken, 0);
    (m->*list.take)(taken, 0);
    // Two takes at index 0 remove "a" and then "c". The second result replaces the first in the
    // same holder, so "c" is what remains.
    EXPECT_STREQ("c", taken->Name());
    EXPECT_EQ(0, (m->*list.count)());
    EXPECT_EQ(nullptr, (m->*list.at)(0));
  }

  // The text lists.
  for (const char* part : {"one", "two"}) {
    MailTextHolder note = Text(part);
    // Notes are added through the member and subjects through the free function that forwards to
    // it, so both ways in are used.
    m->AddNoteText(note);
    MailTextHolder subject = Text(part);
    MessageAddSubject(m, subject);
  }
  EXPECT_EQ(2, m->NoteTextCount());
  EXPECT_EQ(2, m->SubjectCount());
  EXPECT_STREQ("two", m->NoteTextAt(1)->Text());
  EXPECT_EQ(nullptr, m->SubjectAt(2));
  MailTextHolder taken;
  m->TakeSubject(taken, 0);
  EXPECT_STREQ("one", taken->Text());
  // The holder still has "one" from the take before; index 5 is past the two notes, so it must
  // come back empty.
  m->TakeNoteText(taken, 5);
  EXPECT_FALSE(taken);
  EXPECT_EQ(1, m->SubjectCount());
}

// SetOption answers whether the index was accepted. Refused indexes keep reading as 0, and the
// option at 1 can be set again, also back to 0.
TEST_F(MessageTest, OnlyOptionOneIsKept) {
  T_ObjectHolder<MailMessage> message;
  library_->NewMessage(message);
  struct Case {
    int32_t index, value;
    bool stored;
  } const cases[] = {{0, 5, false}, {2, 5, false}, {-1, 5, false}, {1, 7, true}, {1, 0, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.stored, message->SetOption(c.index, c.value)) << c.index;
    // For the accepted index this reads its neighbour 0, to show that the value did not land
    // there; for a refused index it reads that index itself.
    EXPECT_EQ(0, message->GetOption(c.index == 1 ? 0 : c.index)) << c.index;
    if (c.stored) EXPECT_EQ(c.value, message->GetOption(1));
  }
}

// Fills several lists plus originator and option 1, clones the message, and then compares the
// records that both messages send.
TEST_F(MessageTest, CloneCopiesTheListsButNotOriginatorOrOptions) {
  T_ObjectHolder<MailMessage> message;
  library_->NewMessage(message);
  MailTextHolder note = Text("body");
  message->AddNoteText(note);
  MailEntryHolder to = Entry("to@x"), bcc = Entry("bcc@x"), from = Entry("me@x"), file;
  mail_ns::NewAttachment(file, "c:\\a.txt", "a.txt");
  message->AddTo(to);
  message->AddBcc(bcc);
  message->AddAttachment(file);
  message->SetOriginator(from);
  // Nonzero on purpose: a cloned option would read 1 in the copy, while one left behind reads 0.
  message->SetOption(1, 1);

  T_ObjectHolder<MailMessage> copy;
  message->Clone(copy);
  ASSERT_TRUE(copy);
  EXPECT_EQ(1, copy->NoteTextCount());
  // Different pointers with equal text mean that the part itself was cloned, not shared between
  // the two messages.
  EXPECT_NE(message->NoteTextAt(0), copy->NoteTextAt(0));
  EXPECT_STREQ("body", copy->NoteTextAt(0)->Text());
  EXPECT_STREQ("to@x", copy->ToAt(0)->Name());
  EXPECT_STREQ("bcc@x", copy->BccAt(0)->Name());
  EXPECT_STREQ("c:\\a.txt", copy->AttachmentAt(0)->Path());
  EXPECT_EQ(0, copy->CcCount());
  EXPECT_EQ(0, copy->GetOption(1));

  // The copy sends without an originator name; the original with its own.
  copy->Send();
  message->Send();
  const std::string log = mapi_.Log();
  // The copy is sent first, so its record with a null name has to come before the one with "me@x".
  // The address is null in both because the sender's text travels as the name.
  const size_t first = log.find("  originator: class=0 name=null address=null\n");
  const size_t second = log.find("  originator: class=0 name=\"me@x\" address=null\n");
  EXPECT_NE(std::string::npos, first) << log;
  EXPECT_LT(first, second) << log;
}

}  // namespace
