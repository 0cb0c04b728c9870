/*
 * Forwards questions about documentation to functions in an installed table, so that callers need
 * no check of their own for whether documentation exists. Every docsseam call fetches the table
 * anew and tests both it and the one entry it needs, so a table with some entries null still works
 * for the rest. Otherwise the call gives its neutral answer: an emptied buffer, -1, null or the
 * class name it was given.
 */
#include "model/patcher/docs_seams.h"

#include "kernel/seams/seam_table.h"

#include <cstdio>

namespace
{
t_seam_table<t_patcher_docs_services> s_docs;

void clear(char *buffer, long size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
}
} // namespace

void patcher_docs_services_set(const t_patcher_docs_services *s)
{
    s_docs.set(s);
}

void docsseam_gethelpfilename(t_object *obj, char *name, long size)
{
    // Emptied before the table is consulted, so the caller reads an empty name even when nothing
    // is called.
    clear(name, size);
    const t_patcher_docs_services *t = s_docs.get();
    if (t && t->gethelpfilename && name && size > 0)
        t->gethelpfilename(obj, name, size);
}

void docsseam_gethelpfiletab(t_object *obj, char *tab, long size)
{
    clear(tab, size);
    const t_patcher_docs_services *t = s_docs.get();
    if (t && t->gethelpfiletab && tab && size > 0)
        t->gethelpfiletab(obj, tab, size);
}

t_kiv_err docsseam_getrefpagefilename(t_object *obj, char *name, long size)
{
    clear(name, size);
    const t_patcher_docs_services *t = s_docs.get();
    if (t && t->getrefpagefilename && name && size > 0)
        return t->getrefpagefilename(obj, name, size);
    return -1;
}

t_symbol *docsseam_refpage_objname2objname(t_symbol *classname)
{
    const t_patcher_docs_services *t = s_docs.get();
    // A null answer from the service also falls through to the class's own name.
    if (t && t->refpage_objname2objname)
        if (t_symbol *s = t->refpage_objname2objname(classname))
            return s;
    return classname;
}

t_kiv_err docsseam_unibrowser_search(const char *text)
{
    const t_patcher_docs_services *t = s_docs.get();
    if (!t || !t->unibrowser_search)
        return -1;
    // The prefix takes 8 bytes and the terminator 1, so 503 bytes of text fit; snprintf cuts the
    // rest. Null text searches for "#search/".
    char name[512];
    snprintf(name, sizeof name, "#search/%s", text ? text : "");
    return t->unibrowser_search(gensym(name));
}

t_kiv_err docsseam_showreference(t_symbol *classname, t_object *box)
{
    const t_patcher_docs_services *t = s_docs.get();
    // An empty class name is refused here and never reaches the service.
    if (!t || !t->showreference || !classname || !classname->name[0])
        return -1;
    return t->showreference(classname, box);
}

t_kiv_err docsseam_showhelp(t_symbol *classname)
{
    const t_patcher_docs_services *t = s_docs.get();
    if (!t || !t->showhelp || !classname || !classname->name[0])
        return -1;
    return t->showhelp(classname);
}

t_dictionary *docsseam_refpage_class_info(t_symbol *name_space, t_symbol *classname)
{
    const t_patcher_docs_services *t = s_docs.get();
    return (t && t->refpage_class_info) ? t->refpage_class_info(name_space, classname) : nullptr;
}

t_dictionary *docsseam_refpage_fallback_item(t_object *obj, t_symbol *section)
{
    const t_patcher_docs_services *t = s_docs.get();
    return (t && t->refpage_fallback_item) ? t->refpage_fallback_item(obj, section) : nullptr;
}
