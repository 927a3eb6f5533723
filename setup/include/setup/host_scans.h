// The scan of each host editor: where it looks, how it reads the editor's
// version and folder, and which records it makes (hosts.h). `ScanHosts`
// calls them in its fixed order for every flagged host.
#ifndef SETUP_HOST_SCANS_H_
#define SETUP_HOST_SCANS_H_

#include <cstdint>
#include <string>

namespace setup_ns {

void ScanPremiere();
void ScanAfterEffects();
void ScanCorel();
void ScanEdius();
void ScanOfx();
void ScanPinnacleEdition();
void ScanStudioRtfxV2();
void ScanMediaComposer();
void ScanMovieMaker();
void ScanMagix();
void ScanCyberLink();

// The value "SetupVersion" beside the matched value of the entry path, read
// from the current scan's root: at most 7 characters. False and an empty
// text when it cannot be read.
bool ReadSetupVersion(const char* entry_path, std::string* text);

// The first of path + "PlugIns\RTFx", its parent + "PlugIns\RTFx", ... that
// exists, at most 20 tries; empty when none does.
std::string FindRtfxFolder(const char* path);

// The version rules, apart for their tables of cases.
// "10.0" -> "CS5", "12" -> "CC", ...; other texts unchanged.
std::string AfterEffectsVersionName(const char* version);
// The Corel product name of a version key; false for a version not served.
bool CorelProductName(const char* version, std::string* name);
// The Edius version text shortened for the title: "7.00" -> "7", "6.50" ->
// "6.5"; version 10 is "X".
std::string EdiusShownVersion(const char* text, int32_t version);
// The Studio version text of an entry path ("...\Studio 16\Main path" -> "16").
std::string StudioVersionText(const char* entry_path);
// The Edition / Liquid version text of an RTFx folder
// ("...\Liquid.6\PlugIns\RTFx" -> "6").
std::string LiquidVersionText(const char* rtfx_folder);
// The number at the first digit of the text; -1 when it holds none.
int32_t NumberAtFirstDigit(const char* text);

}  // namespace setup_ns

#endif  // SETUP_HOST_SCANS_H_
