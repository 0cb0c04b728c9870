// The markup box: markup text shown in a patcher, with links that send
// messages. Documentation windows build patchers holding one and drive it
// by messages ("set", "prepend2", "define_element"...), reading link
// clicks from its outlet or through a listener object.
#pragma once

#include "kiv.h"

class MarkupComponent;

struct t_markup {
    t_jbox b;
    MarkupComponent *component; // of the view made last; the view owns it
    void *outlet;
    int32_t border;
    char *text; // sysmem block, owned; null: no text
    t_jrgba textcolor, linkcolor, bgcolor;
    t_object *listener;
    t_symbol *listenermessage;
    int32_t justification;
    char linkunderline, linkbold, preservehref, noviewport, evaluatehref;
    t_hashtab *elements; // name -> t_element, owned
    t_object *textstring; // the "text" getter's last answer, owned
};

// The class "markup" in "box" (with the markup layout's class); once.
void markup_initclass(void);

// The text with "&", "<" and ">" written as character references, in a new
// sysmem block the caller frees.
KIV_API char *markup_escapedtext_util(const char *text);
