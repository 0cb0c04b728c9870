// What the patcher model, the file browser and the inspector use of
// documentation and help: help and reference page names of objects, the
// browser opened on a search, and the reference information of a class
// (interface texts and their translations are the kernel's:
// kiv_translation.h). The documentation layer installs its table
// once (patcher_docs_services_set); until then each call answers as the
// system does without documentation, as said beside it.
#pragma once

#include "kiv.h"

struct t_patcher_docs_services {
    // object_gethelpfilename / object_gethelpfiletab: the help file name and
    // tab of an object, into a buffer of that size.
    void (*gethelpfilename)(t_object *obj, char *name, long size);
    void (*gethelpfiletab)(t_object *obj, char *tab, long size);
    // object_getrefpagefilename: the reference page file name; 0 when found.
    t_kiv_err (*getrefpagefilename)(t_object *obj, char *name, long size);
    // object_refpage_objname2objname: the name a class's page is filed under.
    t_symbol *(*refpage_objname2objname)(t_symbol *classname);
    // The browser made on the symbol "#search/<text>"; 0 when it opened.
    t_kiv_err (*unibrowser_search)(t_symbol *search);
    // The reference of the class shown (with the box's inlets and outlets
    // when a box is given); 0 when it showed.
    t_kiv_err (*showreference)(t_symbol *classname, t_object *box);
    // object_refpage_get_class_info_fromclassname_ex: the reference
    // information of the class of that namespace (its "digest", its
    // "attributes" by name), or null when it is undocumented.
    t_dictionary *(*refpage_class_info)(t_symbol *name_space, t_symbol *classname);
    // object_refpage_get_fallback_dictionary_item: the entry of that section
    // ("attributes") that stands in for an object's undocumented item, or null.
    t_dictionary *(*refpage_fallback_item)(t_object *obj, t_symbol *section);
    // The class's help patcher opened; 0 when one ships and opened.
    t_kiv_err (*showhelp)(t_symbol *classname);
};
void patcher_docs_services_set(const t_patcher_docs_services *s);

// Without documentation: no help file or tab and no reference page (empty
// names, -1 for the page); a class's page is filed under its own name; no
// browser opens (-1).
void docsseam_gethelpfilename(t_object *obj, char *name, long size);
void docsseam_gethelpfiletab(t_object *obj, char *tab, long size);
t_kiv_err docsseam_getrefpagefilename(t_object *obj, char *name, long size);
t_symbol *docsseam_refpage_objname2objname(t_symbol *classname);
// Opens the browser on a search for text; the text is only ever the
// search's name, never a path or command.
t_kiv_err docsseam_unibrowser_search(const char *text);
// Shows the class's reference; -1 when nothing could show it.
t_kiv_err docsseam_showreference(t_symbol *classname, t_object *box);
// Opens the class's help patcher; -1 when none ships (the reference stands in).
t_kiv_err docsseam_showhelp(t_symbol *classname);
// Null without documentation: every class is undocumented.
t_dictionary *docsseam_refpage_class_info(t_symbol *name_space, t_symbol *classname);
t_dictionary *docsseam_refpage_fallback_item(t_object *obj, t_symbol *section);
