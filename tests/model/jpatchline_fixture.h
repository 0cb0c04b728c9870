// A patcher with plain test boxes for the patch-cord suites: boxes with a
// given number of integer inlets and outlets that record what reaches them,
// cords made by object_new as the patcher makes them, and the notifications
// the patcher's views would receive.
#pragma once

#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cordtest
{

// The t_jbox must stay the first member, because the fixture casts TestBox pointers to t_object
// and the patcher reads them as boxes. box() fills out by outlet number without a bounds check, so
// a test may ask for eight outlets at most.
struct TestBox {
    t_jbox b;
    t_outlet *out[8];
};

struct Delivery {
    TestBox *box;
    long inlet;
    t_atom_long value;
};

// A static inside an inline function gives one shared list to all sources that include this
// header. SetUp empties it, so what a test reads here was delivered during that test.
inline std::vector<Delivery> &deliveries()
{
    static std::vector<Delivery> d;
    return d;
}

struct LineNote {
    t_object *cord;
    std::string msg;
};

inline std::vector<LineNote> &linenotes()
{
    static std::vector<LineNote> n;
    return n;
}

inline void tb_int(TestBox *x, t_atom_long v)
{
    deliveries().push_back({x, 0, v});
}
// The inlet number comes from the message name: what arrives at the inlet made by intin(b, 1)
// calls "in1" and is recorded as inlet 1. Handlers stop at "in3", so boxes should have at most
// four inlets.
inline void tb_in1(TestBox *x, t_atom_long v)
{
    deliveries().push_back({x, 1, v});
}
inline void tb_in2(TestBox *x, t_atom_long v)
{
    deliveries().push_back({x, 2, v});
}
inline void tb_in3(TestBox *x, t_atom_long v)
{
    deliveries().push_back({x, 3, v});
}

// Each "patchlineupdate" a box's object receives: the box and the kind.
inline std::vector<std::pair<TestBox *, long>> &updates()
{
    static std::vector<std::pair<TestBox *, long>> u;
    return u;
}
inline void tb_patchlineupdate(TestBox *x, t_object *, long kind, t_object *, long, t_object *, long)
{
    updates().push_back({x, kind});
}

// Registers the class on the first call and returns the same pointer afterwards. It has no
// constructor, so boxes come from object_alloc and box() must set the fields that a constructor
// would have set.
inline t_kivclass *testbox_class()
{
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("cordtestbox", nullptr, nullptr, sizeof(TestBox), nullptr, 0);
        class_addmethod(c, as_method(tb_int), "int", A_LONG, 0);
        class_addmethod(c, as_method(tb_in1), "in1", A_LONG, 0);
        class_addmethod(c, as_method(tb_in2), "in2", A_LONG, 0);
        class_addmethod(c, as_method(tb_in3), "in3", A_LONG, 0);
        class_addmethod(c, as_method(tb_patchlineupdate), "patchlineupdate", A_CANT, 0);
        class_register(gensym("box"), c);
    }
    return c;
}

// A stand-in view: it records the cord notifications the patcher sends it.
struct FakeView {
    t_object ob;
};
// The patcher sends the message symbol in argv[0] and the cord in argv[1]. The symbol's text is
// copied, while the cord is kept as a bare pointer that is good for comparing but may outlive the
// cord itself.
inline void view_linenotify(FakeView *, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 2)
        linenotes().push_back({static_cast<t_object *>(atom_getobj(argv + 1)), atom_getsym(argv)->name});
}
inline t_kivclass *fakeview_class()
{
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("cordtestview", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addmethod(c, as_method(view_linenotify), "linenotify", A_GIMME, 0);
        class_register(gensym("nobox"), c);
    }
    return c;
}

class CordFixture : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_initclass();
        jpatchline_initclass();
        testbox_class();
    }

    void SetUp() override
    {
        p = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
        ASSERT_NE(p, nullptr);
        jpatcher_initfields(p, nullptr);
        view = static_cast<t_object *>(object_alloc(fakeview_class()));
        linklist_append(p->views, view);
        // Starts from an empty service table, so a function that one test puts into services() is
        // gone before the next test runs.
        services() = t_patchline_services{};
        patchline_services_set(&services());
        deliveries().clear();
        linenotes().clear();
        updates().clear();
        console_rows();
    }

    // The order matters: cords go while the boxes they point at still exist, and pending
    // notifications are flushed while the view is still in the list. The view is then unlinked
    // before it is freed, so the patcher is never left with a dangling entry.
    void TearDown() override
    {
        free_cords();
        for (TestBox *b : boxes)
            object_free(b);
        boxes.clear();
        flush();
        linklist_chuckobject(p->views, view);
        object_free(view);
        object_free(p);
        patchline_services_set(nullptr);
    }

    void free_cords()
    {
        // Takes index 0 again on each pass because freeing a cord removes it from p->lines.
        // Counting an index upwards would skip cords as the list shrinks.
        while (p->lines && linklist_getsize(p->lines) > 0)
            object_free(linklist_getindex(p->lines, 0));
    }

    t_object *po() { return reinterpret_cast<t_object *>(p); }
    // Delivers the patcher's pending notifications to its views.
    void flush() { jpatcher_flushnotifications(po()); }

    // Builds a box by hand and keeps it in boxes for TearDown to free. Inlet 0 is the box itself,
    // so nin = 3 makes proxies for inlets 2 and 1 only.
    TestBox *box(const char *id, double x, double y, int nin, int nout, double width = 60)
    {
        auto *b = static_cast<TestBox *>(object_alloc(testbox_class()));
        b->b.patcher = po();
        b->b.patching_rect = {x, y, width, 22};
        b->b.id = gensym(id);
        b->b.varname = gensym("");
        b->b.drawfirstin = 1;
        b->b.drawborder = 1;
        // Inlets and outlets go to the front of their lists: made right to left.
        for (int i = nin - 1; i >= 1; i--)
            intin(b, static_cast<short>(i));
        for (int i = nout - 1; i >= 0; i--)
            b->out[i] = intout(b);
        boxes.push_back(b);
        // The patcher's id table holds references only.
        hashtab_store(p->boxids, b->b.id, reinterpret_cast<t_object *>(b));
        return b;
    }

    t_jpatchline *cord_atoms(long argc, t_atom *argv)
    {
        return static_cast<t_jpatchline *>(
            object_new_typed(gensym("nobox"), gensym("jpatchline"), argc, argv));
    }

    // A null box leaves that end loose.
    t_jpatchline *cord(TestBox *a, long outlet, TestBox *b, long inlet)
    {
        // Holds the patcher, source box, outlet, destination box and inlet. cord(a, 1, b, 0) sends
        // all five atoms; with b null it sends three; with a null the source becomes 0 and the
        // outlet -1, whatever outlet was passed.
        t_atom av[5];
        atom_setobj(av, p);
        long n = 1;
        if (a)
            atom_setobj(av + n++, a);
        else
            atom_setlong(av + n++, 0);
        atom_setlong(av + n++, a ? outlet : -1);
        if (b) {
            atom_setobj(av + n++, b);
            atom_setlong(av + n++, inlet);
        }
        return cord_atoms(n, av);
    }

    // The table has static storage because patchline_services_set is given its address. A test can
    // therefore change an entry after SetUp through this reference.
    static t_patchline_services &services()
    {
        static t_patchline_services s{};
        return s;
    }

    long ncords() { return p->lines ? static_cast<long>(linklist_getsize(p->lines)) : 0; }

    t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    std::vector<TestBox *> boxes;
};

} // namespace cordtest
