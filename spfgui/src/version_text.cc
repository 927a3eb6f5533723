// The version text, exported as the data symbol gb_VersionString. Kept
// apart from the data tree's header, which imports a symbol of that name.
extern "C" const char* gb_VersionString = "$VER: rz-spfgui 1.1.289  (c) Korval, all rights reserved (26.11.2020)";
