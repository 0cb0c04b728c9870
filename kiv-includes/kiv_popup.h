/* A text shown for a moment in a bubble beside an object's box. */
#pragma once

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* A new pop-up, showing nothing yet. */
KIV_API void *popup_new(void);
/* Shows the text beside the box of obj; any thread. Nothing for a null
   pop-up. A bubble already showing takes the new text. */
KIV_API void popup_show(void *popup, t_object *obj, const char *text);
/* The pop-up and its bubble go. Nothing for null. */
KIV_API void popup_free(void *popup);

KIV_EXTERN_C_END
