// What the object box, the placeholders and the prototypes share inside the
// patcher model.
#pragma once

#include "kiv.h"
#include "kiv_jnewobj.h"

#include <string>

// Methods are stored under one generic type and called through the type they
// were declared with; going through void(*)() says so.
template <class F> method jp_fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The object an object box holds; null for anything that is not one.
t_object *jnewobj_heldobject(t_object *x);
// The box's text as one line (object-box conversion when it has a box
// text), or "".
std::string jnewobj_boxtext(t_object *box);
// A box dictionary names its patcher under "#P" without owning it: an entry
// that would free the patcher with the dictionary becomes a reference.
void jnewobj_patcher_byreference(t_dictionary *d);
// The interface colour "object_bogus_color" (its factory value when the
// colour table does not have it).
t_jrgba jnewobj_boguscolor(void);
// A colour attribute of the object as it resolves (style included); the
// colour stays as it was when the attribute cannot be read as four numbers.
void jnewobj_attr_colour(t_object *x, t_symbol *name, t_jrgba *c);
// The font placeholder labels are written in.
t_symbol *jnewobj_systemfont(void);
// A save's span: while one is open, the saved attributes of each class are
// asked of the class once rather than of each of its objects. Spans nest;
// the record goes when the outermost one closes.
void jnewobj_savecache_enter(void);
void jnewobj_savecache_leave(void);
