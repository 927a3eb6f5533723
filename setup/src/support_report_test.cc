// The support report against the recording "MAPI32.DLL"; its zips are read
// back by Info-ZIP's unzip (a Linux program that Wine starts) and by
// minizip's own reader.
#include "setup/support_report.h"

#include <windows.h>
#include <mapi.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "base/handles.h"
#include "base/mail/mail_test_util.h"
#include "base/protocol.h"
#include "gui/module.h"
#include "requester_driver.h"
#include "setup/variables.h"
#include "setup_test_util.h"
#include "unzip.h"

namespace setup_ns {
namespace {

// The name of the protocol file in the test's tree, and also the name expected for the single
// entry inside the zip.
constexpr char kProtocolName[] = "mirelanta-protocol.txt";

// The Unix path of a Windows path (Wine's kernel32 exports the mapping).
std::string UnixPath(const std::string& path) {
  using Mapping = char*(CDECL*)(LPCWSTR);
  // The function is looked up at run time; where kernel32 has no such export the answer is "",
  // which the caller's check for an empty path turns into a test failure.
  auto mapping = reinterpret_cast<Mapping>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
  if (mapping == nullptr) return "";
  // Widens byte by byte, which holds for plain ASCII paths, the kind the tests use.
  std::wstring wide(path.begin(), path.end());
  char* unix_path = mapping(wide.c_str());
  if (unix_path == nullptr) return "";
  std::string result = unix_path;
  // The mapping allocates its answer on the process heap, so it is freed here, after the copy into
  // result.
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// Runs a Linux program through Wine and answers what it printed (Wine hands
// back no exit code of it, so the output is what is checked).
std::string RunUnix(const std::string& command_line, const std::string& output_path) {
  // The TRUE makes the file handle inheritable; together with the TRUE for inherited handles in
  // CreateProcessA it lets the child write into the file.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  // This handle stays open while the loop below reads the same file by name, so both share flags
  // are needed.
  T_FileHandle output(CreateFileA(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!output.valid()) return "";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION started = {};
  // CreateProcessA takes a writable command line, hence the copy of the const argument.
  std::string command = command_line;
  const bool ran = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
  const T_Handle thread(started.hThread);
  const T_Handle process(started.hProcess);
  // Wine does not wait for a Linux process either: the output counts once
  // it has stopped growing.
  std::string printed;
  size_t stable_rounds = 0;
  // Ends after four rounds in a row without change, or after 200 rounds of 50 ms, about ten
  // seconds. If the full text is there in round 0, that round still differs from the empty start,
  // rounds 1 to 4 match, and the loop stops after about 250 ms. A program that prints nothing
  // costs the full ten seconds and gives "". If the start failed, the loop is skipped.
  for (int round = 0; ran && round < 200 && stable_rounds < 4; ++round) {
    Sleep(50);
    std::string now;
    if (FILE* file = fopen(output_path.c_str(), "rb")) {
      char block[4096];
      for (size_t n; (n = fread(block, 1, sizeof(block), file)) > 0;) now.append(block, n);
      fclose(file);
    }
    // Empty reads do not count as stable, or a program that is slow to start would be taken as
    // finished.
    stable_rounds = !now.empty() && now == printed ? stable_rounds + 1 : 0;
    printed.swap(now);
  }
  return printed;
}

// What ReadWithMinizip found: the entry count is of the whole zip, the other fields are of its
// first entry.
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
  // The steps are chained through ok, so a failure skips the later ones, while the zip opened
  // above is still closed at the end.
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
    // A count of 0 is the end of the data and a negative one an error. Closing the entry after it
    // was read to its end also checks the CRC, so damaged data makes the answer false.
    ok = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
  }
  unzClose(zip);
  return ok;
}

// Closes any window of the caption that turns up while it lives.
class BoxWatch {
 public:
  // The thread polls every 50 ms from construction on, so the watch has to exist before the call
  // that might open the box.
  explicit BoxWatch(const std::string& caption)
      : watcher_([this, caption] {
          while (!stop_) {
            if (HWND box = FindWindowA(nullptr, caption.c_str())) {
              // Counts sightings and not boxes: one that is still open at the next poll is counted
              // again. Zero is therefore the figure to test for.
              ++seen_;
              // Posted and not sent, so the watcher does not wait for the thread that owns the
              // box.
              PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(50);
          }
        }) {}
  // The thread must be joined before the members go, as it reads them; that takes up to one poll.
  ~BoxWatch() {
    stop_ = true;
    watcher_.join();
  }
  int Seen() const { return seen_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> seen_{0};
  // Declared last, so that stop_ and seen_ are initialised before the thread starts to use them.
  std::thread watcher_;
};

// Gives each test a recording MAPI, a fresh application and a protocol that already holds a start
// banner, a line with a non-ASCII letter and an error. The protocol lies in the test's tree, so
// ProtocolText can read back what a report added to it.
class SupportReportTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    ASSERT_TRUE(mapi_.ok()) << "MAPI32.DLL is not the stand-in (WINEDLLOVERRIDES=mapi32=n?)";
    mapi_.reset();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    SetDefaultVariables();
    SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
    // The report's own protocol, as the setup names it.
    protocol_path_ = tree_.Write(kProtocolName, "");
    ProtocolSetPath(TheProtocol(), protocol_path_.c_str());
    // The literal is split after \xBC because a hex escape takes all hex digits that follow, and
    // the "be" of the next word would be read as part of it.
    ProtocolPrint("", "\f\n++++ Start installer ++++\nCopy \xC3\xBC""ber alles\n");
    ProtocolPrintError("copy", "Cannot copy %s\n", "korval.dll");
  }
  void TearDown() override {
    intui_gui::SetWideText(false);
    app_.Release();
    SetupTest::TearDown();
  }
  std::string ProtocolText() const { return tree_.Read(kProtocolName); }
  // The value of a "name=" field of the recording's log after `from`.
  static std::string Field(const std::string& log, const std::string& name, size_t from) {
    // For name "path" and a log holding path="C:\a.zip", begin is at + 4 + 2, the first character
    // after the quote, and the value runs to the next quote. The first match from `from` on
    // counts. A `from` of npos, left by a failed search of the caller, finds nothing and gives "".
    const size_t at = log.find(name + "=\"", from);
    if (at == std::string::npos) return "";
    const size_t begin = at + name.size() + 2;
    return log.substr(begin, log.find('"', begin) - begin);
  }

