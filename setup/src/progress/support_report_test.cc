// The support report against the recording "MAPI32.DLL"; its zips are read
// back by minizip's own reader here and by Info-ZIP's unzip afterwards
// (setup/testing/check_support_zips.sh).
#include "setup/support_report.h"

#include <windows.h>
#include <mapi.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/handles.h"
#include "base/mail/mail_test_util.h"
#include "base/protocol.h"
#include "gui/module.h"
#include "testing/requester_driver.h"
#include "setup/folder_copy.h"
#include "setup/run_files.h"
#include "setup/variables.h"
#include "testing/setup_app_test_util.h"
#include "unzip.h"

namespace setup_ns {
namespace {

// Also the name expected inside the zip, and without its extension the start of the attachment's
// name.
constexpr char kProtocolName[] = "mirelanta-protocol.txt";

// What the reader found: the number of entries in the whole zip, and name, bytes and date of the
// first.
struct ZipEntry {
  int entries = 0;
  std::string name;
  std::string bytes;
  tm_unz date = {};
};

// The zip's first entry as minizip's reader sees it.
bool ReadWithMinizip(const std::string& zip_path, ZipEntry* entry) {
  unzFile zip = unzOpen(zip_path.c_str());
  if (zip == nullptr) return false;
  unz_global_info global = {};
  // The steps are chained, so the first failure skips the later ones, while unzClose below is
  // reached in either case.
  bool ok = unzGetGlobalInfo(zip, &global) == UNZ_OK && unzGoToFirstFile(zip) == UNZ_OK;
  entry->entries = static_cast<int>(global.number_entry);
  char name[512] = "";
  unz_file_info info = {};
  ok = ok && unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) == UNZ_OK &&
       unzOpenCurrentFile(zip) == UNZ_OK;
  if (ok) {
    entry->name = name;
    entry->date = info.tmu_date;
    char block[4096];
    int n;
    while ((n = unzReadCurrentFile(zip, block, sizeof(block))) > 0) entry->bytes.append(block, n);
    // The last read gives 0 at the end of the entry and a negative number on an error. Closing the
    // entry after a full read also checks its CRC.
    ok = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
  }
  unzClose(zip);
  return ok;
}

// Closes any window of the caption that turns up while it lives.
class BoxWatch {
 public:
  // A box that nobody expects would block the test, so it is answered with OK as well as counted.
  // A box still standing at the next look is counted again, so the count tells whether there was a
  // box and not how many.
  explicit BoxWatch(const std::string& caption)
      : watcher_([this, caption] {
          while (!stop_) {
            if (HWND box = FindWindowA(nullptr, caption.c_str())) {
              ++seen_;
              PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(50);
          }
        }) {}
  ~BoxWatch() {
    // Must be set before the join, as the thread leaves its loop for no other reason.
    stop_ = true;
    watcher_.join();
  }
  int Seen() const { return seen_; }

 private:
  // Declared before watcher_, because members are set up in this order and the thread reads both
  // from its first moment. They are atomic since two threads use them.
  std::atomic<bool> stop_{false};
  std::atomic<int> seen_{0};
  std::thread watcher_;
};

// Gives each test a fresh recording of the mail calls and a protocol file of its own with known
// content.
class SupportReportTest : public SetupAppTest {
 protected:
  void SetUp() override {
    SetupAppTest::SetUp();
    // Checked before anything is sent: with another MAPI library the tests would reach a real mail
    // program.
    ASSERT_TRUE(mapi_.ok()) << "MAPI32.DLL is not the stand-in (WINEDLLOVERRIDES=mapi32=n?)";
    mapi_.reset();
    // The report's own protocol, as the setup names it.
    protocol_path_ = tree_.Write(kProtocolName, "");
    ProtocolSetPath(TheProtocol(), protocol_path_.c_str());
    // The two escaped bytes are a UTF-8 letter, so the later byte comparison also covers text
    // beyond ASCII. The string is split behind them because the "be" that follows would be read as
    // more hex digits.
    ProtocolPrint("", "\f\n++++ Start installer ++++\nCopy \xC3\xBC""ber alles\n");
    ProtocolPrintError("copy", "Cannot copy %s\n", "korval.dll");
  }
  void TearDown() override {
    // SendSupportReport switches this on and leaves it on; the next test must not inherit it.
    intui_gui::SetWideText(false);
    SetupAppTest::TearDown();
  }
  std::string ProtocolText() const { return tree_.Read(kProtocolName); }
  // The value of a "name=" field of the recording's log after `from`.
  static std::string Field(const std::string& log, const std::string& name, size_t from) {
    // Looks for the name followed by an equals sign and a quote, and takes what stands up to the
    // next quote. For "path" found at 10 the value begins at 16, past four letters and two signs.
    // A missing field gives "".
    const size_t at = log.find(name + "=\"", from);
    if (at == std::string::npos) return "";
    const size_t begin = at + name.size() + 2;
    return log.substr(begin, log.find('"', begin) - begin);
  }

