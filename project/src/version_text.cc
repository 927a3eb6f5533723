// The version text, exported as the data symbol gb_VersionString. Kept
// apart from every header of the data tree, which imports a symbol of the
// same name.
extern "C" const char* gb_VersionString =
    "$VER: project 1.3.289  (c) Korval, all rights reserved (26.11.2020)";
