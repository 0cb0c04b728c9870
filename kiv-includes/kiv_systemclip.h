/* The system clipboard: text crosses as UTF-8. Callers cache what they read
   and ask the change numbers whether to read again. Main thread. */
#ifndef KIV_SYSTEMCLIP_H
#define KIV_SYSTEMCLIP_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _jsurface;

/* Puts length bytes of UTF-8 text (an empty text for null). 0. */
KIV_API t_kiv_err systemclip_puttext(const char *text, long length);
/* The same, for the console's and the support information's copies. */
KIV_API t_kiv_err systemclip_puttext_open(const char *text, long length);
/* The clipboard's text: its UTF-8 length without the terminating zero in
   *length when asked; copied with its zero into the handle (resized to
   length + 1) when one is given. 0. */
KIV_API t_kiv_err systemclip_gettext(long *length, t_handle handle);
/* 0 when the clipboard offers an image (made into a surface in *surface
   when asked), else -1. */
KIV_API t_kiv_err systemclip_getimage(struct _jsurface **surface);
/* Changes whenever the clipboard's content does. */
KIV_API t_atom_long systemclip_changenumber(void);
/* 0. */
KIV_API t_atom_long systemclip_privatechangenumber(void);
/* A nesting count around clipboard reads of pastes into a patcher. */
KIV_API void systemclip_beginpatchercontext(void);
KIV_API void systemclip_endpatchercontext(void);
/* The clipboard is never emptied: -1. */
KIV_API t_kiv_err systemclip_clear(void);

KIV_EXTERN_C_END

#endif
