// What the box suites share: a small user-interface class made through the
// box set-up, a stand-in text field that measures text in fixed cells, a
// recorder of box notifications and patchers with or without a view.
#pragma once

#include "kiv.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/patcher_seams.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace jboxtest
{

inline t_symbol *sym(const char *s)
{
    return gensym(s);
}

inline t_jbox *jbox_cast(t_object *b)
{
    return reinterpret_cast<t_jbox *>(b);
}

// ---------------------------------------------------------------- notifications

struct Heard {
    // Used only to compare identity, so an entry may outlast its box.
    t_object *box;
    std::string msg;
};
// One log for the whole program; BoxFixture::SetUp empties it so that counts start from zero in
// each test.
inline std::vector<Heard> &heard()
{
    static std::vector<Heard> h;
    return h;
}
// The first argument is ignored, so notifications from different patchers land in the same log and
// are told apart by box.
inline void record_boxnotify(t_object *, t_object *box, t_symbol *msg)
{
    heard().push_back({box, msg->name});
}
inline long count_heard(t_object *box, const char *msg)
{
    return static_cast<long>(std::count_if(heard().begin(), heard().end(),
                                           [&](const Heard &h) { return h.box == box && h.msg == msg; }));
}

// ---------------------------------------------------------------- text field

// Text in cells of 7 by 15 with 4 of margin on each side; wraps by cells.
struct FakeTextField {
    t_object ob;
    t_object *box;
    // Held by pointer because object_alloc runs no C++ constructors; tf_new creates the string and
    // tf_free deletes it.
    std::string *text;
    long justification;
    t_jrgba color;
    // Published as the "ready" attribute, so it can be read and set by name as well as directly.
    char ready;
    char editing;
    char ellipsis;
};

inline void *tf_new(t_symbol *, long argc, t_atom *argv);
inline void tf_free(FakeTextField *x)
{
    delete x->text;
}

// Builds and registers the class at the first call and returns the same one afterwards. It goes
// under the name "textfield" in "nobox", where code that makes a text field by name will find it.
inline t_kivclass *textfield_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("textfield", as_method(tf_new), as_method(tf_free), sizeof(FakeTextField),
                                  nullptr, A_GIMME, 0);
        class_addattr(
            k, attr_offset_new("ready", gensym("char"), 0, nullptr, nullptr, offsetof(FakeTextField, ready)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline void *tf_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<FakeTextField *>(object_alloc(textfield_class()));
    // The owning box is the first argument; anything other than an object there leaves the field
    // without a box.
    x->box = (argc > 0 && atom_gettype(argv) == A_OBJ) ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    x->text = new std::string;
    x->justification = 0;
    x->color = {0, 0, 0, 1};
    x->ready = 0;
    x->editing = 0;
    x->ellipsis = 0;
    return x;
}

inline FakeTextField *tf(t_object *o)
{
    return reinterpret_cast<FakeTextField *>(o);
}

inline void tf_settext(t_object *t, const char *text)
{
    *tf(t)->text = text;
}

// Works out the wrapped size from the text length alone. With width 50 there are (50 - 8) / 7 = 6
// cells to a line, so 10 characters take 2 lines and need 6 * 7 + 8 = 50 by 2 * 15 + 8 = 38. Empty
// text counts as one line of one cell, 15 by 23, which is also the reported minimum.
inline t_kiv_err tf_layout(t_object *t, double width, double height, double *needw, double *needh,
                           long *lines, double *minw, double *minh)
{
    (void)height;
    const long len = static_cast<long>(tf(t)->text->size());
    // At least one cell, even when the width is below 15; otherwise the division in the next line
    // could be by zero.
    const long cells = std::max(1L, static_cast<long>(std::floor((width - 8) / 7)));
    const long n = len == 0 ? 1 : (len + cells - 1) / cells;
    *lines = n;
    *needw = static_cast<double>(std::min(std::max(len, 1L), cells) * 7 + 8);
    *needh = static_cast<double>(n * 15 + 8);
    *minw = 15;
    *minh = 23;
    return 0;
}

// Fits the box's width to its text on a single line and keeps its position and height. Five
// characters ask for 5 * 7 + 8 = 43, held between minw and maxw; minw must not exceed maxw, as
// std::clamp requires. A rectangle that cannot be read leaves the box alone.
inline void tf_sizebox(t_object *t, t_symbol *name, double minw, double maxw)
{
    t_object *box = tf(t)->box;
    t_rect r;
    if (jbox_get_rect_for_sym(box, name, &r) != 0)
        return;
    const double w = std::clamp(static_cast<double>(tf(t)->text->size()) * 7 + 8, minw, maxw);
    jbox_setrect(box, name, r.x, r.y, w, r.height);
}

inline long tf_getjust(t_object *t)
{
    return tf(t)->justification;
}
inline void tf_setjust(t_object *t, long w)
{
    tf(t)->justification = w;
}
inline t_kiv_err tf_getcolor(t_object *t, t_jrgba *c)
{
    *c = tf(t)->color;
    return 0;
}
inline void tf_setcolor(t_object *t, const t_jrgba *c)
{
    tf(t)->color = *c;
}
inline long tf_editing(t_object *t)
{
    return tf(t)->editing;
}
inline long tf_ellipsis(t_object *t)
{
    return tf(t)->ellipsis;
}

inline const t_patcher_textfield_services &textfield_services()
{
    // Filled by position, so the entries must follow the order of the struct's members. It is
    // static because the patcher code is given its address and not a copy.
    static const t_patcher_textfield_services s = {tf_settext, tf_layout,  tf_sizebox,  nullptr,
                                                   tf_getjust, tf_setjust, tf_getcolor, tf_setcolor,
                                                   tf_editing, tf_ellipsis};
    return s;
}

// ---------------------------------------------------------------- the test class

// A user-interface object: the box header, then the inlets and outlets its
// dictionary asks for ("test_inlets", "test_outlets").
struct TestUI {
    // Must stay first, since the object is also used as a t_jbox and a t_object.
    t_jbox box;
    long flags;
};

// Read by ui_new for each box it makes. A test can change it before making a box, and SetUp
// restores the default.
inline long &creation_flags()
{
    static long f = JBOX_FLAG_DRAWFIRSTIN;
    return f;
}

// Declared ahead because make_ui_class takes its address, while its body depends on classes which
// that function builds.
inline void *ui_new(t_symbol *, long argc, t_atom *argv);
inline t_kivclass *text_class();
inline void ui_free(TestUI *x)
{
    jbox_free(&x->box);
}

inline t_kivclass *make_ui_class(const char *name, long features, bool dictonly)
{
    t_kivclass *k =
        class_new(name, as_method(ui_new), as_method(ui_free), sizeof(TestUI), nullptr, A_GIMME, 0);
    // Set before the class is registered, so no box can be made from it without the flag.
    if (dictonly)
        k->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(k, features);
    class_register(gensym("box"), k);
    return k;
}

inline t_kivclass *ui_class()
{
    static t_kivclass *c = make_ui_class("jboxtestui", JBOX_FEATURE_COLOR | JBOX_FEATURE_LEGACYCOLOR, false);
    return c;
}

inline t_kivclass *text_class()
{
    static t_kivclass *c = make_ui_class(
        "jboxtesttext", JBOX_FEATURE_TEXT | JBOX_FEATURE_FIXWIDTH | JBOX_FEATURE_TEXTJUSTIFY, false);
    return c;
}

// Checks the class of each object argument, because the patcher is passed as an object too. The
// first dictionary wins, and null means there is none.
inline t_dictionary *arg_dictionary(long argc, t_atom *argv)
{
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == A_OBJ && atom_getobj(argv + i) &&
            object_classname(atom_getobj(argv + i)) == gensym("dictionary"))
            return static_cast<t_dictionary *>(atom_getobj(argv + i));
    return nullptr;
}

// One constructor serves all classes from make_ui_class: s carries the name being created, and
// looking it up tells which class to allocate.
inline void *ui_new(t_symbol *s, long argc, t_atom *argv)
{
    t_kivclass *c = class_findbyname(gensym("box"), s);
    if (!c)
        return nullptr;
    auto *x = static_cast<TestUI *>(object_alloc(c));
    long flags = creation_flags();
    // The text class always gets its text field, whatever flags the test has chosen.
    if (c == text_class())
        flags |= JBOX_FLAG_TEXTFIELD | JBOX_FLAG_BOXTEXT;
    jbox_new(&x->box, flags, argc, argv);
    x->box.heldobject = &x->box.ob;
    // Stay at 0 when the dictionary lacks the keys, so a box has only the inlets and outlets it
    // asks for.
    t_atom_long nin = 0, nout = 0;
    if (t_dictionary *d = arg_dictionary(argc, argv)) {
        dictionary_getlong(d, gensym("test_inlets"), &nin);
        dictionary_getlong(d, gensym("test_outlets"), &nout);
    }
    for (t_atom_long i = 0; i < nin; i++)
        inlet_new(x, nullptr);
    for (t_atom_long i = 0; i < nout; i++)
        outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

// ---------------------------------------------------------------- the fixture

struct Plain {
    t_object ob;
};
inline t_kivclass *plain_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("jboxtest_plain", nullptr, nullptr, sizeof(Plain), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class BoxFixture : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_initclass();
        textfield_class();
        ui_class();
        text_class();
        plain_class();
    }

    void SetUp() override
    {
        // The empty braces leave the other services null; only notifications are recorded. The
        // table is static because its address is kept beyond this call.
        static const t_patcher_box_services services = [] {
            t_patcher_box_services s{};
            s.boxnotify = record_boxnotify;
            return s;
        }();
        patcher_box_services_set(&services);
        patcher_textfield_services_set(&textfield_services());
        creation_flags() = JBOX_FLAG_DRAWFIRSTIN;
        heard().clear();
    }

    void TearDown() override
    {
        // Boxes go before their patchers, newest first, so each is freed while its patcher still
        // exists.
        for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it)
            object_free(*it);
        for (t_jpatcher *p : m_patchers) {
            // The views are freed from m_views further down, so the list is emptied before the
            // patcher that holds it goes.
            if (p->views)
                linklist_clear(p->views);
            object_free(p);
        }
        for (t_object *v : m_views)
            object_free(v);
        // Removed only now, since freeing boxes and patchers may still call the services.
        patcher_box_services_set(nullptr);
        patcher_textfield_services_set(nullptr);
    }

    // A fresh patcher; with a view, text measuring is not deferred.
    t_jpatcher *patcher(bool withview = true)
    {
        // Allocated and given its fields directly, without going through object_new_typed, so no
        // arguments or dictionary are involved.
        auto *p = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
        jpatcher_initfields(p, nullptr);
        m_patchers.push_back(p);
        if (withview) {
            // A plain object is enough here, as the view only has to make the list non-empty.
            auto *v = static_cast<t_object *>(object_alloc(plain_class()));
            m_views.push_back(v);
            linklist_append(p->views, v);
        }
        return p;
    }

    // A box of the class made from a dictionary given as JSON-like attribute
    // text ("@key value ..."); the box stays in the patcher's box list,
    // which owns it.
    t_object *make(t_jpatcher *p, const char *attrs, t_kivclass *c = nullptr)
    {
        t_dictionary *d = dictionary_new();
        if (attrs && *attrs) {
            t_atom *av = nullptr;
            long ac = 0;
            // With av null and ac 0 the call allocates the atoms itself, which is why they are
            // released below.
            atom_setparse(&ac, &av, attrs);
            attr_args_dictionary(d, static_cast<short>(ac), av);
            if (av)
                sysmem_freeptr(av);
        }
        t_object *b = make_from(p, d, c);
        object_free(d);
        return b;
    }

    // Passes the patcher first and the dictionary second, the order a box constructor expects.
    // Only a box that was really made is noted for tear-down, so a null result can be returned to
    // the test.
    t_object *make_from(t_jpatcher *p, t_dictionary *d, t_kivclass *c = nullptr)
    {
        c = c ? c : ui_class();
        t_atom av[2];
        atom_setobj(av, p);
        atom_setobj(av + 1, d);
        auto *b = static_cast<t_object *>(object_new_typed(gensym("box"), c->name, 2, av));
        if (b)
            m_boxes.push_back(b);
        return b;
    }

    // Frees one box made with make() now.
    void free_box(t_object *b)
    {
        // Taken off the list first, or TearDown would free the box a second time.
        m_boxes.erase(std::remove(m_boxes.begin(), m_boxes.end(), b), m_boxes.end());
        object_free(b);
    }

    static t_rect rect(t_object *b, const char *name = "patching_rect")
    {
        // Starts at -1 throughout, so a rectangle that could not be read does not look like a real
        // one.
        t_rect r = {-1, -1, -1, -1};
        jbox_get_rect_for_sym(b, sym(name), &r);
        return r;
    }

    std::vector<t_object *> m_boxes;
    std::vector<t_jpatcher *> m_patchers;
    std::vector<t_object *> m_views;
};

inline ::testing::AssertionResult rect_is(const t_rect &r, double x, double y, double w, double h)
{
    if (r.x == x && r.y == y && r.width == w && r.height == h)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rect is " << r.x << " " << r.y << " " << r.width << " " << r.height << ", expected " << x
           << " " << y << " " << w << " " << h;
}

} // namespace jboxtest
