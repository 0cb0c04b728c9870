// Hover help for an operator of the code-generation language: a dark
// bubble under the box the user works in, with the operator's name as a
// link, its description and an "i" button; the link and the button open
// the operators' documentation page of the operator's domain. A help
// patcher for the operator, when one is on the search path, opens instead.
// Created by class name from outside (nobox "helpover", raw arguments: the
// owner view, the class name, the box, the operator's name and its
// description text) and shown with "vis". Main thread only.
#pragma once

#include "kiv.h"

#include <string>

struct t_helpover {
    t_object ob;
    t_object *patcher;
    t_object *view;
    t_object *box;
    t_object *ownerview;
    t_symbol *opname;
    t_symbol *helpname;
    t_symbol *classname;
    t_symbol *domain;
    t_object *markupbox;
    t_object *button;
    const char *description; // the caller's, kept valid while the help exists
    char freeing;            // its freeing is already queued
};

// The classes "helpover" (nobox) and "helpoverui" (box), and the clickable
// "tarn.button" box when no other part registered one; once.
void helpover_initclass(void);

// The word an operator goes by in help file names ("<=" is "lte"); any
// other name as it is.
const char *map_objectname_to_filename(const char *opname);
// The texts of the description's elements, joined by blanks, into `buffer`
// (`size` bytes). 0, or -1 when the description is not well-formed markup
// (the buffer then holds nothing of use).
t_kiv_err helpover_strip_tags(const char *description, char *buffer, long size);
// The markup the bubble shows: the operator's name as a link, then the
// description without its tags, each escaped; at most 4,095 bytes.
std::string helpover_markuptext(const char *opname, const char *description);
// The bubble's height for a description: (lines + 1) * line height + 32,
// never fewer than two lines.
double helpover_height(const char *description);
// The documentation page of a domain.
const char *helpover_docname(t_symbol *domain);
// The pop-up's top-left in the owner view's canvas: centred under the box,
// 4 below it.
t_pt helpover_popup_origin(const t_rect &box, double popupwidth);
// The domain the class documentation gives the operator; "common" without.
t_symbol *vek_class_info_get_domain(t_symbol *classname, t_symbol *opname);
