/* Fonts and text of the drawing layer: reference-counted font objects, the
   font of a drawing context, metrics and measurement, shortening text with
   an ellipsis, the installed font list, text drawn at the current point, and
   text layouts measured glyph by glyph.

   Families are the installed ones (the folders that the fontconfig
   configuration lists). A family that is not installed is replaced, when a
   font is made, by the installed family that fontconfig names for it (its
   metric-compatible or generic substitute), else by the toolkit's default
   sans-serif family; a font's family is always the one it draws with. Sizes
   are points; a size that is not a number, or not above
   JFONT_SIZE_MIN, is JFONT_SIZE_MIN, and one above JFONT_SIZE_MAX is
   JFONT_SIZE_MAX. Text is UTF-8; bytes that are not UTF-8 count as U+FFFD.
   Fonts and layouts are used on one thread at a time. */
#ifndef KIV_JFONT_H
#define KIV_JFONT_H

#include "kiv_jgraphics.h"

KIV_EXTERN_C_BEGIN

#define JFONT_SIZE_MIN 0.5
#define JFONT_SIZE_MAX 2048.0

typedef enum _jgraphics_font_slant {
    JGRAPHICS_FONT_SLANT_NORMAL = 0,
    JGRAPHICS_FONT_SLANT_ITALIC = 1
} t_jgraphics_font_slant;

typedef enum _jgraphics_font_weight {
    JGRAPHICS_FONT_WEIGHT_NORMAL = 0,
    JGRAPHICS_FONT_WEIGHT_BOLD = 1
} t_jgraphics_font_weight;

/* The advances are always 0. */
typedef struct _jgraphics_font_extents {
    double ascent;
    double descent;
    double height;
    double max_x_advance;
    double max_y_advance;
} t_jgraphics_font_extents;

/* Justification of text layouts; combinations add up. */
typedef enum _jgraphics_text_justification {
    JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
    JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
    JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
    JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
    JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
    JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
    JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64,
    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED = 4 + 32
} t_jgraphics_text_justification;

/* Layout flags: one line cut at the width; with it, the cut line ends in an
   ellipsis. */
typedef enum _jgraphics_textlayout_flags {
    JGRAPHICS_TEXTLAYOUT_NOWRAP = 1,
    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 2
} t_jgraphics_textlayout_flags;

typedef struct _jtextlayout t_jtextlayout;

/* ---------------------------------------------------------------- font objects */
/* Italic when slant is not 0, bold when weight is not 0. A null family is
   the default sans-serif family. */
KIV_API t_jfont *jfont_create(const char *family, long slant, long weight, double size);
/* The family of a legacy font number (fontinfo_getname), regular. */
KIV_API t_jfont *jfont_create_from_kivfont(short number, short size);
KIV_API t_jfont *jfont_reference(t_jfont *font);
/* Null ignored; frees the font when its last reference goes. */
KIV_API void jfont_destroy(t_jfont *font);
/* 1 when both are non-null and draw alike. */
KIV_API long jfont_isequalto(t_jfont *a, t_jfont *b);
/* The point size is kept. */
KIV_API void jfont_set_family(t_jfont *font, t_symbol *family);
/* The empty symbol for a null font. */
KIV_API t_symbol *jfont_get_family(t_jfont *font);
/* Italic exactly when slant is 1. */
KIV_API void jfont_set_slant(t_jfont *font, long slant);
KIV_API long jfont_get_slant(t_jfont *font);
/* Bold exactly when weight is 1. */
KIV_API void jfont_set_weight(t_jfont *font, long weight);
KIV_API long jfont_get_weight(t_jfont *font);
/* Null ignored; a size that is not a number is refused. */
KIV_API void jfont_set_font_size(t_jfont *font, double size);
KIV_API double jfont_get_font_size(t_jfont *font);
/* Underlined when the low byte of the flag is not 0. */
KIV_API void jfont_set_underline(t_jfont *font, long underline);
KIV_API long jfont_get_underline(t_jfont *font);
/* The font's height over its size in points; 1 for a null font. */
KIV_API double jfont_get_heighttocharheightratio(t_jfont *font);
KIV_API void jfont_extents(t_jfont *font, t_jgraphics_font_extents *extents);
/* The font's height, and the width of "M". Nothing for a null font. */
KIV_API void jfont_get_em_dimensions(t_jfont *font, double *width, double *height);
/* Each result is written when its pointer is given; the width only with a
   text. */
KIV_API void jfont_text_measure(t_jfont *font, const char *utf8, double *width, double *height);
/* The text wrapped at `wrapwidth`: its width and height (trailing
   whitespace counted when `includewhitespace` is not 0) and its lines. */
KIV_API void jfont_text_measuretext_wrapped(t_jfont *font, const char *utf8, double wrapwidth,
                                            long includewhitespace, double *width, double *height,
                                            long *numlines);
/* Shortens the zero-terminated text in `buffer` (`size` bytes) to fit
   `width`, ending in an ellipsis, when it is not narrower than the width; a
   text that cannot fit even as the ellipsis alone stays as it is. Only
   whole characters are removed, and the result always fits the buffer. */
KIV_API void jfont_ellipsifytext(t_jfont *font, char *buffer, long size, double width);
/* The toolkit's default sans-serif family, truncated to `size` bytes
   (whole characters), always terminated. */
