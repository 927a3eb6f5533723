// The English texts of the setup: the wizard texts (ids 2-146, 149 and 150), the job
// texts (ids 165-212) and the codec texts (ids 158-164). The wizard and job
// texts are stored in Windows-1252 and kept byte for byte as the setup has
// always shown them, spelling included; the codec texts are in the system's
// code page.
#include "setup/texts.h"

#include <iterator>

namespace setup_ns {
namespace {

// Each row pairs an id with its text, and the id is written out because the numbers have gaps: 3
// is followed by 7, and 146 by 149. Row 8 is one long string, made of adjacent literals that the
// compiler joins. Each piece that breaks off inside a sentence therefore ends in a space, as
// without it "copying or " and "using" would run together. A comma typed between two pieces would
// split the text into separate values. The licence text writes the product's name out instead of
// using a variable, so it does not change with the variables.
const SetupText kWizardRows[] = {
    {2, "Install %k63 - a Korval product "},
    {3, "Welcome to the installation"},
    {7, "A Korval product.\n\nThis will install \"%k63\" on your computer.\nClick NEXT to start the installation. If you do not want to\ninstall \"%k63\" at this time, click CANCEL."},
    {8, "MIRELANTA END USER LICENCE AGREEMENT\n\n"
     "Please read this agreement carefully before you install the software. By installing, copying or "
     "using the software you agree to be bound by its terms. If you do not agree, do not install the "
     "software and click CANCEL.\n\n"
     "1. Grant of licence. Korval grants you a non-exclusive, non-transferable right to install and use "
     "one copy of the software on one computer for your own purposes.\n\n"
     "2. Ownership. The software, its documentation and every copy of them remain the property of Korval "
     "and its licensors and are protected by copyright law and international treaties.\n\n"
     "3. Restrictions. You may not rent, lend, sell or sub-license the software, and you may not reverse "
     "engineer, decompile or disassemble it except where the law expressly allows it.\n\n"
     "4. Plug-ins. The setup can place plug-ins into video editors it finds on this computer. Those "
     "editors are products of other companies and are subject to their own licence terms.\n\n"
     "5. No warranty. The software is provided as it is. Korval gives no warranty that it is free of "
     "errors or that it will meet your requirements.\n\n"
     "6. Limitation of liability. Korval is not liable for any loss of data, profit or business, or for "
     "any indirect damage that arises from the use of the software, as far as the law allows.\n\n"
     "7. Termination. This licence ends when you break any of its terms. You must then remove every copy "
     "of the software from your computers.\n\n"
     "8. Applicable law. This agreement is governed by the law of the country in which Korval has its "
     "seat.\n\n"
     "Click the button below to accept the terms of this agreement."},
    {15, "Remove %k63"},
    {16, "A Korval product.\n\nThis routine will remove %k63 from your computer.\nClick NEXT to start the uninstall routine.\nIf you do not want to remove %k63\nat this time, click CANCEL."},
    {17, "Uninstall %k63 - a Korval product "},
    {20, "Installation of %k63 completed."},
    {21, "%k63 installation completed.\n\nWe hope you have great-success with %k63!\n\nYour Korval team!"},
    {22, "Uninstalling of %k63 completed."},
    {23, "%k5 has been removed from your system.\n\n\nYou can reinstall %k63 or any other\nKorval products at any time."},
    {25, "%k63 %k4 Start"},
    {27, "Install an update for %k63 - a Korval product "},
    {28, "%k63 Install update"},
    {29, "A Korval product.\n\nThis routine will add or update parts of %k63\non your computer.\nClick NEXT to start the update.\nYou can click CANCEL if you do not want to make any changes to\n%k63 at this time."},
    {30, "Update installation of %k63 completed"},
    {31, "%k63 has now been installed and updated.\n\nWe hope you have great-success with %k63!\n\nYour Korval team!"},
    {35, "Are you ready to install?"},
    {36, "Installation Configuration:"},
    {37, "Install"},
    {38, "Are you ready to uninstall?"},
    {39, "The next stages are being processed:"},
    {40, "Start the uninstall routine"},
    {41, "Are you ready to install?"},
    {42, "The next stages are being processed:"},
    {43, "Start update routine"},
    {45, "%k63 - Open homepage\n\n%k44"},
    {56, "\n\nDear Sir/Madam,\n...\n\n\n\n<< Please enter: telephone number and address of writer >>"},
    {67, "%k63 installation completed.\nTo familiarise yourself with the program, we recommend working\nthrough the tutorial. \nTo find specific definitions\nplease use the integrated help function within the program.\n\nWe hope you have great-success with Dostrava!\n\nYour Korval team!"},
    {72, "In case of problems, please send us an E-mail..."},
    {93, "%k63 %k4 - Manual"},
    {101, "%s\n%s\n to \n%s\n\n%d files completed"},
    {102, "%s\n%s\n to \n%s\n\n%d files from %d completed"},
    {103, "Calculate total size ..."},
    {104, "Copy ..."},
    {105, "Processing\n\n %#s \n\nthe following error has occurred:\n\n+++ %s (%d) +++\n%s"},
    {106, "\n\nIgnore and continue?"},
    {107, "Unable to create directory\n\n %#s \n\n+++ %s (%d) +++\n%s"},
    {108, "Routine finished with %d errors.\nSome errors or problems may occur during the next\nstages as a result of the current situation."},
    {109, "Access to the file has been denied.\nBefore starting, make sure you\nare able/authorised to install programs."},
    {110, "This file is write-protected. Disable the write\nprotection only if you are fully aware\nof the possible consequences."},
    {111, "File already in use.\nPlease close all open programs affected by\nthis installation before continuing."},
    {112, "OK"},
    {113, "Cancel"},
    {114, "Delete directory\n%s"},
    {115, "Delete file\n%s"},
    {116, "Delete RegDir\n%s"},
    {117, "Delete RegKey\n%s"},
    {118, "Abort installation?"},
    {119, "%k63 - Installation ..."},
    {120, "Choose target directory"},
    {121, "Intended purpose"},
    {122, "Write program with related data\nto hard disk: approx. %k10\n\nA subdirectory %k1 will be\ncreated automatically.\n\n\nSelect target directory or\nclick NEXT to continue."},
    {123, "Browse"},
    {124, "Available memory: %LD bytes"},
    {125, "Selected destination: %#s"},
    {126, "Please choose a larger hard drive"},
    {127, "Drive not recognised"},
    {128, "Target drive could not be found or is not\nan internal hard drive."},
    {129, "Please choose a hard drive"},
    {130, "Destination must be a directory!"},
    {131, "Drive letter is missing"},
    {132, "Illegal operation."},
    {133, "If necessary, please contact Support\n"},
    {134, "Next >>"},
    {135, "<< Back"},
    {136, "Product"},
    {137, "Copyright"},
    {138, "License Agreement"},
    {139, "I accept the terms of this License Agreement"},
    {140, "%0.1f minutes remaining"},
    {141, "%.0f seconds remaining"},
    {142, "   (total: %0.1f minutes)"},
    {143, "For a fast response to your problems you can send an e-mail\nto the manufacturer now. By attaching files (protocol etc.) to your\ne-mail, investigation time can be reduced and a solution can be\nfound quickly.\n\nPress 'OK' if you would like to send an e-mail now."},
    {144, "Error while generating e-mail.\n\nNo E-mail account could be found."},
    {145, "Launch %k63"},
    {146, "Latest version from the Internet ..."},
    // Shown once per run before write-protected files are made writable.
    {149, "Some files to be replaced are write-protected.\nThe setup removes the write protection of these files\nand replaces them."},
    // The destination page: a folder too deep for the product's files.
    {150, "The path is too long for the program\'s files.\nPlease choose a shorter path."},
};

// The ids run from 165 to 214 without a gap, and then 220 follows. Texts 183 to 187 stop after a
// line break and a tab, where 179 to 181 put a variable, so their tail is part of the text and
// must survive an edit. The digits after %k belong to the variable: the wizard texts use both %k1
// and %k10, so a digit typed straight after %k1 would name another one. Brackets, a hyphen or a
// full stop can follow directly, as in "[%k4]" and "%k1-Installation".
const SetupText kJobRows[] = {
    {165, "Quit"},
    {166, "Error. No installation found."},
    {167, "The software can only be updated after\na full installation.\n\nPlease install %k1 [%k4] first.\nYou can download it free of charge from\n%k71"},
    {168, "Choose plug-ins"},
    {169, "Some editing software allows other programs such as Mirelanta to be\ndirectly integrated for easier editing. The following editing solutions with\nplug-in capability have been automatically detected in your system. A Mirelanta\nplug-in can be installed by enabling the check box."},
    {170, "%k1 Copy program to"},
    {171, "%k1 Copy software location to"},
    {172, "Copy clipart to"},
    {173, "Prepare configuration"},
    {174, "Copy resources to"},
    {175, "Copy examples, workshops ... to"},
    {176, "%k1 Prepare to uninstall"},
    {177, "Create registry entries for the application"},
    {178, "Register in 'SETTINGS / SOFTWARE'"},
    {179, "Add to start menu:\n\t%k25"},
    {180, "Create desktop icon:\n\t%k46"},
    {181, "Delete %k1\n\t%k19"},
    {182, "Registry entry for finding %k1 does not exist. Some data may still remain on your system. However, this will not adversely affect your system."},
    {183, "Delete components such as plug-ins\n\t"},
    {184, "Delete directory components in USER\n\t"},
    {185, "Delete key components in USER\n\t"},
    {186, "Delete directory components in MACHINE\n\t"},
    {187, "Delete key components in MACHINE\n\t"},
    {188, "Delete application registry entries"},
    {189, "Remove from 'SETTINGS / SOFTWARE'"},
    {190, "Plug-in for Premiere %s"},
    {191, "Copy Premiere plug-in %k1 to"},
    {192, "Create directory in Premiere"},
    {193, "Prepare registry for the Premiere plug-in"},
    {194, "Plug-in for MediaStudio %s"},
    {195, "Copy MediaStudio plug-in %k1 to"},
    {196, "Plug-in for VideoStudio %s"},
    {197, "Copy VideoStudio plug-in %k1 to"},
    {198, "Plug-in for %s"},
    {199, "Canopus plug-in %k1 Copy to"},
    {200, "Create directory in Rex"},
    {201, "Prepare registry for the Rex plug-in"},
    {202, "complete, quit"},
    {203, "The expansion %k63 needs a\ncomplete %k1-Installation.\n\nPlease install %k1 [%k4] first.\nYou can download it free of charge from\n%k71"},
    {204, "Remove Registry components"},
    {205, "log on as DirectX Media component.\n(Sony Vegas)"},
    {206, "register components"},
    {207, "Plugin for Pinnacle Edition %s"},
    {208, "Pinnacle-Edition plug-in %k1 Copy to"},
    {209, "Plugin for Pinnacle Studio %s"},
    {210, "Pinnacle-Studio plug-in %k1 Copy to"},
    {211, "Plug-in for Edius %s"},
    {212, "Copy Edius plug-in %k1 to"},
    {213, "%k5 could not be removed completely: some of its files are in use.\nThey will be removed when Windows restarts.\n%k63 stays in the list of installed programs until then."},
    {214, "%k5 could not be removed completely.\nThe setup protocol names the files that stay."},
    {220, "Another setup of %k63 is running on this computer.\nPlease let it finish, then start this setup again.\nThis setup has changed nothing."},
};

// A recommendation of an outside codec package; no page of this setup shows
// it, args files may still use the variables.
const SetupText kCodecRows[] = {
    {158, "Recommended video codecs"},
    {159, "Install codecs"},
    {160, "Not now"},
    {161, "Some video files can only be read with an additional codec package."},
    {162, "The codec package is not part of this product; it is installed on its own."},
    {163, "You can install it now, or later from its publisher's web site."},
    {164, "The codec package is offered by its publisher under its own licence terms, which you accept by "
          "installing it."},
};

}  // namespace

// The wizard rows get a table of their own, apart from the job and codec rows. A table carries one
// code page for all its rows, and the codec rows need a different one from these. The static is
// set up on the first call, and later calls return the same object. Since C++11 the language also
// makes that first set-up happen just once when several threads arrive together.
const TextTable& EnglishWizardTexts() {
  // std::size takes the number of rows from the array's type at compile time, so a new row is
  // counted without a second edit: the 79 rows here give 79. It would not compile on a bare
  // pointer, so the count cannot silently become the size of a pointer. The code page says how the
  // bytes of the texts are to be read and converts nothing by itself, so it has to match the way
  // the rows are written.
  static const TextTable table{kWizardRows, std::size(kWizardRows), kCodePage1252};
  // The table has static storage, so the reference stays valid after the return and there is
  // nothing for the caller to free. It is const because every caller shares this one object.
  return table;
}

// Works like the getter for the wizard rows, with its own static, so asking for the job texts does
// not set up the other two tables. An id from 165 up has its English row here and not among the
// wizard rows. A text that moves between the arrays therefore also moves to the table of another
// getter.
const TextTable& EnglishJobTexts() {
  // Rows, count and code page have to describe the same array. The count comes from kJobRows as
  // well, because the arrays differ in length: 51 rows here against 79 wizard rows. Taking the
  // wizard count with these rows would let a reader run 28 rows past the end, and the compiler
  // would have no reason to object.
  static const TextTable table{kJobRows, std::size(kJobRows), kCodePage1252};
  // Each call hands out the same object, so two callers that keep the reference see the same rows.
  return table;
}

// This third getter exists because the codec rows are labelled with another code page than the
// wizard and job rows, so they cannot share a table with them. The French and German files do it
// differently: they keep their codec rows among their wizard rows, under that table's Windows-1252
// label.
const TextTable& EnglishCodecTexts() {
  // kCodePageSystem ties the reading of these bytes to the computer the setup runs on. The seven
  // rows are plain ASCII, which the Windows ANSI code pages have in common, so they come out alike
  // on differently configured systems. A letter beyond ASCII would not: the byte E9 is an accented
  // e in Windows-1252 but a Cyrillic letter in Windows-1251. Keep new rows here within ASCII.
  static const TextTable table{kCodecRows, std::size(kCodecRows), kCodePageSystem};
  // As in the other two getters, the reference is to a static object and outlives the call.
  return table;
}

}  // namespace setup_ns
