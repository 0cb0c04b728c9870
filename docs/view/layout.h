// The markup layout: one markup text (a subset of HTML tags, the "link" tag
// and elements the caller defines) turned into the pieces and links of a
// MarkupComponent's hypertext. Class "layout" in the "nobox" namespace.
// The parser itself needs no toolkit, so that it builds and fuzzes alone.
#ifndef KIV_DOCS_LAYOUT_H
#define KIV_DOCS_LAYOUT_H

#include "kiv_hashtab.h"
#include "kiv_jgraphics.h"
#include "kiv_linklist.h"
#include "kiv_object.h"

#include <expat.h>

#ifdef __cplusplus
class MarkupComponent;
#endif

#define LAYOUT_BUFSIZE 2048

typedef struct _fonttag {
    t_symbol *face; // the empty symbol: not given
    int32_t size;   // -1: not given
    t_jrgba color;  // all four components 0: not given
} t_fonttag;

typedef struct _element {
    t_symbol *name;
    t_symbol *format; // a format with one "%s"
    t_atom_long link, bold, underline, italic;
    t_jrgba color;
    char hascolor;
} t_element;

// The style of one piece: the face (null: the toolkit's sans-serif), the
// size in points (-1: not given), the styles and the colour.
typedef struct _markup_style {
    t_symbol *face;
    int32_t size;
    char bold, italic, underline;
    t_jrgba color;
} t_markup_style;

// Where the parse's pieces go: the layout object sends them to its
// component's hypertext; the parser alone needs no toolkit.
typedef struct _markup_output {
    void *ctx;
    void (*text)(void *ctx, const char *text, const t_markup_style *style);
    void (*link)(void *ctx, const char *text, const char *url, const char *title,
                 const t_markup_style *style);
} t_markup_output;

typedef struct _layout {
    t_object ob;
    t_atom_long justification; // 0 left, 1 centred, 2 right
    t_linklist *fonts;         // of t_fonttag, bottom first
    XML_Parser parser;
    char *wrapped;
    MarkupComponent *component;
    t_markup_output out;
    t_symbol *initface;
    int32_t initsize;
    t_jrgba initcolor;
    t_atom_long linkbold, linkunderline;
    t_jrgba linkcolor;
    t_atom_long bold, italic, underline, anchors, links;
    char target[LAYOUT_BUFSIZE];
    char collected[LAYOUT_BUFSIZE];
    char pending[LAYOUT_BUFSIZE];
    char title[LAYOUT_BUFSIZE];
    t_element *element;
    t_hashtab *elements;
} t_layout;

KIV_EXTERN_C_BEGIN

KIV_API void layout_initclass(void);

/* The parser behind the layout, over any output (markup_parser.cpp): set
   up, prepare one parse (the initial font and link style as set in x), feed
   the whole text (non-zero when well-formed), free what the parse holds. */
void markup_init(t_layout *x);
void markup_initparsing(t_layout *x, const char *text, t_hashtab *elements);
t_atom_long markup_parse(t_layout *x);
void markup_free(t_layout *x);

/* A new element record (sysmem_newptr); its has-colour byte is 1 when any
   component of the colour is non-zero. */
KIV_API t_element *element_new(t_symbol *name, t_symbol *format, t_atom_long link, t_atom_long bold,
                               t_atom_long italic, t_atom_long underline, t_jrgba color);
/* "#RRGGBB" or "RRGGBB" to a colour; any other length gives opaque black. */
KIV_API void layout_hexcolorstring2jrgba(const char *text, t_jrgba *color);

KIV_EXTERN_C_END

#endif
