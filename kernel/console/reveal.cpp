// Showing a posted object in its patcher: the console's double click, its
// row menu and the message debugger bring the object's window forward and
// mark the object there. Everything is asked of patchers and views by
// message, so that the kernel needs no view of its own.
#include "kernel/console/postrow.h"
#include "kernel/console/postseams.h"
#include "kernel/console/reveal.h"

#include "kiv.h"

#include <algorithm>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

bool is_patcher(t_object *p)
{
    return p && !object_isnogood(p) && object_classname(p) == gensym("jpatcher");
}

// The patcher an object lives in: its obex "#P", else its "patcher"
// attribute; a box stands for the object it holds.
t_object *patcher_of(t_object *x)
{
    if (!x || object_isnogood(x))
        return nullptr;
    t_object *p = nullptr;
    if (object_obex_lookup(x, sym("#P"), &p) == 0 && is_patcher(p))
        return p;
    p = object_attr_getobj(x, sym("patcher"));
    return is_patcher(p) ? p : nullptr;
}

t_object *first_view(t_object *patcher)
{
    t_object *v = object_attr_getobj(patcher, sym("firstview"));
    return v && !object_isnogood(v) ? v : nullptr;
}

// The associated object's "openassoc" answer for the patcher, or null.
t_object *open_assoc(t_object *patcher)
{
    t_object *assoc = nullptr;
    object_method(patcher, sym("getassoc"), &assoc);
    if (!assoc || object_isnogood(assoc) || !object_getmethod(assoc, sym("openassoc")))
        return nullptr;
    return static_cast<t_object *>(object_method(assoc, sym("openassoc"), patcher));
}

t_object *box_of(t_object *x)
{
    t_object *box = nullptr;
    if (object_obex_lookup(x, sym("#B"), &box) == 0 && box && !object_isnogood(box))
        return box;
    return nullptr;
}

} // namespace

extern "C" {

t_object *object_reveal(t_object *x, long open)
{
    t_object *patcher = patcher_of(x);
    if (!patcher)
        return nullptr;
    t_object *view = first_view(patcher);
    if (!open)
        return view;
    if (t_object *opened = open_assoc(patcher))
        return opened;
    if (view) {
        object_method(view, sym("vis"));
        return view;
    }
    object_method(patcher, sym("vis"));
    return first_view(patcher);
}

void object_tinge(t_object *view, long n, t_object **objs, void *data)
{
    if (!view || n <= 0 || !objs)
        return;
    // The view shows boxes: an object a console row names is shown through
    // the box that holds it.
    std::vector<t_atom> av(size_t(std::min(n, 256L)));
    for (size_t i = 0; i < av.size(); i++) {
        t_object *box = box_of(objs[i]);
        atom_setobj(&av[i], box ? box : objs[i]);
    }
    if (object_getmethod(view, sym("tinge")))
        object_method(view, sym("tinge"), long(av.size()), av.data(), data, 1L, 1L, 0L);
}

void object_show(long n, t_object **objs, void *data)
{
    if (n <= 0 || !objs)
        return;
    if (t_object *view = object_reveal(objs[0], 1))
        object_tinge(view, n, objs, data);
}

void object_show_ifvisible(long n, t_object **objs, void *data)
{
    if (n <= 0 || !objs)
        return;
    if (t_object *view = object_reveal(objs[0], 0))
        object_tinge(view, n, objs, data);
}

void object_select(void *, t_object **objs)
{
    if (!objs || !objs[0])
        return;
    t_object *view = object_reveal(objs[0], 1);
    t_object *box = box_of(objs[0]);
    if (!view || !box)
        return;
    object_attr_setlong(view, sym("locked"), 0);
    object_attr_setobj(view, sym("selectedboxes"), box);
}

void object_inspect(long n, t_object **objs)
{
    if (n <= 0 || !objs)
        return;
    t_object *view = object_reveal(objs[0], 1);
    if (!view)
        return;
    std::vector<t_atom> boxes;
    for (long i = 0; i < n; i++)
        if (t_object *b = box_of(objs[i])) {
            boxes.emplace_back();
            atom_setobj(&boxes.back(), b);
        }
    if (!boxes.empty() && object_getmethod(view, sym("inspector")))
        object_method(view, sym("inspector"), long(boxes.size()), boxes.data());
}

void postrow_reveal(Postrow *row)
{
    if (!row || !row->object || !postseam_isalive(row->object))
        return;
    t_string *text = string_new(row->text ? row->text : "");
    t_atom a;
    atom_setobj(&a, text);
    object_show(1, &row->object, &a);
    if (text)
        object_free(text);
}

void postrow_select(Postrow *row)
{
    if (!row || !row->object || !postseam_isalive(row->object))
        return;
    object_select(nullptr, &row->object);
}

} // extern "C"
