/*
 * Keeps one process-wide maker pointer, null until set; each new set replaces it.
 */
#include "patcher/frame/TextfieldCompletion.h"

namespace
{
TextfieldCompletionMaker s_completionmaker = nullptr;
}

void textfieldcompletion_setmaker(TextfieldCompletionMaker maker)
{
    s_completionmaker = maker;
}

TextfieldCompletionMaker textfieldcompletion_getmaker()
{
    return s_completionmaker;
}
