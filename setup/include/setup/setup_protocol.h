// Where the setup's protocol goes, how each run is framed in it, what
// happens to it at the end of a run, and the dump of the named variables.
//
// The protocol is the base library's protocol writer (UTF-8 with a mark,
// appended). Each run begins with a form feed and a start frame and ends
// with an exit frame, both carrying the run number (the tick count in
// milliseconds / 10, in hex), so that the lines of one run can be found in a
// file that many runs appended to.
#ifndef SETUP_SETUP_PROTOCOL_H_
#define SETUP_SETUP_PROTOCOL_H_

#include <string>

namespace setup_ns {

// The protocol's file name.
constexpr char kProtocolFileName[] = "mirelanta-protocol.txt";

// Chooses the file (the temporary folder's when a file of that name is
// already there, else the current folder's), switches the writer on and
// writes the start frame: the run number, a time stamp, the version text,
// the current folder, the command line and the machine report.
void OpenProtocol(const char* file_name, const char* version_text);
// Writes the exit frame and switches the writer off; then appends the file
// to the copy target, when one is set, and deletes the file when it was
// written elsewhere.
void CloseProtocol();
// At the end of a run that knows an install folder (variable 19, or the
// installed product's folder read from its key, NoteInstallFolderKnown):
// the target becomes "<user app data>\Korval\<product folder>\" plus the
// protocol's name (the folder is made), and a protocol written elsewhere is
// deleted once appended there. Always true.
bool SetProtocolCopyTarget();
// For a run that read the installed product's folder from its key but does
// not take it as its install folder (the installed uninstaller, which only
// starts its copy; an uninstall that refuses the folder): wherever it was
// started (a control panel's process starts it in the system folder), it
// ends as a run that knows its install folder.
void NoteInstallFolderKnown();
// The file every run's protocol collects in, "<user app data>\Korval\
// <product folder>\" plus the protocol's name, in the system code page. No
// uninstall removes it: it is the record support asks for.
std::string CollectedProtocolPath();
// For a run that an exception ended: appends the protocol to the user's
// product folder and deletes it.
void AbortProtocol();
// The named variables with their texts, and expansions where they differ.
void DumpVariables();

// The run number of the current run.
unsigned long long ProtocolRunNumber();

}  // namespace setup_ns

#endif  // SETUP_SETUP_PROTOCOL_H_
