#include "setup/setup_protocol.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/env.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/string.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr size_t kPathSize = 2048;

struct ProtocolState {
  unsigned long long run_number = 0;
  char copy_target[kPathSize] = "";
  char delete_after_copy[kPathSize] = "";
  // The run read the installed product's folder from its key without
  // taking it as its install folder (variable 19).
  bool install_folder_known = false;
};

ProtocolState g_state;

void CopyPath(char* target, const char* text) {
  strncpy(target, text != nullptr ? text : "", kPathSize - 1);
  target[kPathSize - 1] = '\0';
}

// "%k90\Korval\%k89": the user's folder of this product version, in the
// system code page.
T_String UserProductFolder() { return ExpandAnsi("%k90\\Korval\\%k89"); }

}  // namespace

unsigned long long ProtocolRunNumber() { return g_state.run_number; }

void OpenProtocol(const char* file_name, const char* version_text) {
  g_state.run_number = GetTickCount64() / 10;
  T_Protocol* protocol = TheProtocol();
  char path[kPathSize] = "";
  if (IDL_TempDir(path, sizeof(path)) && IDL_AddPart(path, file_name, sizeof(path)) && IDL_FileExists(path)) {
    ProtocolSetPath(protocol, path);
  } else if (IDL_CurrentDir(path, sizeof(path)) && IDL_AddPart(path, file_name, sizeof(path))) {
    // Fixed to the folder the run starts in: the run changes its current
    // folder later (arguments beside the program, the installed folder's
    // settings), and one run's lines belong in one file.
    ProtocolSetPath(protocol, path);
  } else {
    ProtocolSetPath(protocol, file_name);
  }
  char chosen[kPathSize];
  CopyPath(chosen, protocol->path);
  // Appended, in binary: the file's lines end in a bare line feed.
  ProtocolSetOpenMode(protocol, "ab");
  protocol->encoding = kProtocolUtf8Bom;
  protocol->file_output = true;
  // The file is the record; a copy for the debugger cost the run several
  // system calls for every line.
  protocol->debugger_output = false;

  ProtocolPrint("", "\f\n++++++++++++++++ Start installer 64bit [%Lx] ++++++++++++++++\n", g_state.run_number);
  ProtocolTimeStamp();
  ProtocolPrint("", "\n%s\n", version_text);
  char folder[kPathSize] = "";
  IDL_CurrentDir(folder, sizeof(folder));
  ProtocolPrint("", "CurDir: %#s\n", folder);
  // A folder that takes no file (a read-only medium) sent the protocol to
  // the temporary folder: a reader who looks beside the setup learns here,
  // and from the support mail's attachment, where it went.
  if (protocol->opened && IDL_StrCmpNoCase(chosen, protocol->path) != 0)
    ProtocolPrintWarn("", "Cannot write the protocol %#s: kept in %#s\n", chosen, protocol->path);
  char command_line[kPathSize] = "";
  IDL_CommandLine(command_line, sizeof(command_line));
  ProtocolPrint("", "CLI: %s\n", command_line);
  ProtocolSystemReport();
  ProtocolPrint("", "\n");
  g_state.copy_target[0] = '\0';
  g_state.delete_after_copy[0] = '\0';
  g_state.install_folder_known = false;
}

bool SetProtocolCopyTarget() {
  const char* install_folder = VariableText(kVarDstEnterAppPath);
  if ((install_folder == nullptr || *install_folder == '\0') && !g_state.install_folder_known) return true;
  const T_String folder = UserProductFolder();
  IDL_MakeDirPath(folder.c_str());
  char target[kPathSize];
  CopyPath(target, folder.c_str());
  IDL_AddPart(target, IDL_FilePart(TheProtocol()->path), sizeof(target));
  CopyPath(g_state.copy_target, target);
  ProtocolPrint("", "Copy Protocol to %#s\n", g_state.copy_target);
  if (IDL_StrCmpNoCase(TheProtocol()->path, g_state.copy_target) != 0)
    CopyPath(g_state.delete_after_copy, TheProtocol()->path);
  return true;
}

void NoteInstallFolderKnown() { g_state.install_folder_known = true; }

std::string CollectedProtocolPath() {
  const T_String folder = UserProductFolder();
  if (*folder.c_str() == '\0') return {};
  return std::string(folder.c_str()) + "\\" + kProtocolFileName;
}

void CloseProtocol() {
  T_Protocol* protocol = TheProtocol();
  ProtocolPrint("", "\nStop installer ... ");
  ProtocolTimeStamp();
  ProtocolPrint("", "\n---------- exit [%Lx] ----------\n\n\n\n", g_state.run_number);
  protocol->file_output = false;
  if (g_state.copy_target[0] == '\0') return;
  if (ProtocolCopyTo(protocol, g_state.copy_target, true) && g_state.delete_after_copy[0] != '\0')
    DeleteFileA(g_state.delete_after_copy);
}

void AbortProtocol() {
  T_Protocol* protocol = TheProtocol();
  ProtocolPrint("", "\nAbort installer ... ");
  const T_String folder = UserProductFolder();
  if (*folder.c_str() == '\0') return;
  IDL_MakeDirPath(folder.c_str());
  char target[kPathSize];
  CopyPath(target, folder.c_str());
  IDL_AddPart(target, IDL_FilePart(protocol->path), sizeof(target));
  char own[kPathSize];
  CopyPath(own, protocol->path);
  if (ProtocolCopyTo(protocol, target, true) && IDL_StrCmpNoCase(own, target) != 0) DeleteFileA(own);
}

void DumpVariables() {
  ProtocolPrint("", "\nList of variables:\n");
  int32_t count = 0;
  const NamedVariable* rows = NamedVariables(&count);
  for (int32_t i = 0; i < count; ++i) {
    const NamedVariable& row = rows[i];
    const char* stored = VariableText(row.id);
    if (stored != nullptr) {
      const T_String expanded = GetVariable(row.id);
      if (strcmp(stored, expanded.c_str()) == 0) {
        ProtocolPrint("", "%2d %24.24s {%.1000s}\n", row.id, row.name, stored);
      } else {
        ProtocolPrint("", "%2d %24.24s {%.1000s} -> {%.1000s}\n", row.id, row.name, stored, expanded.c_str());
      }
    } else if (VariableNumber(row.id) != 0) {
      ProtocolPrint("", "%2d %24.24s [%D, %#x]\n", row.id, row.name, VariableNumber(row.id), VariableNumber(row.id));
    }
  }
  ProtocolPrint("", "\n\n");
}

}  // namespace setup_ns
