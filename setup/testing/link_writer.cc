// Makes the setup's shortcuts below a folder for a reader that runs outside
// Wine (lnkinfo): the launcher in the start menu and on the desktop, and an
// extra shortcut to a web address, each through its job as an installation
// runs it. Usage: setup_link_writer <root>. Prints each recorded link.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/env.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/application.h"
#include "setup/jobs.h"
#include "setup/product_key.h"
#include "setup/shortcuts.h"
#include "setup/variables.h"

namespace {

void WriteFile(const std::string& path) {
  IDL_MakeDirPath(path.substr(0, path.find_last_of('\\')).c_str());
  if (FILE* file = fopen(path.c_str(), "wb")) {
    fputs("MZ", file);
    fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace setup_ns;
  if (argc != 2) return 2;
  const std::string root = argv[1];
  if (!CreateVariables()) return 1;
  IDL_CoInitializeOnce();
  SetupApplicationHolder app = NewSetupApplication();
  if (!app) return 1;
  ProtocolSetPath(TheProtocol(), (root + "\\protocol.txt").c_str());
  TheProtocol()->file_output = true;
  const std::string product = "link-writer-" + std::to_string(GetCurrentProcessId());
  const struct {
    int32_t id;
    std::string text;
  } variables[] = {
      {kVarProductName, product},
      {kVarPathVersion, "1.0"},
      {kVarSrcAppPath, root + "\\source"},
      {kVarDstEnterAppPath, root + "\\Program Files\\Mirelanta"},
      {kVarSysUsrStartmenuPath, root + "\\menu"},
      {kVarStartmenuEnterPath, "Korval\\Mirelanta"},
      {kVarSysUsrDesktopPath, root + "\\desk"},
      {kVarStartmenuAppName, "Mirelanta 1.0"},
      {kVarDesktopAppName, "Mirelanta"},
      {kVarKickstartExeName, "mirelanta.exe"},
      {kVarShortcutViewName1, "Maker"},
      {kVarShortcutPath1, "http://www.example.com/mirelanta"},
      {kVarShortcutAttr1, "s"},
  };
  for (const auto& variable : variables) SetVariableText(variable.id, variable.text.c_str(), kCodePageSystem);
  SetVariableNumber(kVarDoModify, 1);
  WriteFile(root + "\\source\\mirelanta.exe");
  WriteFile(root + "\\Program Files\\Mirelanta\\mirelanta.exe");

  AddStartmenuAppItemJob(*app);
  AddDesktopAppItemJob(*app);
  AddShortcut1Jobs(*app, "");
  SilentProgress progress;
  for (int32_t i = 0; i < CountJobs(); ++i) GetJob(*app, i)->Run(progress);

  const T_String records = ReadUninstallRecords(*app, kRecordCopy);
  printf("%s\n", records.c_str());
  IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ("SOFTWARE\\Korval\\" + product).c_str(), 1);
  FreeJobList();
  app.Release();
  return 0;
}
