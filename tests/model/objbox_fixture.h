// What the object-box, placeholder, mark and moniker suites share: the
// classes up, a patcher to build boxes in, and boxes made from box
// dictionaries the way a document makes them.
#pragma once

#include "kiv_classinfo.h"
#include "kiv_jnewobj.h"
#include "objects/objects.h"
#include "model/patcher/jpatcher.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

// The patcher's editing messages ("newobject") come with the editing layer.
#if __has_include("model/document/jpatcher_paste.h")
#include "model/document/jpatcher_paste.h"
#ifndef OBJBOX_HAVE_EDITING
#define OBJBOX_HAVE_EDITING 1
#endif
#endif

#include <string>
#include <vector>

namespace objbox
{

inline void classes_up()
{
    static bool done = [] {
        jpatcher_initclass();
        jpatchline_initclass();
        jnewobj_initclass();
#ifdef OBJBOX_HAVE_EDITING
        jpatcher_editing_init();
#endif
        internals_initclass();
        qnew_init();
        return true;
    }();
    (void)done;
}

// A box dictionary as a document stores it: "kivclass", "text",
// "patching_rect" and whatever else is given as attribute text.
inline t_dictionary *boxdict(const char *kivclass, const char *text, const char *more = "")
{
    t_dictionary *d = dictionary_new();
    if (kivclass)
        dictionary_appendsym(d, gensym("kivclass"), gensym(kivclass));
    if (text)
        dictionary_appendstring(d, gensym("text"), text);
    t_atom r[4];
    atom_setfloat(r, 30);
    atom_setfloat(r + 1, 40);
    atom_setfloat(r + 2, 100);
    atom_setfloat(r + 3, 22);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    if (more && *more) {
        t_dictionary *extra = dictionary_fromtext(more);
        if (extra) {
            dictionary_copyunique(d, extra);
            object_free(extra);
        }
    }
    return d;
}

class PatcherFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        classes_up();
        patcher_ = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        console_rows();
    }
    void TearDown() override
    {
        for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
            if (*it && !object_isnogood(*it))
                object_free(*it);
        if (patcher_)
            object_free(patcher_);
    }

    // A box made from the dictionary in the patcher (the dictionary is
    // freed). Null when nothing was made.
    t_object *make(t_dictionary *d, const char *classname = "newobj")
    {
        if (patcher_)
            dictionary_appendobject_flags(d, gensym("#P"), patcher_, DICTIONARY_ENTRY_FLAG_REF);
        t_object *saved = gensym("#P")->thing;
        gensym("#P")->thing = patcher_;
        t_atom a;
        atom_setobj(&a, d);
        auto *box = static_cast<t_object *>(object_new_typed(gensym("box"), gensym(classname), 1, &a));
        gensym("#P")->thing = saved;
        object_free(d);
        if (box)
            boxes_.push_back(box);
        return box;
    }
    t_object *newobj(const char *text, const char *more = "") { return make(boxdict("newobj", text, more)); }
    void forget(t_object *box)
    {
        for (auto &b : boxes_)
            if (b == box)
                b = nullptr;
    }

    t_object *patcher_ = nullptr;
    std::vector<t_object *> boxes_;
};

inline t_object *held(t_object *box)
{
    return reinterpret_cast<t_jbox *>(box)->heldobject;
}

inline std::string held_class(t_object *box)
{
    t_object *h = box ? held(box) : nullptr;
    return h ? object_classname(h)->name : "<none>";
}

} // namespace objbox
