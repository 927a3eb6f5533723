/* Our declarations of the language-text library
 * (Mirelanta40PhraselLanguageexp.dll): numbered texts of named contexts in
 * the user's language, delivered in a chosen character code. Sizes are
 * counted without the terminating zero. */
#ifndef PHRASEL_PHRASEL_H_
#define PHRASEL_PHRASEL_H_

#ifdef __cplusplus
#define PHRASEL_API extern "C"
#else
#define PHRASEL_API extern
#endif

typedef struct Phrasel_ContextRec* Phrasel_Context;

/* Character codes of the delivered texts. */
#define PHRASEL_CODE_SYSTEM 0 /* the system code page */
#define PHRASEL_CODE_UTF8 2

/* The context of the name ("rz-spfgui/Language"); null when the language
 * has none. A context lives as long as the library. */
PHRASEL_API Phrasel_Context Phrasel_AllocContext_si(const char* name, int unused);
/* 1 with the length of text `number` in *length (in the context's
 * character code), 0 when there is no such text. */
PHRASEL_API int Phrasel_TextSize_cii(Phrasel_Context context, int number, int* length);
/* Copies text `number` into the buffer, cut to size - 1 bytes and
 * terminated; without the text, `fallback` (or the empty text). Answers 1
 * when the text was there. */
PHRASEL_API int Phrasel_Text_cisis(Phrasel_Context context, int number, char* buffer, int size,
                                   const char* fallback);
/* Chooses the character code of the context's texts; answers the one
 * before. */
PHRASEL_API int Phrasel_SetCharCode_ci(Phrasel_Context context, int code);

#endif /* PHRASEL_PHRASEL_H_ */