  StandinMapi mapi_;
  SetupApplicationHolder app_;
  std::string protocol_path_;
};

// Kept first in this program: the attachment counter counts for the whole
// run, so the first report of the run attaches "-00".
TEST_F(SupportReportTest, ReportsMailTheZippedProtocolUnderNumberedNames) {
  SupportMailer& mailer = SupportMailer::Instance();
  // Taken before the first report, since the expected names are built from it: "-00" and "-01" for
  // the attachments, "a0" and "a1" for the zips in the temp folder.
  const int32_t first = mailer.AttachmentCount();
  EXPECT_EQ(0, first) << "the first report of the run";
  char temp[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  for (int32_t report = 0; report < 2; ++report) {
    SCOPED_TRACE(report);
    // The log holds the calls of both rounds; searching from its former end keeps the second round
    // from matching lines of the first.
    const size_t log_start = mapi_.Log().size();
    ASSERT_TRUE(SendSupportReport(app_.Get()));
    const std::string log = mapi_.Log();
    char number[8];
    snprintf(number, sizeof(number), "%02d", first + report);
    EXPECT_NE(std::string::npos, log.find("  subject: \"Install-Support :: Mirelanta 1.0\"\n", log_start)) << log;
    // The inner search moves the start to the send call, so the flags of an earlier call cannot
    // match. Without a send call it yields npos, and the outer search fails too.
    EXPECT_NE(std::string::npos, log.find(" parent=none flags=0x8 -> 0\n", log.find("MAPISendMail", log_start)))
        << "sent through the mail program's dialog:\n" << log;
    EXPECT_NE(std::string::npos, log.find("recipient: class=1 name=\"support@example.com\"", log_start));
    EXPECT_EQ(std::string("mirelanta-protocol-") + number + ".zip", Field(log, "name", log.find("file:", log_start)));
    const std::string zip_path = Field(log, "path", log.find("file:", log_start));
    EXPECT_EQ(std::string(temp) + "-tmp-extroversion-a" + std::to_string(first + report) + ".zip", zip_path);

    // Info-ZIP's unzip finds the archive sound and holds the protocol as it
    // stood when it was zipped: up to the line that announced the zip.
    const std::string unix_zip = UnixPath(zip_path);
    ASSERT_FALSE(unix_zip.empty());
    const std::string tested = RunUnix("/usr/bin/unzip -t " + unix_zip, tree_.Path("unzip-t.txt"));
    EXPECT_NE(std::string::npos, tested.find("No errors detected in compressed data")) << tested;
    const std::string listed = RunUnix("/usr/bin/unzip -Z1 " + unix_zip, tree_.Path("unzip-l.txt"));
    EXPECT_EQ(std::string(kProtocolName) + "\n", listed);
    const std::string unpacked = RunUnix("/usr/bin/unzip -p " + unix_zip, tree_.Path("unzip-p.txt"));
    const std::string protocol = ProtocolText();
    // Guards the next check: an empty output would equal an empty prefix of the protocol and pass.
    ASSERT_GT(unpacked.size(), 100u);
    // The protocol has grown since the zip was made, so just its first part, as long as the
    // unpacked text, is compared.
    EXPECT_EQ(protocol.substr(0, unpacked.size()), unpacked) << "byte for byte";
    // The prefix searched for is 20 characters long, so the rest begins right after it. Searching
    // backwards picks the last such line, which must be the one announcing the zip.
    EXPECT_EQ("Zip \"" + protocol_path_ + "\" -> \"" + zip_path + "\"\n",
              unpacked.substr(unpacked.rfind("init<extroversion>: ") + 20));

    ZipEntry entry;
    ASSERT_TRUE(ReadWithMinizip(zip_path, &entry));
    EXPECT_EQ(1, entry.entries);
    EXPECT_EQ(kProtocolName, entry.name);
    EXPECT_EQ(unpacked, entry.bytes);
    // The zip lies in the temp folder, outside the test's tree, and is still there after the mail
    // was sent.
    DeleteFileA(zip_path.c_str());
  }
  const std::string protocol = ProtocolText();
  EXPECT_NE(std::string::npos, protocol.find("init<extroversion>: mail: begin\n"));
  EXPECT_NE(std::string::npos, protocol.find("init<extroversion>: done\n")) << protocol;
  EXPECT_FALSE(mailer.MessageOpen());
}

TEST_F(SupportReportTest, LoginFailureIsLoggedAndShowsText144) {
  // The process id makes the caption unique, so the driver does not take another program's box for
  // this one.
  const std::string caption = "Setup support " + std::to_string(GetCurrentProcessId());
  SetVariableText(kVarProductName, caption.c_str(), kCodePageUtf8);
  // Scripted twice, so that a second logon attempt within the same report fails as well.
  mapi_.script("MAPILogon", MAPI_E_LOGON_FAILURE);
  mapi_.script("MAPILogon", MAPI_E_LOGON_FAILURE);
  // Set up before the report, because the error box holds up SendSupportReport until somebody
  // answers it.
  RequesterDriver driver(caption, "1", "");
  EXPECT_FALSE(SendSupportReport(app_.Get()));
  ASSERT_EQ(0, driver.Wait());
  const std::string protocol = ProtocolText();
  EXPECT_NE(std::string::npos, protocol.find("error<extroversion>: mail: [15] ")) << protocol;
  EXPECT_NE(std::string::npos, protocol.find("fail\n"));
  EXPECT_NE(std::string::npos,
            protocol.find("Error-Req: \"" + caption +
                          "\" ------\nError while generating e-mail.\n\nNo E-mail account could be found.\n"))
      << protocol;
  EXPECT_EQ(std::string::npos, mapi_.Log().find("MAPISendMail")) << "nothing sent";
}

TEST_F(SupportReportTest, CancelInTheMailProgramShowsNothing) {
  const std::string caption = "Setup support abort " + std::to_string(GetCurrentProcessId());
  SetVariableText(kVarProductName, caption.c_str(), kCodePageUtf8);
  mapi_.script("MAPISendMail", MAPI_USER_ABORT);
  BoxWatch watch(caption);
  // A cancel by the user counts as success for the caller, unlike the failed logon above.
  EXPECT_TRUE(SendSupportReport(app_.Get()));
  // Four polls of the watcher, so that a box turning up late would still be seen.
  Sleep(200);
  EXPECT_EQ(0, watch.Seen());
  const std::string protocol = ProtocolText();
  EXPECT_EQ(std::string::npos, protocol.find("Error-Req:")) << protocol;
  EXPECT_NE(std::string::npos, protocol.find("mail: [13] "));
  EXPECT_FALSE(SupportMailer::Instance().MessageOpen()) << "a new report can begin";
}

TEST_F(SupportReportTest, MissingAddressAndSubjectTakeTheFallbacks) {
  SupportMailer& mailer = SupportMailer::Instance();
  // Runs the mailer without log functions, which must not keep it from sending.
  mailer.SetHooks(nullptr, nullptr);
  ASSERT_TRUE(mailer.Begin());
  EXPECT_FALSE(mailer.Begin()) << "one message at a time";
  // The empty subject and address are refused, but the message stays open, and Send fills in the
  // defaults checked below.
  EXPECT_FALSE(mailer.SetSubject(""));
  EXPECT_FALSE(mailer.AddRecipient(""));
  ASSERT_TRUE(mailer.Send());
  const std::string log = mapi_.Log();
  EXPECT_NE(std::string::npos, log.find("subject: \"We have a problem\"")) << log;
  EXPECT_NE(std::string::npos, log.find("recipient: class=1 name=\"support@example.com\"")) << log;
  EXPECT_FALSE(mailer.Send()) << "no message open any more";
}

// Serves `bytes` through a named pipe, then breaks it: a file whose reading
// fails after the first block.
class BrokenPipeFile {
 public:
  // The pipe exists once the constructor returns, so its name can be opened at once. A reader must
  // open it at some point: the thread waits in ConnectNamedPipe until then, and the destructor
  // joins that thread.
  explicit BrokenPipeFile(size_t bytes)
      : name_("\\\\.\\pipe\\setup-zip-" + std::to_string(GetCurrentProcessId())),
        pipe_(CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                               nullptr)),
        server_([this, bytes] {
          ConnectNamedPipe(pipe_, nullptr);
          const std::string data(bytes, 'p');
          DWORD written = 0;
          WriteFile(pipe_, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
          Sleep(300);  // the reader takes its first block
          // From here on the reader gets a broken pipe error in place of a normal end of file. The
          // thread is the one owner that closes the handle.
          CloseHandle(pipe_);
        }) {}
  ~BrokenPipeFile() { server_.join(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  HANDLE pipe_;
  // Declared last, as its thread uses pipe_ as soon as it starts.
  std::thread server_;
};

TEST_F(SupportReportTest, ZipOneFileAnswersTrueOnlyForAWholeZip) {
  SupportMailer::Instance().SetHooks(SupportLogInfo, SupportLogError);
  std::string data;
  // Gives 0, 138, 25 and so on, running through the values 0 to 250 every 251 bytes. Zeros and
  // line ends are among them, so a text-mode read or a stop at a zero would show, and 20000 bytes
  // need several blocks.
  for (int i = 0; i < 20000; ++i) data += static_cast<char>((i * 7919) % 251);
  const std::string file = tree_.Write("payload.bin", data);
  // A known modification time, in the zip as local time (two-second steps).
  SYSTEMTIME stamp = {2024, 3, 0, 9, 14, 25, 36, 0};
  FILETIME local, utc;
  SystemTimeToFileTime(&stamp, &local);
  // SetFileTime expects UTC, while the zip stores local time; the two conversions cancel out and
  // the zip should show the stamp's own figures.
  LocalFileTimeToFileTime(&local, &utc);
  {
    // Opened without sharing, so the handle has its own block and is closed before ZipOneFile
    // opens the file.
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
  // The month counts from 0, so March is 2, while tm_year holds the full year.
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
  // 12388 bytes are more than one 4096-byte block but fit into the 65536-byte pipe buffer. The
  // third case opens this pipe, which also lets the server thread end.
  BrokenPipeFile broken(3 * 4096 + 100);
  const Case cases[] = {
      {"missing file", tree_.Path("none.bin"), tree_.Path("none.zip"), "Error in opening "},
      {"zip folder missing", file, tree_.Path("no-folder\\x.zip"), "Error in creating "},
      // Reading stops after the first blocks: the cut zip is no protocol.
      {"read fails", broken.name(), tree_.Path("cut.zip"), "EOF: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The protocol keeps the errors of the earlier cases; the search starts at this length so that
    // it finds those of the current one.
    const size_t before = ProtocolText().size();
    EXPECT_FALSE(ZipOneFile(c.file.c_str(), c.zip.c_str()));
    EXPECT_NE(std::string::npos, ProtocolText().find(std::string("error<extroversion>: ") + c.logged, before))
        << ProtocolText().substr(before);
  }
}

TEST_F(SupportReportTest, AZipThatFailsLeavesTheMailWithoutAttachment) {
  SupportMailer& mailer = SupportMailer::Instance();
  mailer.SetHooks(SupportLogInfo, SupportLogError);
  ASSERT_TRUE(mailer.Begin());
  const int32_t count = mailer.AttachmentCount();
  EXPECT_FALSE(mailer.AttachZipped(tree_.Path("gone.txt").c_str()));
  // A failed zip uses up no number, so the next attachment still gets it.
  EXPECT_EQ(count, mailer.AttachmentCount());
  // The failed attachment does not spoil the open message: it goes out, with no file in it.
  ASSERT_TRUE(mailer.Send());
  EXPECT_EQ(std::string::npos, mapi_.Log().find("file:")) << mapi_.Log();
}

}  // namespace
}  // namespace setup_ns
