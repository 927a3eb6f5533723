#include "setup/setup_protocol.h"

#include <string>

#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

class SetupProtocolTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    SetVariableText(kVarSysUsrAppDataPath, tree_.Path("user").c_str(), kCodePageSystem);
    SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
    SetVariableText(kVarPathVersion, "4.0", kCodePageUtf8);
    SetVariableText(kVarProductFolderName, "%k1-%k4", kCodePageUtf8);
  }
  std::string Collected() const { return tree_.Read("user\\Korval\\Mirelanta-4.0\\protocol.txt"); }
};

// A run that knows its install folder ends with its protocol appended to the
// user's product folder and removed from where it was written.
TEST_F(SetupProtocolTest, CloseAppendsToTheUserProductFolder) {
  tree_.Write("user\\Korval\\Mirelanta-4.0\\protocol.txt", "earlier run\n");
  ProtocolPrint("", "this run\n");
  EXPECT_TRUE(SetProtocolCopyTarget());
  CloseProtocol();
  EXPECT_EQ("earlier run\n", Collected()) << "no target without an install folder";
  EXPECT_TRUE(tree_.Exists("protocol.txt"));
  TheProtocol()->file_output = true;
  SetVariableText(kVarDstEnterAppPath, "C:\\Program Files\\Korval\\Mirelanta-4.0", kCodePageSystem);
  EXPECT_TRUE(SetProtocolCopyTarget());
  CloseProtocol();
  const std::string collected = Collected();
  EXPECT_EQ(0u, collected.find("earlier run\nthis run\n\nStop installer ... "));
  EXPECT_NE(std::string::npos, collected.find("Copy Protocol to \"" +
                               tree_.Path("user\\Korval\\Mirelanta-4.0\\protocol.txt") + "\"\n\nStop installer ... "));
  EXPECT_NE(std::string::npos, collected.find("\n---------- exit ["));
  EXPECT_FALSE(tree_.Exists("protocol.txt"));
}

TEST_F(SetupProtocolTest, AbortAppendsWithoutAnInstallFolder) {
  ProtocolPrint("", "this run\n");
  AbortProtocol();
  EXPECT_EQ("this run\n\nAbort installer ... ", Collected());
  EXPECT_FALSE(tree_.Exists("protocol.txt"));
}

TEST_F(SetupProtocolTest, DumpShowsTextsExpansionsAndNumbers) {
  SetVariableText(kVarViewProductName, "%k1", kCodePageUtf8);
  SetVariableText(kVarSrcAppPath, "current", kCodePageUtf8);
  SetVariableNumber(kVarDstAppSize, 314572800);
  SetVariableNumber(kVarInstallMode, 0);
  DumpVariables();
  EXPECT_EQ(
      "\nList of variables:\n"
      " 1              ProductName {Mirelanta}\n"
      "63          ViewProductName {%k1} -> {Mirelanta}\n"
      " 4              PathVersion {4.0}\n"
      "10               DstAppSize [314.572.800, 0x12c00000]\n"
      "18               SrcAppPath {current}\n"
      "90        SysUsrAppDataPath {" +
          tree_.Path("user") + "}\n\n\n",
      Protocol());
}

}  // namespace
}  // namespace setup_ns
