/* Test controls of the stand-in language-text library, exported beside its
 * interface.
 *
 * The texts are UTF-8 files, one per context, under
 * <folder>\<language>\<context name>.txt (the "/" of a name is a folder):
 * text number N is line N + 1 of the file (a line end "\n" or "\r\n"; "\n"
 * written as the two characters "\n" inside a line). The folder is the
 * stand-in's own "languages" folder beside the DLL unless set; the language
 * is "english" unless set (or named by the environment variable
 * PHRASEL_LANGUAGE when the library loads). */
#ifndef PHRASEL_PHRASEL_CONTROLS_H_
#define PHRASEL_PHRASEL_CONTROLS_H_

#include "phrasel/phrasel.h"

/* Null restores the default. Contexts already handed out keep their texts
 * until PhraselTest_Reload. */
PHRASEL_API void PhraselTest_SetFolder(const char* folder);
PHRASEL_API void PhraselTest_SetLanguage(const char* language);
/* Reads every handed-out context's file again. */
PHRASEL_API void PhraselTest_Reload(void);
/* The context of the name is refused from now on (1) or given again (0). */
PHRASEL_API void PhraselTest_HideContext(const char* name, int hidden);
/* Text `number` of the context is missing (1) or there again (0); -1 as
 * number clears every hidden text. */
PHRASEL_API void PhraselTest_HideText(const char* name, int number, int hidden);
/* How many contexts were asked for with this name since the library was
 * loaded (each asking counts, refused or not). */
PHRASEL_API int PhraselTest_ContextRequests(const char* name);

#endif /* PHRASEL_PHRASEL_CONTROLS_H_ */