KIV_API void jfont_copy_juce_default_fontname(char *buffer, long size);
/* With a buffer: the remembered platform font name. With a null buffer:
   remembers the default sans-serif family (the view layer does this once
   at start-up). */
KIV_API void jfont_copy_juce_platform_fontname(char *buffer, long size);

/* ---------------------------------------------------------------- fonts of a drawing context */
KIV_API void jgraphics_select_font_face(t_jgraphics *g, const char *family, long slant, long weight);
KIV_API void jgraphics_select_jfont(t_jgraphics *g, t_jfont *font);
KIV_API void jgraphics_set_font_size(t_jgraphics *g, double size);
KIV_API void jgraphics_set_underline(t_jgraphics *g, long underline);
KIV_API void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents);
KIV_API void jgraphics_text_measure(t_jgraphics *g, const char *utf8, double *width, double *height);
KIV_API void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *utf8, double wrapwidth,
                                                long includewhitespace, double *width, double *height,
                                                long *numlines);
/* 1.0: sizes in points are stored in the toolkit unchanged. */
KIV_API double jgraphics_getfontscale(void);

/* ---------------------------------------------------------------- font lists and names */
/* Every installed family with each of its styles: the family alone for the
   style "Regular", else family, space, style. 0 with a new array of
   symbols (freed by the caller with sysmem_freeptr); -1 when a pointer is
   null or the array cannot be made. */
KIV_API t_kiv_err jfont_getfontlist(long *count, t_symbol ***list);
/* Splits a stored name such as "DejaVu Sans Bold" into the installed
   family and its style ("Regular" when the name is the family alone). A
   name that starts with no installed family gives the family it is
   replaced by, style "Regular". Each is written when its pointer is given. */
KIV_API void jfont_normalizefontname(t_symbol *name, t_symbol **family, t_symbol **style);
/* 1 when the family draws every character with one advance. */
KIV_API long jfont_isfixedwidth(const char *family);
/* The default monospaced family, found once. */
KIV_API const char *jfont_get_default_fixedwidth_name(void);

/* ---------------------------------------------------------------- fonts of boxes
   The box's font name and size are its accessors' (jbox_get_fontname,
   jbox_get_fontsize); its face is the attribute "fontface" (0 regular,
   1 bold, 2 italic, 3 bold italic). */
KIV_API void jbox_fontface_to_weight_slant(t_object *box, long *weight, long *slant);
KIV_API long jbox_get_font_weight(t_object *box);
KIV_API long jbox_get_font_slant(t_object *box);
/* Null for a null box. */
KIV_API t_jfont *jbox_createfont(t_object *box);

/* ---------------------------------------------------------------- text at the current point */
/* One line in the context's font, its baseline at the current point, in
   the source; the current point moves to the line's end. */
KIV_API void jgraphics_show_text(t_jgraphics *g, const char *utf8);
/* The same line's outlines appended to the current path; nothing drawn. */
KIV_API void jgraphics_text_path(t_jgraphics *g, const char *utf8);

/* ---------------------------------------------------------------- text layouts */
KIV_API t_jtextlayout *jtextlayout_create(void);
/* Both arguments are accepted and not used. */
KIV_API t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *g, const t_jrgba *bgcolor);
/* Null ignored. */
KIV_API void jtextlayout_destroy(t_jtextlayout *layout);
/* Lays the text out in the rectangle with the justification and flags; a
   width or height of 0 (or one that is negative or not finite) gives no
   glyphs. The font is read now and not kept. */
KIV_API void jtextlayout_set(t_jtextlayout *layout, const char *utf8, t_jfont *font, double x, double y,
                             double width, double height, long justification, long flags);
/* One line at x 0, its baseline at y 0. */
KIV_API void jtextlayout_settext(t_jtextlayout *layout, const char *utf8, t_jfont *font);
KIV_API void jtextlayout_settextcolor(t_jtextlayout *layout, const t_jrgba *color);
/* Draws in the text colour, through the context's colour transform. */
KIV_API void jtextlayout_draw(t_jtextlayout *layout, t_jgraphics *g);
/* The bounding box of `numchars` glyphs from `startindex` (-1: all), the
   trailing whitespace included when the flag is not 0; and the layout's
   number of lines. Each is written when its pointer is given. */
KIV_API void jtextlayout_measuretext(t_jtextlayout *layout, long startindex, long numchars,
                                     long includewhitespace, double *width, double *height, long *numlines);
KIV_API long jtextlayout_getnumchars(t_jtextlayout *layout);
/* x and the top (baseline minus ascent), advance width and font height of
   glyph `index`. -1 for a null pointer or an index out of range. */
KIV_API t_kiv_err jtextlayout_getcharbox(t_jtextlayout *layout, long index, t_rect *rect);
/* The glyph's Unicode character. -1 for a null pointer or an index out of
   range. */
KIV_API t_kiv_err jtextlayout_getchar(t_jtextlayout *layout, long index, int64_t *pch);
/* A new path of all the glyphs' outlines (empty for a null layout). */
KIV_API t_jpath *jtextlayout_createpath(t_jtextlayout *layout);

KIV_EXTERN_C_END

#endif
