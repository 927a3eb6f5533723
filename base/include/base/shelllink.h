// Windows shortcuts (".lnk" files) to files and to web addresses, made through
// the shell's link object.
#ifndef BASE_SHELLLINK_H
#define BASE_SHELLLINK_H

#include <windows.h>

// Creates `link_name` + ".lnk" pointing to the target. A target that begins
// with "http://" or "https://" (any case) is a web address and gets the icon
// of ".html" files; any other target is a file: without a ":" it is taken
// from the current folder, and its folder becomes the working folder. True
// when the link was saved; otherwise false with the error set.
bool IDL_CreateShellLink(const char* target, const char* link_name);

// Creates the link file `link_path` to `target` through the wide link
// interface (texts in the system code page). Description, arguments,
// working folder and icon are set only when given and not empty. A folder
// or file name of the target outside ASCII is given in its short form: the
// link keeps the target in narrow texts too, which a reader of another code
// page would read as other letters. Returns the
// HRESULT of the save (or of the step that failed) and always leaves the last
// Win32 error in the DOS-style error.
HRESULT ShellLinkCreate(const char* target, const char* link_path,
                        const char* description, const char* arguments,
                        const char* working_folder, const char* icon_file,
                        int icon_index);

#endif  // BASE_SHELLLINK_H
