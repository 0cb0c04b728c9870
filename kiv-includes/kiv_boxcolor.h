/* The legacy box colour palette: 16 colours that older patchers and
   external objects name by index, entries 1 to 15 redefinable and saved in
   the text preference file "kivboxcolors.txt"; and the fixed 48-colour
   palette of the older colour-index interface. Components are 16 bits. */
#ifndef KIV_BOXCOLOR_H
#define KIV_BOXCOLOR_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

typedef struct _rgbcolor {
    unsigned short red;
    unsigned short green;
    unsigned short blue;
} t_rgbcolor;

/* Start-up: reads "kivboxcolors.txt" from the preferences folder. */
KIV_API void boxcolor_init(void);
/* Sets entry 1 to 15 (others are ignored); save nonzero writes the file. */
KIV_API void boxcolor_setcolor(long index, const t_rgbcolor *c, long save);
/* Writes the file into the preferences folder (made when missing). */
KIV_API void boxcolor_saveprefs(void);
/* Entry index (0 to 15) of the palette. */
KIV_API void box_getcolor(t_object *x, long index, t_rgbcolor *c);
/* The first entry equal to the colour, or -1. */
KIV_API long boxcolor_rgb2index(const t_rgbcolor *c);
/* Entry index (0 to 47) of the fixed palette. */
KIV_API void palette_getcolor(t_object *x, long index, t_rgbcolor *c);
/* Gives the global receiver's class the "boxcolor" message. */
KIV_API void boxcolor_receivermethods(t_kivclass *c);

KIV_EXTERN_C_END

#endif