  StandinMapi mapi_;
  std::string protocol_path_;
};

// The attachment counter counts for the whole run (the first report of the
// run attaches "-00"): the names follow from where it stands, whatever other
// cases sent before.
TEST_F(SupportReportTest, ReportsMailTheZippedProtocolUnderNumberedNames) {
  // Sends two reports in a row and follows each from the mail call to the bytes in its zip, then
  // checks that the end of the run removes the zips.
  SupportMailer& mailer = SupportMailer::Instance();
  const int32_t first = mailer.AttachmentCount();
  char temp[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  // Leftovers of an earlier run go first, so that the later unzip check cannot pass on old copies.
  for (const char* old : {"00.zip", "00.txt", "01.zip", "01.txt"}) {
    DeleteFileA((std::string(SETUP_TEST_RESULTS_DIR) + "setup_support_report_" + old).c_str());
  }
  std::vector<std::string> zips;
  for (int32_t report = 0; report < 2; ++report) {
    SCOPED_TRACE(report);
    // The recording grows over both reports; searching from here keeps the second round from
    // finding the first one's lines.
    const size_t log_start = mapi_.Log().size();
    ASSERT_TRUE(SendSupportReport(app_.Get()));
    const std::string log = mapi_.Log();
    char number[8];
    // The attachment's number has at least two digits, the temporary file's has no padding: for 3
    // the names end in "-03.zip" and "-a3.zip".
    snprintf(number, sizeof(number), "%02d", first + report);
    EXPECT_NE(std::string::npos, log.find("  subject: \"Install-Support :: Mirelanta 1.0\"\n", log_start)) << log;
    // The inner search finds the send call and the outer one its flags behind it. If the call is
    // missing, the outer search starts past the end and fails too. 0x8 is MAPI_DIALOG.
    EXPECT_NE(std::string::npos, log.find(" parent=none flags=0x8 -> 0\n", log.find("MAPISendMail", log_start)))
        << "sent through the mail program's dialog:\n" << log;
    EXPECT_NE(std::string::npos, log.find("recipient: class=1 name=\"support@example.com\"", log_start));
    EXPECT_EQ(std::string("mirelanta-protocol-") + number + ".zip", Field(log, "name", log.find("file:", log_start)));
    const std::string zip_path = Field(log, "path", log.find("file:", log_start));
    EXPECT_EQ(std::string(temp) + "-tmp-extroversion-a" + std::to_string(first + report) + ".zip", zip_path);

    // The protocol as it stood when it was zipped: up to the line that
    // announced the zip.
    const std::string protocol = ProtocolText();
    const std::string announced = "init<extroversion>: Zip \"" + protocol_path_ + "\" -> \"" + zip_path + "\"\n";
    const size_t at = protocol.find(announced);
    ASSERT_NE(std::string::npos, at) << protocol;
    // The log goes on after the zip was made, with the lines about sending, so the expected
    // content is cut right behind the announcing line.
    const std::string zipped = protocol.substr(0, at + announced.size());

    ZipEntry entry;
    ASSERT_TRUE(ReadWithMinizip(zip_path, &entry));
    EXPECT_EQ(1, entry.entries);
    EXPECT_EQ(kProtocolName, entry.name);
    // Shows that closing the protocol before zipping lost nothing, and that the announcing line
    // itself made it into the zip.
    EXPECT_EQ(zipped, entry.bytes) << "byte for byte";

    EXPECT_EQ(first + report + 1, mailer.AttachmentCount());

    // Info-ZIP's unzip reads them too, outside Wine: the test
    // setup_progress_unzip checks these copies, named by the report's place
    // in this case.
    char copy[8];
    // Numbered 00 and 01 by the round and not by the mailer's counter, which may stand higher
    // after other tests.
    snprintf(copy, sizeof(copy), "%02d", report);
    const std::string results = std::string(SETUP_TEST_RESULTS_DIR) + "setup_support_report_" + copy;
    CreateDirectoryA(SETUP_TEST_RESULTS_DIR, nullptr);
    // Has to happen before RemoveRunFiles below, which deletes the originals.
    ASSERT_TRUE(CopyFileA(zip_path.c_str(), (results + ".zip").c_str(), FALSE));
    // Binary mode, so that line ends are written as they are and the copies can be compared byte
    // for byte.
    FILE* expected = fopen((results + ".txt").c_str(), "wb");
    ASSERT_NE(nullptr, expected);
    fwrite(zipped.data(), 1, zipped.size(), expected);
    fclose(expected);
    zips.push_back(zip_path);
  }
  // The run's end takes its zips out of the temporary folder.
  RemoveRunFiles();
  // AttachZipped noted each zip as a file of the run, which is why the clean-up finds them.
  for (const std::string& zip : zips) EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(zip.c_str())) << zip;
  const std::string protocol = ProtocolText();
  EXPECT_NE(std::string::npos, protocol.find("init<extroversion>: mail: begin\n"));
  EXPECT_NE(std::string::npos, protocol.find("init<extroversion>: done\n")) << protocol;
  EXPECT_FALSE(mailer.MessageOpen());
}

TEST_F(SupportReportTest, LoginFailureIsLoggedAndShowsText144) {
  const std::string caption = "Setup support " + std::to_string(GetCurrentProcessId());
  // The product name serves as the caption of the error box; with the process id in it the driver
  // finds this test's box and no other.
  SetVariableText(kVarProductName, caption.c_str(), kCodePageUtf8);
  mapi_.script("MAPILogon", MAPI_E_LOGON_FAILURE);
  mapi_.script("MAPILogon", MAPI_E_LOGON_FAILURE);
  // Started before the report, because the box holds up SendSupportReport until somebody answers
  // it.
  RequesterDriver driver(caption, "1", "");
  EXPECT_FALSE(SendSupportReport(app_.Get()));
  ASSERT_EQ(0, driver.Wait());
  const std::string protocol = ProtocolText();
  EXPECT_NE(std::string::npos, protocol.find("error<extroversion>: mail: [15] ")) << protocol;
  // Send writes this word and Begin does not, so the failed login came up while sending.
  EXPECT_NE(std::string::npos, protocol.find("fail\n"));
  EXPECT_NE(std::string::npos,
            protocol.find("Error-Req: \"" + caption +
                          "\" ------\nError while generating e-mail.\n\nNo E-mail account could be found.\n"))
      << protocol;
  EXPECT_EQ(std::string::npos, mapi_.Log().find("MAPISendMail")) << "nothing sent";
}

// An abort by the user is logged like an error but returns true, and so no box may appear.
TEST_F(SupportReportTest, CancelInTheMailProgramShowsNothing) {
  const std::string caption = "Setup support abort " + std::to_string(GetCurrentProcessId());
  SetVariableText(kVarProductName, caption.c_str(), kCodePageUtf8);
  mapi_.script("MAPISendMail", MAPI_USER_ABORT);
  BoxWatch watch(caption);
  EXPECT_TRUE(SendSupportReport(app_.Get()));
  // Gives the watcher about four more looks, in case a box turns up late.
  Sleep(200);
  EXPECT_EQ(0, watch.Seen());
  const std::string protocol = ProtocolText();
  EXPECT_EQ(std::string::npos, protocol.find("Error-Req:")) << protocol;
  // The abort still leaves its trace in the protocol, through ReportError.
  EXPECT_NE(std::string::npos, protocol.find("mail: [13] "));
  EXPECT_FALSE(SupportMailer::Instance().MessageOpen()) << "a new report can begin";
}

TEST_F(SupportReportTest, MissingAddressAndSubjectTakeTheFallbacks) {
  SupportMailer& mailer = SupportMailer::Instance();
  // The mailer is shared by the tests, so hooks set by an earlier one are taken off here; without
  // hooks it logs nothing.
  mailer.SetHooks(nullptr, nullptr);
  ASSERT_TRUE(mailer.Begin());
  EXPECT_FALSE(mailer.Begin()) << "one message at a time";
  // The refused empty texts leave the mailer's flags clear, and that is what makes Send use its
  // fallbacks.
  EXPECT_FALSE(mailer.SetSubject(""));
  EXPECT_FALSE(mailer.AddRecipient(""));
  ASSERT_TRUE(mailer.Send());
  const std::string log = mapi_.Log();
  EXPECT_NE(std::string::npos, log.find("subject: \"We have a problem\"")) << log;
  EXPECT_NE(std::string::npos, log.find("recipient: class=1 name=\"support@example.com\"")) << log;
  // The first Send closed the message, so there is nothing left to send.
  EXPECT_FALSE(mailer.Send()) << "no message open any more";
}

TEST_F(SupportReportTest, TheCopyErrorSummarySendsTheReportWhenAskedTo) {
  const std::string caption = "Setup support summary " + std::to_string(GetCurrentProcessId());
  SetVariableText(kVarProductName, caption.c_str(), kCodePageUtf8);
  SetupScan scan(*app_);
  // Gives the summary an error to report.
  scan.CountError();
  for (const char* answer : {"2", "1"}) {  // Cancel, then OK
    SCOPED_TRACE(answer);
    // Taken anew in each round, so a send is looked for just in what this answer caused.
    const size_t before = mapi_.Log().size();
    RequesterDriver driver(caption, answer, "");
    ShowErrorSummary(scan);
    ASSERT_EQ(0, driver.Wait());
    EXPECT_EQ(*answer == '1', mapi_.Log().find("MAPISendMail", before) != std::string::npos) << mapi_.Log();
  }
}

// Serves `bytes` through a named pipe, then breaks it: a file whose reading
// fails after the first block.
class BrokenPipeFile {
 public:
  // The members are set up in their declared order, name, pipe, thread, so the thread finds a
  // finished pipe. It then waits until a reader opens the name.
  explicit BrokenPipeFile(size_t bytes)
      : name_("\\\\.\\pipe\\setup-zip-" + std::to_string(GetCurrentProcessId())),
        pipe_(CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                               nullptr)),
        server_([this, bytes] {
          ConnectNamedPipe(pipe_, nullptr);
          const std::string data(bytes, 'p');
          DWORD written = 0;
          // The pipe's buffer of 65536 bytes holds the 12388 used in the test, so this write does
          // not have to wait for the reader.
          WriteFile(pipe_, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
          Sleep(300);  // the reader takes its first block
          // Closing the pipe makes the reader's ReadFile fail with an error, where a normal file
          // would end with 0 bytes.
          CloseHandle(pipe_);
        }) {}
  // The thread ends only after a client has opened the pipe, so each object of this class must be
  // read once.
  ~BrokenPipeFile() { server_.join(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  HANDLE pipe_;
  std::thread server_;
};

// Checks a good zip by content and date, then lets the zipping fail at three different stages and
// looks for the matching log line.
TEST_F(SupportReportTest, ZipOneFileAnswersTrueOnlyForAWholeZip) {
  SupportMailer::Instance().SetHooks(SupportLogInfo, SupportLogError);
  std::string data;
  // The pattern repeats every 251 bytes, which does not divide the block size of 4096, so blocks
  // lost or swapped would change the data.
  for (int i = 0; i < 20000; ++i) data += static_cast<char>((i * 7919) % 251);
  const std::string file = tree_.Write("payload.bin", data);
  // A known modification time, in the zip as local time (two-second steps).
  SYSTEMTIME stamp = {2024, 3, 0, 9, 14, 25, 36, 0};
  FILETIME local, utc;
  // The stamp is meant as local time, while files keep UTC. EntryInfo converts back in the same
  // way, so the result does not depend on the machine's time zone.
  SystemTimeToFileTime(&stamp, &local);
  LocalFileTimeToFileTime(&local, &utc);
  {
    // The inner block closes this handle before the file is zipped.
    T_FileHandle handle(CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(SetFileTime(handle.get(), nullptr, nullptr, &utc));
  }
  const std::string zip = tree_.Path("payload.zip");
  ASSERT_TRUE(ZipOneFile(file.c_str(), zip.c_str()));
  ZipEntry entry;
  ASSERT_TRUE(ReadWithMinizip(zip, &entry));
  EXPECT_EQ("payload.bin", entry.name);
  EXPECT_EQ(data, entry.bytes);
  EXPECT_EQ(2024u, entry.date.tm_year);
  // Months count from 0 here, so 2 is March.
  EXPECT_EQ(2u, entry.date.tm_mon);
  EXPECT_EQ(9u, entry.date.tm_mday);
  EXPECT_EQ(14u, entry.date.tm_hour);
  EXPECT_EQ(25u, entry.date.tm_min);
  EXPECT_EQ(36u, entry.date.tm_sec);

  struct Case {
    const char* what;
    std::string file;
    std::string zip;
    const char* logged;
  };
  // Three full blocks and 100 bytes, so the failure comes after some data is already in the zip.
  BrokenPipeFile broken(3 * 4096 + 100);
  const Case cases[] = {
      {"missing file", tree_.Path("none.bin"), tree_.Path("none.zip"), "Error in opening "},
      {"zip folder missing", file, tree_.Path("no-folder\\x.zip"), "Error in creating "},
      // Reading stops after the first blocks: the cut zip is no protocol.
      {"read fails", broken.name(), tree_.Path("cut.zip"), "EOF: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Errors of earlier rounds stay in the protocol; the search starts behind them.
    const size_t before = ProtocolText().size();
    EXPECT_FALSE(ZipOneFile(c.file.c_str(), c.zip.c_str()));
    EXPECT_NE(std::string::npos, ProtocolText().find(std::string("error<extroversion>: ") + c.logged, before))
        << ProtocolText().substr(before);
  }
}

// The missing file stops AttachZipped before anything is attached, but the message stays open and
// can still be sent.
TEST_F(SupportReportTest, AZipThatFailsLeavesTheMailWithoutAttachment) {
  SupportMailer& mailer = SupportMailer::Instance();
  mailer.SetHooks(SupportLogInfo, SupportLogError);
  ASSERT_TRUE(mailer.Begin());
  const int32_t count = mailer.AttachmentCount();
  EXPECT_FALSE(mailer.AttachZipped(tree_.Path("gone.txt").c_str()));
  // The number was not used up, so the next attachment gets it.
  EXPECT_EQ(count, mailer.AttachmentCount());
  ASSERT_TRUE(mailer.Send());
  EXPECT_EQ(std::string::npos, mapi_.Log().find("file:")) << mapi_.Log();
}

}  // namespace
}  // namespace setup_ns
