// Pasting patcher dictionaries and the editing messages: boxes in document
// order rebuilding the stacking order, cords, ids remapped on collision with
// the cords following them, bad cords skipped with a message while the rest
// loads, the "newobject", "newpatchline", "remove" and "replace" messages,
// notifications reaching views and clients only after the operation, and
// box redraw spooling.
#include "tests/model/model_test_support.h"

#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "support/atom_builders.h"
#include "support/kernel_fixtures.h"

#include "kiv_dictfiles.h"
#include "kiv_jpatcher_api.h"
#include "kiv_objdefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace
{

// gensym gives one pointer for each spelling, which is why the tests and handlers can compare
// symbols with == instead of comparing text.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// ---------------------------------------------------------------- a box class with chosen inlets and outlets

struct TestBox {
    // The box part has to stay first: the tests and the box calls use one address as a TestBox, a
    // t_jbox and a t_object.
    t_jbox b;
    t_object **proxies; // the box frees the inlets' proxies it made
    // Counts the entries filled in proxies, which is one less than the number of inlets, and 0 for
    // a box with one inlet or none.
    long nproxies;
};

t_kivclass *s_testbox = nullptr;
t_kivclass *s_otherbox = nullptr;
t_kivclass *s_dictbox = nullptr;

t_atom_long dict_long(t_dictionary *d, const char *key, t_atom_long def)
{
    // The answer starts out as def, so a null dictionary or a lookup that leaves v alone gives the
    // caller's default.
    t_atom_long v = def;
    if (d)
        dictionary_getlong(d, sym(key), &v);
    return v;
}

// Shared by the constructors of three box classes, which differ in the class they pass. The order
// matters: jbox_new sets up the box part first, then the inlets and outlets are made, and
// jbox_ready comes last, when the box is complete.
void *testbox_make(t_kivclass *c, long argc, t_atom *argv)
{
    auto *x = static_cast<TestBox *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN, argc, argv);
    // The box is its own held object, as there is no separate object inside it.
    x->b.heldobject = &x->b.ob;
    // The box dictionary is expected in the second atom. With fewer than two atoms d is null, and
    // dict_long then gives one inlet and one outlet.
    t_dictionary *d = argc > 1 ? reinterpret_cast<t_dictionary *>(atom_getobj(argv + 1)) : nullptr;
    const t_atom_long ins = dict_long(d, "test_ins", 1), outs = dict_long(d, "test_outs", 1);
    x->proxies = nullptr;
    x->nproxies = 0;
    if (ins > 1)
        x->proxies = static_cast<t_object **>(sysmem_newptrclear(long((ins - 1) * sizeof(t_object *))));
    // The first inlet belongs to the box itself, so proxies are needed for the others alone. They
    // are made from the highest number down: with test_ins at 3 the loop makes inlet 2, then inlet
    // 1, and nproxies ends at 2. If the array could not be allocated the loop does not run.
    for (t_atom_long i = ins - 1; i >= 1 && x->proxies; i--)
        x->proxies[x->nproxies++] = reinterpret_cast<t_object *>(proxy_new(x, i, nullptr));
    for (t_atom_long i = 0; i < outs; i++)
        outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

void *testbox_new(t_symbol *, long argc, t_atom *argv)
{
    return testbox_make(s_testbox, argc, argv);
}

void *otherbox_new(t_symbol *, long argc, t_atom *argv)
{
    return testbox_make(s_otherbox, argc, argv);
}

// Made from its box dictionary alone, which names the patcher under "#P".
void *dictbox_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<TestBox *>(object_alloc(s_dictbox));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN, argc, argv);
    x->b.heldobject = &x->b.ob;
    // This box has no extra inlets, but the proxy fields must still be set, because testbox_free
    // is the free routine of this class too and reads them.
    x->proxies = nullptr;
    x->nproxies = 0;
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

// The box part is taken down first, then the proxies it leaves to its owner, and the array last,
// since the loop reads the pointers from it.
void testbox_free(TestBox *x)
{
    jbox_free(&x->b);
    for (long i = 0; i < x->nproxies; i++)
        if (x->proxies[i])
            object_free(x->proxies[i]);
    sysmem_freeptr(x->proxies);
}

// A test box with a colour whose object default is declared, as colour
// defaults are, in the attribute's own type.
struct ColorBox {
    // Being first lets testbox_make and testbox_free treat a ColorBox as a TestBox. Neither
    // touches the colour, which is reached through the testcolor attribute.
    TestBox t;
    double color[4];
};

t_kivclass *s_colorbox = nullptr;

void *colorbox_new(t_symbol *, long argc, t_atom *argv)
{
    return testbox_make(s_colorbox, argc, argv);
}

t_kivclass *make_box_class(const char *name, void *(*fn)(t_symbol *, long, t_atom *),
                           long size = sizeof(TestBox))
{
    // The size given here is what object_alloc reserves, so a class with a larger struct must pass
    // its own size. For kvcolorbox the default would leave no room for the four doubles of the
    // colour.
    t_kivclass *c = class_new(name, as_method(fn), as_method(testbox_free), size, nullptr, A_GIMME, 0);
    jbox_initclass(c, 0);
    class_register(sym("box"), c);
    return c;
}

// ---------------------------------------------------------------- a view that records what it hears

struct FakeView {
    t_object ob;
    char visible;
    char locked;
    char presentation;
    char autolockunselected;
    double zoomfactor;
    t_object *selected; // the one selected box, or null
    // This points at the fixture's list and is not a list of its own, because object_alloc would
    // not construct a std::vector member. With a null pointer the handlers record nothing.
    std::vector<std::string> *heard;
};

t_kiv_err view_getselected(FakeView *v, t_object *, long *ac, t_atom **av)
{
    // A caller may hand in its own array or a null pointer; with null, or no room for one atom, a
    // new array is made. The count then says 1 or 0, and with 0 the atom holds nothing to be read.
    if (!*av || *ac < 1)
        *av = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    *ac = v->selected ? 1 : 0;
    if (v->selected)
        atom_setobj(*av, v->selected);
    return 0;
}

// As the patcher view takes it: count, boxes, data, reveal, animate,
// persistent.
void *view_tinge(FakeView *v, long argc, t_atom *argv, t_atom *, long, long, long)
{
    // The text holds the count and whether the first atom has an object: one selected box gives
    // "tinge 1 box". With a count of 0 the atoms are not looked at.
    if (v->heard)
        v->heard->push_back("tinge " + std::to_string(argc) + (argc && atom_getobj(argv) ? " box" : ""));
    return nullptr;
}

// A box class whose own hit test lets every click through.
long box_hittest_none(t_object *, t_object *, t_pt *)
{
    return 0;
}

t_kivclass *s_view = nullptr;

// Builds the text the tests compare, from the message name and its first argument if that is a
// symbol, such as "boxnotify free". The object that may follow is left out, as its address differs
// from run to run.
std::string describe(t_symbol *s, long argc, t_atom *argv)
{
    std::string out = s->name;
    if (argc >= 1 && atom_gettype(argv) == A_SYM)
        out += std::string(" ") + atom_getsym(argv)->name;
    return out;
}

void view_boxnotify(FakeView *v, t_symbol *s, long argc, t_atom *argv)
{
    if (!v->heard)
        return;
    v->heard->push_back(describe(s, argc, argv));
    // A view told that a box or cord goes may still ask it about itself.
    if (argc >= 2 && atom_getsym(argv) == sym("free") &&
        object_isnogood(static_cast<t_object *>(atom_getobj(argv + 1))))
        v->heard->push_back("handed a freed object");
}

// ---------------------------------------------------------------- a client of the patcher

std::vector<std::string> g_client;
t_kivclass *s_client = nullptr;

t_kiv_err client_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *)
{
    // Attribute changes are dropped here, so a test that sets an attribute sees just the message
    // announced by name, such as "locked_bgcolor". The list is global because the client is a bare
    // t_object with no field for it.
    if (msg != sym("attr_modified"))
        g_client.push_back(msg->name);
    return 0;
}

using modeltest::members;

class PatcherPaste : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_initclass();
        jpatchline_initclass();
        jbogus_initclass();
        jpatcher_editing_init();
        // The classes stay registered for the life of the process, while this set-up runs again
        // when the suite is repeated in one process. The pointer set in the first round keeps them
        // from being registered twice.
        if (!s_testbox) {
            s_testbox = make_box_class("kvtestbox", testbox_new);
            s_otherbox = make_box_class("kvotherbox", otherbox_new);
            s_colorbox = make_box_class("kvcolorbox", colorbox_new, sizeof(ColorBox));
            class_addattr(s_colorbox, attr_offset_array_new("testcolor", sym("float64"), 4, 0, nullptr,
                                                            nullptr, 0, offsetof(ColorBox, color)));
            // The declared default is the same colour as oldv in the test of changed defaults
            // below. Change one and the other must follow, or no box there would hold the old
            // value.
            class_attr_addattr_parse(s_colorbox, "testcolor", "defaultname", sym("float64"), 0,
                                     "0.1 0.2 0.3 1.");
            s_dictbox = class_new("kvdictbox", as_method(dictbox_new), as_method(testbox_free),
                                  sizeof(TestBox), nullptr, A_GIMME, 0);
            jbox_initclass(s_dictbox, 0);
            // Of the four box classes this one alone carries the flag, and it is set before the
            // class is registered.
            s_dictbox->flags |= CLASS_FLAG_NEWDICTIONARY;
            class_register(sym("box"), s_dictbox);
            s_view = class_new("kvtestview", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
            class_addattr(s_view, attr_offset_new("visible", sym("char"), 0, nullptr, nullptr,
                                                  offsetof(FakeView, visible)));
            class_addattr(s_view, attr_offset_new("locked", sym("char"), 0, nullptr, nullptr,
                                                  offsetof(FakeView, locked)));
            class_addattr(s_view, attr_offset_new("presentation", sym("char"), 0, nullptr, nullptr,
                                                  offsetof(FakeView, presentation)));
            class_addattr(s_view, attr_offset_new("autolockunselected", sym("char"), 0, nullptr, nullptr,
                                                  offsetof(FakeView, autolockunselected)));
            class_addattr(s_view, attr_offset_new("zoomfactor", sym("float64"), 0, nullptr, nullptr,
                                                  offsetof(FakeView, zoomfactor)));
            class_addattr(
                s_view, attribute_new("selectedboxes", sym("atom"), 0, as_method(view_getselected), nullptr));
            class_addmethod(s_view, as_method(view_tinge), "tinge", A_CANT, 0);
            // Just kvotherbox gets a hit test of its own. In a locked view a click in the middle
            // of a kvtestbox therefore lands on the box, while the same click on a kvotherbox
            // finds nothing.
            class_addmethod(s_otherbox, as_method(box_hittest_none), "hittest", A_CANT, 0);
            // One handler serves three messages, since the message name it receives becomes the
            // first word of the recorded text.
            for (const char *m : {"boxnotify", "linenotify", "patchernotify"})
                class_addmethod(s_view, as_method(view_boxnotify), m, A_GIMME, 0);
            class_register(sym("nobox"), s_view);
            s_client = class_new("kvtestclient", nullptr, nullptr, sizeof(t_object), nullptr, 0);
            class_addmethod(s_client, as_method(client_notify), "notify", A_CANT, 0);
            class_register(sym("nobox"), s_client);
        }
    }

    void SetUp() override
    {
        m_patcher = modeltest::new_patcher();
        console_rows();
    }

    void TearDown() override
    {
        // Waiting notifications are run first, while the views, clients and boxes they may concern
        // still exist. linklist_chuckobject takes a view out of the list without freeing it, so
        // object_free has to follow. The patcher goes last, after everything that was attached to
        // it.
        drain();
        for (t_object *v : m_views) {
            linklist_chuckobject(m_patcher->views, v);
            object_free(v);
        }
        for (t_object *c : m_clients)
            object_free(c);
        modeltest::free_patcher(m_patcher);
    }

    t_object *p() { return &m_patcher->ob; }

    // Runs the work waiting in the scheduler's queue. Tests check what was heard before and after
    // this call to tell messages sent at once from those put off.
    static void drain() { sched_dequeue(); }

    FakeView *add_view(char visible = 1)
    {
        auto *v = static_cast<FakeView *>(object_alloc(s_view));
        v->visible = visible;
        v->zoomfactor = 1;
        // All views of a test write to the same list, so the number of entries shows how many
        // views were told, but not which ones.
        v->heard = &m_heard;
        // The view is put straight into the patcher's list; the copy in m_views is what TearDown
        // uses to take it out and free it.
        linklist_append(m_patcher->views, v);
        m_views.push_back(&v->ob);
        return v;
    }

    void listen()
    {
        auto *c = static_cast<t_object *>(object_alloc(s_client));
        // Attaching makes the patcher's notifications arrive in client_notify. The global list is
        // then cleared, because it still holds what an earlier test left in it.
        object_attach_byptr_register(c, p(), sym("nobox"));
        m_clients.push_back(c);
        g_client.clear();
    }

    // Pastes JSON text; the dictionary is freed afterwards.
    void paste(const std::string &json) { modeltest::paste_json(p(), json); }

    std::vector<std::string> box_ids() const { return modeltest::box_ids(m_patcher); }

    // Each cord as "src:outlet>dst:inlet", sorted.
    std::vector<std::string> cords() const { return modeltest::cord_texts(m_patcher); }

    // Gives null when no box has the id. Tests look boxes up again after a paste, removal or
    // replacement, as an old pointer may no longer be the box of that id.
    t_object *box(const char *id) { return jpatcher_getboxfromid(p(), sym(id)); }

    // A message with a free list of atoms: its handler's answer.
    long send(const char *msg, long argc, t_atom *argv)
    {
        // typedmess answers with a pointer-sized value. Going through intptr_t makes it a number
        // again, so a handler's -1 is seen as -1.
        return static_cast<long>(reinterpret_cast<intptr_t>(typedmess(p(), sym(msg), short(argc), argv)));
    }

    t_jpatcher *m_patcher = nullptr;
    std::vector<t_object *> m_views, m_clients;
    std::vector<std::string> m_heard;
};

// The y position is 20 and the size 40 by 20 in each of these boxes; just x can be chosen. The two
// test_ entries are read back by testbox_make, and 2 inlets and 2 outlets are the default.
std::string boxjson(const char *id, const char *cls = "kvtestbox", int ins = 2, int outs = 2, int x = 10)
{
    return std::string(R"({"box":{"kivclass":")") + cls + R"(","id":")" + id + R"(","patching_rect":[)" +
           std::to_string(x) + R"(,20,40,20],"test_ins":)" + std::to_string(ins) + R"(,"test_outs":)" +
           std::to_string(outs) + "}}";
}

// Outlets and inlets count from 0. The numbers are written as given, negative ones too, which the
// test of bad cords uses.
std::string linejson(const char *src, int outlet, const char *dst, int inlet)
{
    return std::string(R"({"patchline":{"source":[")") + src + "\"," + std::to_string(outlet) +
           R"(],"destination":[")" + dst + "\"," + std::to_string(inlet) + "]}}";
}

std::string patcherjson(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                        const std::string &extra = "")
{
    // Text passed in extra lands directly before the "boxes" key, so it has to end with a comma
    // unless it is empty.
    std::string s = R"({"patcher":{)" + extra + R"("boxes":[)";
    for (size_t i = 0; i < boxes.size(); i++)
        s += (i ? "," : "") + boxes[i];
    s += R"(],"lines":[)";
    for (size_t i = 0; i < lines.size(); i++)
        s += (i ? "," : "") + lines[i];
    return s + "]}}";
}

// ---------------------------------------------------------------- pasting

TEST_F(PatcherPaste, BoxesInDocumentOrderRebuildTheStackingOrderAndCordsConnect)
{
    paste(patcherjson({boxjson("obj-1"), boxjson("obj-2"), boxjson("obj-3")},
                      {linejson("obj-1", 0, "obj-2", 1), linejson("obj-2", 1, "obj-3", 0)}));
    // The document lists the front-most box first; the list starts at the back.
    EXPECT_EQ(box_ids(), (std::vector<std::string>{"obj-3", "obj-2", "obj-1"}));
    EXPECT_EQ(cords(), (std::vector<std::string>{"obj-1:0>obj-2:1", "obj-2:1>obj-3:0"}));
    // The name changes of a paste last only as long as the paste.
    EXPECT_EQ(m_patcher->namechanges, nullptr);
}

TEST_F(PatcherPaste, CollidingIdsAreRemappedAndTheirCordsFollowTheCopies)
{
    const std::string doc =
        patcherjson({boxjson("obj-1"), boxjson("obj-2")}, {linejson("obj-1", 0, "obj-2", 0)});
    paste(doc);
    // Both ids are taken by the time of the second paste, so its boxes need new ones. The test
    // does not predict those ids; it checks that the second cord starts at something other than
    // obj-1 and ends at something other than obj-2.
    paste(doc);
    const std::vector<std::string> ids = box_ids();
    // Four boxes and two cords rule out both a copy that was dropped and a cord that was joined to
    // the originals a second time.
    ASSERT_EQ(ids.size(), 4u);
    const std::vector<std::string> all = cords();
    ASSERT_EQ(all.size(), 2u);
    // One cord joins the originals, the other the two copies.
    EXPECT_EQ(all[0].find("obj-1:0>obj-2:0") != std::string::npos ||
                  all[1].find("obj-1:0>obj-2:0") != std::string::npos,
              true);
    for (const std::string &c : all)
        if (c != "obj-1:0>obj-2:0") {
            EXPECT_EQ(c.find("obj-1:"), std::string::npos) << c;
            EXPECT_EQ(c.find(">obj-2:"), std::string::npos) << c;
        }
}

TEST_F(PatcherPaste, BadCordsAreSkippedWithAMessageAndTheRestLoads)
{
    struct Case {
        std::string line;
        const char *posted; // a piece of the error, or null when nothing is posted here
    };
    const Case cases[] = {
        {linejson("obj-1", 0, "obj-9", 0), "no box with id obj-9"},
        {linejson("obj-1", -1, "obj-2", 0), "negative outlet or inlet"},
        {linejson("obj-1", 0, "obj-2", -3), "negative outlet or inlet"},
        {R"({"patchline":{"source":["obj-1"],"destination":["obj-2",0]}})",
         "without a source or destination"},
        {linejson("obj-1", 0, "obj-2", 0), "duplicate skipped"},
        {R"({"notapatchline":{}})", nullptr},
        {"7", nullptr},
    };
    // The bad cords stand between two good ones. The duplicate case needs the first good cord to
    // be there already, and the last one connects only if loading goes on past all the bad
    // entries.
    std::vector<std::string> lines = {linejson("obj-1", 0, "obj-2", 0)};
    for (const Case &c : cases)
        lines.push_back(c.line);
    lines.push_back(linejson("obj-2", 1, "obj-1", 1));
    paste(patcherjson({boxjson("obj-1"), boxjson("obj-2")}, lines));
    EXPECT_EQ(cords(), (std::vector<std::string>{"obj-1:0>obj-2:0", "obj-2:1>obj-1:1"}));
    const std::vector<ConsoleRow> rows = console_rows();
    for (const Case &c : cases) {
        // The last two entries are not cords at all; they are checked through the list of cords
        // alone, with no message looked for.
        if (!c.posted)
            continue;
        bool found = false;
        for (const ConsoleRow &r : rows)
            found = found || r.text.find(c.posted) != std::string::npos;
        EXPECT_TRUE(found) << c.posted;
    }
}

TEST_F(PatcherPaste, AnUnknownClassBecomesAPlaceholderThatKeepsItsDictionary)
{
    // Outlet 3 is the fourth one, as numbering starts at 0, so a placeholder with a fixed small
    // number of outlets would lose this cord.
    paste(
        patcherjson({boxjson("obj-1", "nosuchthing"), boxjson("obj-2")}, {linejson("obj-1", 3, "obj-2", 0)}));
    t_object *b = box("obj-1");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(reinterpret_cast<t_jbox *>(b)->bogus);
    EXPECT_TRUE(posted(console_rows(), "nosuchthing: no such object", 1));
    // The placeholder grew the outlet the cord asked for.
    EXPECT_EQ(cords(), (std::vector<std::string>{"obj-1:3>obj-2:0"}));
}

TEST_F(PatcherPaste, APasteWithoutAppversionGetsTheFallbackVersion)
{
    // The dictionary is pasted directly and kept, because the version is written into the pasted
    // dictionary itself and has to be read from it afterwards.
    t_dictionary *d = dictionary_fromjson(patcherjson({boxjson("obj-1")}, {}).c_str());
    jpatcher_pastefromdictionary(p(), d);
    t_object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, sym("patcher"), &inner), 0);
    t_object *version = nullptr;
    EXPECT_EQ(dictionary_getdictionary(reinterpret_cast<t_dictionary *>(inner), sym("appversion"), &version),
              0);
    // Starting from 0 keeps a lookup that fails from passing for the expected 5.
    t_atom_long major = 0;
    dictionary_getlong(reinterpret_cast<t_dictionary *>(version), sym("major"), &major);
    EXPECT_EQ(major, 5);
    object_free(d);
}

TEST_F(PatcherPaste, TheOffsetMovesPastedBoxesInPatchingOnly)
{
    // The box is written at 10, 20, so an offset of 20 each way puts it at 30, 40. The offset
    // stays with the patcher after the paste, hence the reset at the end.
    jpatcher_setoffset(p(), 20, 20);
    paste(patcherjson({boxjson("obj-1")}, {}));
    t_rect r = reinterpret_cast<t_jbox *>(box("obj-1"))->patching_rect;
    EXPECT_DOUBLE_EQ(r.x, 30);
    EXPECT_DOUBLE_EQ(r.y, 40);
    jpatcher_setoffset(p(), 0, 0);
}

TEST_F(PatcherPaste, UniqueBoxNamesCountUpPastTakenNames)
{
    t_object *held = nullptr;
    hashtab_storeflags(m_patcher->varnames, sym("n"), held ? held : p(), 2);
    hashtab_storeflags(m_patcher->varnames, sym("n[1]"), p(), 2);
    // Both "n" and "n[1]" are taken, so the first free name is "n[2]". A name that is not in the
    // table comes back as it is, without a number.
    EXPECT_EQ(jpatcher_uniqueboxname(p(), sym("n")), sym("n[2]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p(), sym("free")), sym("free"));
    // The entries were stored by hand with the patcher itself as their value, not a box, so they
    // are removed before the patcher is freed.
    hashtab_clear(m_patcher->varnames);
}

// ---------------------------------------------------------------- messages

TEST_F(PatcherPaste, NewobjectMakesABoxOrAPlaceholder)
{
    t_dictionary *d = dictionary_fromjson(boxjson("obj-7").c_str());
    t_atom a = {}, rv = {};
    atom_setobj(&a, d);
    // The status and the new box come back separately: 0 for success, and the box in rv. The
    // dictionary remains the caller's and is freed after the call.
    EXPECT_EQ(object_method_typed(p(), sym("newobject"), 1, &a, &rv), 0);
    EXPECT_EQ(atom_getobj(&rv), box("obj-7"));
    EXPECT_EQ(m_patcher->lastnewbox, box("obj-7"));
    object_free(d);

    // A placeholder from a position alone is 100 by 20.
    d = dictionary_fromjson(R"({"box":{"kivclass":"nosuchthing","id":"obj-8","patching_position":[10,20]}})");
    atom_setobj(&a, d);
    object_method_typed(p(), sym("newobject"), 1, &a, &rv);
    ASSERT_NE(box("obj-8"), nullptr);
    const t_rect r = reinterpret_cast<t_jbox *>(box("obj-8"))->patching_rect;
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), std::vector<double>({10, 20, 100, 20}));
    object_free(d);

    d = dictionary_fromjson(R"({"box":{"id":"obj-9"}})");
    atom_setobj(&a, d);
    // Without a class name there is nothing to make, not even a placeholder, so the message
    // answers with an error.
    EXPECT_NE(object_method_typed(p(), sym("newobject"), 1, &a, &rv), 0);
    object_free(d);
}

TEST_F(PatcherPaste, NewpatchlineConnectsAndRefusesADuplicate)
{
    paste(patcherjson({boxjson("obj-1"), boxjson("obj-2")}, {}));
    t_dictionary *d = dictionary_fromjson(linejson("obj-1", 1, "obj-2", 1).c_str());
    t_atom a = {}, rv = {};
    atom_setobj(&a, d);
    EXPECT_EQ(object_method_typed(p(), sym("newpatchline"), 1, &a, &rv), 0);
    EXPECT_NE(atom_getobj(&rv), nullptr);
    // A refused duplicate still answers 0; it can be told from success by the empty result alone.
    // A caller that checks just the status would take it for a new cord.
    EXPECT_EQ(object_method_typed(p(), sym("newpatchline"), 1, &a, &rv), 0);
    EXPECT_EQ(atom_getobj(&rv), nullptr);
    EXPECT_EQ(cords(), (std::vector<std::string>{"obj-1:1>obj-2:1"}));
    object_free(d);
}

TEST_F(PatcherPaste, RemoveTakesTheCordsFirstAndViewsHearOfItWhileTheyAreThere)
{
    paste(patcherjson({boxjson("obj-1"), boxjson("obj-2"), boxjson("obj-3")},
                      {linejson("obj-1", 0, "obj-2", 0), linejson("obj-2", 0, "obj-3", 0)}));
    // The news of the pasted boxes is delivered before the view is added, so that the list below
    // holds nothing but the removal.
    drain();
    add_view();
    m_heard.clear();
    t_atom a = S("obj-2");
    EXPECT_EQ(send("remove", 1, &a), 0);
    EXPECT_EQ(box("obj-2"), nullptr);
    EXPECT_TRUE(cords().empty());
    // obj-2 has one cord coming in and one going out, so two cords go before the box. The list is
    // complete before the queue is run and does not grow afterwards, so the removal is told at
    // once and once.
    const std::vector<std::string> told{"linenotify free", "linenotify free", "boxnotify free"};
    EXPECT_EQ(m_heard, told);
    drain();
    EXPECT_EQ(m_heard, told);
    EXPECT_EQ(box_ids(), (std::vector<std::string>{"obj-3", "obj-1"}));
    // Both ends of a cord in one message, one of them named twice.
    paste(patcherjson({boxjson("obj-4"), boxjson("obj-5")}, {linejson("obj-4", 0, "obj-5", 0)}));
    // By the third atom obj-4 has already been dealt with, so the handler must cope with a name
    // given twice. The cord between the two boxes must likewise be removed once, though both its
    // ends are named.
    t_atom both[3] = {S("obj-4"), S("obj-5"), S("obj-4")};
    EXPECT_EQ(send("remove", 3, both), 0);
    EXPECT_EQ(box_ids(), (std::vector<std::string>{"obj-3", "obj-1"}));
    EXPECT_TRUE(cords().empty());
}

TEST_F(PatcherPaste, ReplaceKeepsPlaceIdAndFittingCords)
{
    // The three cords cover the cases: one into inlet 0, which the new box has too, one out of
    // outlet 2 and one into inlet 2, which it does not have.
    paste(patcherjson({boxjson("obj-1"), boxjson("obj-2", "kvtestbox", 3, 3, 50), boxjson("obj-3")},
                      {linejson("obj-1", 0, "obj-2", 0), linejson("obj-2", 2, "obj-3", 0),
                       linejson("obj-1", 1, "obj-2", 2)}));
    t_dictionary *tmpl =
        dictionary_fromjson(R"({"boxes":[{"box":{"kivclass":"kvotherbox","patching_rect":[0,0,80,30],)"
                            R"("test_ins":2,"test_outs":1}}]})");
    t_atom av[2];
    // The template comes first and the names of the boxes to replace follow it. The template stays
    // the caller's and is freed at the end.
    atom_setobj(av, tmpl);
    av[1] = S("obj-2");
    EXPECT_EQ(send("replace", 2, av), 0);
    t_object *b = box("obj-2");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_classname(b), sym("kvotherbox"));
    const t_rect r = reinterpret_cast<t_jbox *>(b)->patching_rect;
    // Position comes from the old box and size from the template: 50, 20 is kept while 40 by 20
    // becomes 80 by 30. The template's own position of 0, 0 is ignored.
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), std::vector<double>({50, 20, 80, 30}));
    EXPECT_EQ(box_ids(), (std::vector<std::string>{"obj-3", "obj-2", "obj-1"}));
    // Outlet 2 and inlet 2 are gone on the new box; inlet 0 remains.
    EXPECT_EQ(cords(), (std::vector<std::string>{"obj-1:0>obj-2:0"}));
    object_free(tmpl);
}

TEST_F(PatcherPaste, ConnectByIndexAndColourAndDisconnect)
{
    paste(patcherjson({boxjson("obj-1"), boxjson("obj-2")}, {}));
    // Index 0 is the back-most box: obj-2.
    t_atom av[5] = {L(0), L(0), L(1), L(1), L(-1)};
    EXPECT_EQ(send("connect", 5, av), 0);
    EXPECT_EQ(cords(), (std::vector<std::string>{"obj-2:0>obj-1:1"}));
    auto *cord = reinterpret_cast<t_jpatchline *>(linklist_getindex(m_patcher->lines, 0));
    EXPECT_TRUE(cord->hidden);
    // The same first four atoms name a cord that now exists, so the second attempt is refused with
    // -1.
    EXPECT_EQ(send("connect", 4, av), -1);
    t_atom bad[2] = {S("x"), L(0)};
    EXPECT_EQ(send("connect", 2, bad), -1);
    EXPECT_TRUE(posted(console_rows(), "patcher: connect: invalid arguments", 1));
    t_atom d[4];
    // Here the boxes are given as objects instead of indices, in the same order of source, outlet,
    // destination and inlet. Sending it again answers -1, as the cord is gone.
    atom_setobj(d, box("obj-2"));
    d[1] = L(0);
    atom_setobj(d + 2, box("obj-1"));
    d[3] = L(1);
    EXPECT_EQ(send("disconnect", 4, d), 0);
    EXPECT_TRUE(cords().empty());
    EXPECT_EQ(send("disconnect", 4, d), -1);
}

// ---------------------------------------------------------------- notifications

TEST_F(PatcherPaste, NotificationsReachViewsAndClientsOnlyAfterTheOperation)
{
    add_view();
    listen();
    jpatcher_patchernotify(p(), sym("title"));
    // The repeat is deliberate: equal notifications waiting together are not merged, so both the
    // client and the view must hear the title twice.
    jpatcher_patchernotify(p(), sym("title"));
    EXPECT_TRUE(g_client.empty());
    EXPECT_TRUE(m_heard.empty());
    drain();
    EXPECT_EQ(g_client, (std::vector<std::string>{"title", "title"}));
    EXPECT_EQ(m_heard, (std::vector<std::string>{"patchernotify title", "patchernotify title"}));
}

// The two canvas colours take one to four numbers, completed with 0 and an
// opaque alpha, and tell the views, which repaint the canvas.
TEST_F(PatcherPaste, BackgroundColoursAreCompletedAndAnnounced)
{
    add_view();
    listen();
    // The name heard can differ from the attribute set: editing_bgcolor is announced as "bgcolor".
    // Two numbers such as 0.2 0.3 become 0.2, 0.3, 0, 1, and of five numbers the fifth is ignored.
    const struct {
        const char *attr, *text, *heard;
        std::vector<double> colour;
    } cases[] = {
        {"locked_bgcolor", "0.2 0.3", "locked_bgcolor", {0.2, 0.3, 0, 1}},
        {"locked_bgcolor", "0.1 0.2 0.3 0.4 0.9", "locked_bgcolor", {0.1, 0.2, 0.3, 0.4}},
        {"editing_bgcolor", "0.5", "bgcolor", {0.5, 0, 0, 1}},
        {"editing_bgcolor", "0.6 0.7 0.8", "bgcolor", {0.6, 0.7, 0.8, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + c.text);
        long ac = 0;
        t_atom *av = nullptr;
        // With a count of 0 and a null pointer, atom_setparse makes the array itself, so it is
        // freed after each case.
        atom_setparse(&ac, &av, c.text);
        EXPECT_EQ(object_attr_setvalueof(p(), sym(c.attr), ac, av), 0);
        sysmem_freeptr(av);
        const t_jrgba &got =
            std::string(c.attr) == "locked_bgcolor" ? m_patcher->locked_bgcolor : m_patcher->editing_bgcolor;
        EXPECT_EQ((std::vector<double>{got.red, got.green, got.blue, got.alpha}), c.colour);
        drain();
        EXPECT_EQ(g_client, std::vector<std::string>{c.heard});
        EXPECT_EQ(m_heard, std::vector<std::string>{std::string("patchernotify ") + c.heard});
        // Both lists are emptied after each case, since the checks compare whole lists and would
        // otherwise find the earlier messages too.
        g_client.clear();
        m_heard.clear();
    }
}

TEST_F(PatcherPaste, ABoxFreedBeforeThePassIsNeverShownToTheViews)
{
    add_view();
    paste(patcherjson({boxjson("obj-1")}, {}));
    t_object *b = box("obj-1");
    // The queue is not run between the paste and the deletion, so news of this box is still
    // waiting when it is freed. Delivering that news later would hand the views a pointer to a
    // freed box.
    jpatcher_boxnotify(p(), b, sym("patching_rect"));
    jpatcher_deleteobj(p(), b);
    // The freeing is told while the box is still there.
    EXPECT_EQ(m_heard, (std::vector<std::string>{"boxnotify free"}));
    // A box made afterwards (perhaps where the freed one was) is told of.
    paste(patcherjson({boxjson("obj-2")}, {}));
    drain();
    // "newobject" and the move of the freed box were dropped.
    EXPECT_EQ(m_heard,
              (std::vector<std::string>{"boxnotify free", "boxnotify patching_rect", "boxnotify newobject"}));
}

TEST_F(PatcherPaste, APlainChangeOfAnObjectDefaultReachesWhatStillHoldsTheOldValue)
{
    paste(patcherjson({boxjson("obj-1", "kvcolorbox"), boxjson("obj-2", "kvcolorbox")}, {}));
    auto set = [](t_object *o, const char *attr, const std::vector<double> &v) {
        std::vector<t_atom> av = float_atoms(v);
        object_attr_setvalueof(o, sym(attr), long(av.size()), av.data());
    };
    // The first box and the patcher hold the old default and must change, while the second box has
    // a colour of its own and must keep it. The new numbers are exact in binary, so they can be
    // compared with ==.
    const std::vector<double> oldv{0.1, 0.2, 0.3, 1}, newv{0.5, 0.25, 0.125, 1}, own{0, 0, 0, 1};
    set(box("obj-1"), "testcolor", oldv);
    set(box("obj-2"), "testcolor", own);
    set(p(), "locked_iocolor", {0.45, 0.45, 0.45, 1});
    struct Case {
        t_symbol *classname;
        const char *attr;
        std::vector<double> from;
    };
    const Case cases[] = {{sym("kvcolorbox"), "testcolor", oldv},
                          {object_classname(p()), "locked_iocolor", {0.45, 0.45, 0.45, 1}}};
    for (const Case &c : cases) {
        std::vector<t_atom> from = float_atoms(c.from), to = float_atoms(newv);
        // The change is described by hand and passed straight to jpatcher_notify, without changing
        // the stored defaults. Its value pointers lead into the vectors from and to, which last
        // until the end of the loop body.
        t_defaults_change r{};
        r.defaults = defaults_getinstance();
        r.classname = c.classname;
        r.attrname = sym(c.attr);
        r.oldcount = long(from.size());
        r.oldvalue = from.data();
        r.newcount = long(to.size());
        r.newvalue = to.data();
        jpatcher_notify(p(), sym("nobox"), sym("defaultvaluechanged"), r.defaults, &r);
    }
    EXPECT_EQ(attr_doubles(box("obj-1"), "testcolor"), newv);
    EXPECT_EQ(attr_doubles(box("obj-2"), "testcolor"), own);
    EXPECT_EQ(attr_doubles(p(), "locked_iocolor"), newv);
}

TEST_F(PatcherPaste, MovingADestinationReSortsItsSourceOutletAlsoInTheSourcesFirstPass)
{
    // Whether the source's own creation news is still waiting when the move comes.
    for (const bool fresh : {false, true}) {
        paste(patcherjson({boxjson("src", "kvtestbox", 1, 1, 10), boxjson("one", "kvtestbox", 1, 0, 50),
                           boxjson("two", "kvtestbox", 1, 0, 50)},
                          {linejson("src", 0, "one", 0), linejson("src", 0, "two", 0)}));
        if (!fresh)
            drain();
        // Reads the order in which the source's outlet sends, by walking the connections of outlet
        // 0 and collecting the object each one leads to.
        auto order = [&] {
            std::vector<t_object *> v;
            auto *o = static_cast<t_outlet *>(outlet_nth(box("src"), 0));
            for (t_dll *d = o ? o->o_connections : nullptr; d; d = d->d_next)
                v.push_back(static_cast<t_object *>(d->d_x1));
            return v;
        };
        const std::vector<t_object *> before = order();
        ASSERT_EQ(before.size(), 2u);
        // The first one goes above the other at the same x: the lower one
        // is then the first to be sent to.
        t_rect r;
        // Both rectangles come from the first box, so x and size are equal and the height alone
        // decides: y becomes 0 for the first and 200 for the second. The order must then be the
        // reverse of before, whichever way the cords were first sorted.
        jbox_get_patching_rect(before[0], &r);
        r.y = 0;
        jbox_set_patching_rect(before[0], &r);
        r.y = 200;
        jbox_set_patching_rect(before[1], &r);
        drain();
        EXPECT_EQ(order(), (std::vector<t_object *>{before[1], before[0]})) << fresh;
        // The second round pastes the same ids. With the old boxes still there they would be
        // remapped, and box("src") would find the box of the first round.
        for (const char *id : {"src", "one", "two"})
            jpatcher_deleteobj(p(), box(id));
        drain();
    }
}

TEST_F(PatcherPaste, ScriptingNamesEnterAndLeaveTheNameTable)
{
    paste(patcherjson(
        {R"({"box":{"kivclass":"kvtestbox","id":"obj-1","varname":"alpha","patching_rect":[0,0,20,20]}})"},
        {}));
    t_object *held = nullptr;
    // A lookup answers 0 when the name is found and something else when it is not. After the
    // deletion the name must be gone, or the table would lead to a freed box.
    ASSERT_EQ(hashtab_lookup(m_patcher->varnames, sym("alpha"), &held), 0);
    EXPECT_EQ(held, box("obj-1"));
    jpatcher_deleteobj(p(), box("obj-1"));
    EXPECT_NE(hashtab_lookup(m_patcher->varnames, sym("alpha"), &held), 0);
}

TEST_F(PatcherPaste, RedrawRequestsAreSpooledAndBothKindsGiveOneContentsRedraw)
{
    paste(patcherjson({boxjson("obj-1")}, {}));
    drain();
    add_view();
    m_heard.clear();
    t_object *b = box("obj-1");
    // Asked for both kinds, in either order: the marks add up.
    jbox_redrawcontents(b);
    jbox_redraw(b);
    // Runs the spooled redraw pass directly instead of waiting for it to be scheduled; what it
    // sends still goes through the queue, so drain has to follow.
    jpatcher_redrawqfn(p());
    drain();
    EXPECT_EQ(m_heard, (std::vector<std::string>{"boxnotify redrawcontents"}));
    m_heard.clear();
    jbox_redraw(b);
    jbox_redraw(b);
    jbox_redrawcontents(b);
    // The two kinds are separate bits, so both together make 3, and a repeated request of one kind
    // adds nothing. The pass sets the marks back to 0 and sends one message, with the contents
    // redraw taking the place of the plain one.
    EXPECT_EQ(reinterpret_cast<t_jbox *>(b)->redrawkind, 3);
    jpatcher_redrawqfn(p());
    EXPECT_EQ(reinterpret_cast<t_jbox *>(b)->redrawkind, 0);
    drain();
    EXPECT_EQ(m_heard, (std::vector<std::string>{"boxnotify redrawcontents"}));
    m_heard.clear();
    jbox_redraw(b);
    jpatcher_redrawqfn(p());
    // The first pass has already cleared the mark, so this second one finds nothing to send, and
    // one message is expected.
    jpatcher_redrawqfn(p());
    drain();
    EXPECT_EQ(m_heard, (std::vector<std::string>{"boxnotify redraw"}));
}

TEST_F(PatcherPaste, ACollectivePatcherIsNeverDirty)
{
    EXPECT_EQ(jpatcher_getdirty(p()), 0);
    // The field has a pointer type but is given a plain number here, enough to make the patcher
    // count as changed. With cansave at 0 the answer becomes 0 although the number is still there.
    // Both fields are put back before the patcher is freed.
    m_patcher->cleanserial = reinterpret_cast<t_object *>(intptr_t(3));
    EXPECT_EQ(jpatcher_getdirty(p()), 1);
    m_patcher->cansave = 0;
    EXPECT_EQ(jpatcher_getdirty(p()), 0);
    m_patcher->cansave = 1;
    m_patcher->cleanserial = nullptr;
}

// ---------------------------------------------------------------- hit testing and the tinge

TEST_F(PatcherPaste, HitTestFindsInletsOutletsAndTheBoxByMode)
{
    paste(patcherjson({boxjson("obj-1", "kvtestbox", 2, 2, 100), boxjson("obj-2", "kvotherbox", 1, 1, 200)},
                      {}));
    FakeView *v = add_view();
    t_object *b = box("obj-1");
    const t_rect r = reinterpret_cast<t_jbox *>(b)->patching_rect;
    t_rect in0, out1;
    // The last argument chooses the side, 0 for inlets and 1 for outlets, and the number before
    // the rectangle chooses which one. The cases take their points from these rectangles, so they
    // do not depend on fixed sizes.
    ASSERT_EQ(jbox_ioplacement(b, &v->ob, 0, &in0, nullptr, 0), 0);
    ASSERT_EQ(jbox_ioplacement(b, &v->ob, 1, &out1, nullptr, 1), 0);
    // Just above the top edge, inside the inlet's slop.
    const double above = in0.y - 1.5 + 0.5;
    // The point lies 1 above the top of the inlet. It must also be above the box, where y is 0, or
    // the case would test an ordinary hit inside it.
    ASSERT_LT(above, 0);
    struct Case {
        const char *what;
        char locked, autolock;
        bool selected;
        long flags;
        double x, y; // relative to the box
        long code, index;
    };
    const Case cases[] = {
        {"inlet above the edge", 0, 0, false, 0, in0.x + 1, above, JBOX_HIT_INLET, 0},
        {"cord priority cuts it", 0, 0, false, 8, in0.x + 1, above, JBOX_HIT_NONE, 0},
        {"outlet 1", 0, 0, false, 0, out1.x + 1, out1.y + 1, JBOX_HIT_OUTLET, 1},
        {"middle unlocked", 0, 0, false, 0, r.width / 2, r.height / 2, JBOX_HIT_EDIT, 0},
        {"middle locked", 1, 0, false, 0, r.width / 2, r.height / 2, JBOX_HIT_BOX, 0},
        {"5 outside, selected", 0, 0, true, 0, -5, r.height / 2, JBOX_HIT_NONE, 0},
        {"5 outside, selected, autolock", 0, 1, true, 0, -5, r.height / 2, JBOX_HIT_EDIT, 0},
    };
    for (const Case &c : cases) {
        v->locked = c.locked;
        v->autolockunselected = c.autolock;
        v->selected = c.selected ? b : nullptr;
        long code = -1, index = -1;
        // The position is relative in the table, so the corner of the box is added. Both results
        // start at -1 so that a value never written does not pass, and the index is checked for
        // inlets and outlets alone.
        EXPECT_EQ(jbox_hittest(b, &v->ob, c.flags, &code, &index, r.x + c.x, r.y + c.y), 0) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        if (c.code == JBOX_HIT_INLET || c.code == JBOX_HIT_OUTLET) {
            EXPECT_EQ(index, c.index) << c.what;
        }
    }
    // In a locked view a box whose own hit test answers 0 lets the click through.
    v->locked = 1;
    v->autolockunselected = 0;
    v->selected = nullptr;
    t_object *o = box("obj-2");
    const t_rect ro = reinterpret_cast<t_jbox *>(o)->patching_rect;
    long code = -1, index = -1;
    jbox_hittest(o, &v->ob, 0, &code, &index, ro.x + ro.width / 2, ro.y + ro.height / 2);
    EXPECT_EQ(code, JBOX_HIT_NONE);
}

TEST_F(PatcherPaste, SelectingInOneModeTingesTheOtherModesViewOnly)
{
    paste(patcherjson({boxjson("obj-1")}, {}));
    drain();
    FakeView *patching = add_view();
    FakeView *presenting = add_view();
    FakeView *same = add_view();
    // One of the three views is set to presentation. The view that reports the selection and the
    // third one are in the other mode, so one entry in the shared list means that neither of them
    // was tinged.
    presenting->presentation = 1;
    patching->locked = presenting->locked = same->locked = 0;
    patching->selected = box("obj-1");
    m_heard.clear();
    t_object *attr = object_attr_get(&patching->ob, sym("selectedboxes"));
    jpatcher_notify(p(), sym("nobox"), sym("attr_modified"), &patching->ob, attr);
    // Only the presentation view is of the other mode.
    EXPECT_EQ(m_heard, (std::vector<std::string>{"tinge 1 box"}));
    m_heard.clear();
    // While a drag is under way selection changes are held back; the end of the drag then sends
    // the tinge once, for the selection as it stands.
    jpatcher_notify(p(), sym("nobox"), sym("startdrag"), &patching->ob, nullptr);
    jpatcher_notify(p(), sym("nobox"), sym("attr_modified"), &patching->ob, attr);
    EXPECT_TRUE(m_heard.empty());
    jpatcher_notify(p(), sym("nobox"), sym("enddrag"), &patching->ob, nullptr);
    EXPECT_EQ(m_heard, (std::vector<std::string>{"tinge 1 box"}));
}

TEST_F(PatcherPaste, ScriptingNamesReachPvarsOnlyAfterLoadingAndLoadbang)
{
    paste(patcherjson({boxjson("obj-1")}, {}));
    drain();
    listen();
    t_object *b = box("obj-1");
    // The order copies a real renaming: the old name is withdrawn while the box still has it, then
    // the field changes, then the new name is announced. Announcing it in another order would
    // leave the table unable to match the name to its box.
    auto rename = [&](const char *name) {
        jpatcher_boxnotify(p(), b, sym("varname_unset"));
        reinterpret_cast<t_jbox *>(b)->varname = sym(name);
        jpatcher_boxnotify(p(), b, sym("varname_set"));
    };
    auto told = [&] { return std::count(g_client.begin(), g_client.end(), "varname_set"); };
    // Before its loadbang the name table learns the name, the pvars do not.
    m_patcher->loadbang_serial = 0;
    rename("beta");
    drain();
    drain();
    t_object *held = nullptr;
    EXPECT_EQ(hashtab_lookup(m_patcher->varnames, sym("beta"), &held), 0);
    EXPECT_EQ(told(), 0);
    m_patcher->loadbang_serial = 1;
    rename("gamma");
    EXPECT_EQ(told(), 0);
    drain();
    drain();
    EXPECT_EQ(told(), 1);
    EXPECT_NE(hashtab_lookup(m_patcher->varnames, sym("beta"), &held), 0);
    // The second renaming withdraws "beta" and sets "gamma", one message each. A count of 2 would
    // mean that the first renaming had been kept back and sent late.
    EXPECT_EQ(std::count(g_client.begin(), g_client.end(), "varname_unset"), 1);
}

TEST_F(PatcherPaste, SpooledMovesMarkBoxesAndLeaveCordsForTheMarkedUpdate)
{
    paste(patcherjson({boxjson("obj-1"), boxjson("obj-2")}, {linejson("obj-1", 0, "obj-2", 0)}));
    drain();
    add_view();
    auto changed = [&] { return std::count(m_heard.begin(), m_heard.end(), "linenotify linechanged"); };
    t_pt to = {200, 200};
    // Unspooled: the cord follows the moved box.
    m_heard.clear();
    jbox_set_patching_position(box("obj-2"), &to);
    drain();
    drain();
    // At least one is asked for and not an exact number, as the test fixes only that the cord is
    // told of the move, not how often.
    EXPECT_GE(changed(), 1);

    // Spooling is turned on first, then a fresh set of marks is pushed and emptied, so that marks
    // found later come from the move below. The two calls at the end undo this in reverse order.
    jpatcher_spoolrect_set(p(), 1);
    jpatcher_box_pushtemp(p());
    jpatcher_box_cleartemp(p());
    m_heard.clear();
    to = {300, 300};
    jbox_set_patching_position(box("obj-2"), &to);
    drain();
    drain();
    EXPECT_EQ(changed(), 0);
    // The move leaves a mark on obj-2 in place of the cord's update, and none on obj-1, which did
    // not move.
    EXPECT_NE(jpatcher_box_checktemp(p(), box("obj-2")), 0u);
    EXPECT_EQ(jpatcher_box_checktemp(p(), box("obj-1")), 0u);
    // Each cord is asked to update if a box at one of its ends is marked. This cord ends at the
    // marked obj-2, so the change held back above is now told.
    for (t_object *c : members(m_patcher->lines))
        jpatchline_updateifboxmarked_func(c);
    drain();
    EXPECT_GE(changed(), 1);
    jpatcher_box_poptemp(p());
    jpatcher_spoolrect_set(p(), 0);
}

TEST_F(PatcherPaste, NotificationsFromAnotherThreadAreDeliveredOnTheMainThread)
{
    paste(patcherjson({boxjson("obj-1")}, {}));
    drain();
    add_view();
    m_heard.clear();
    t_object *b = box("obj-1");
    // The thread is joined before the check, so the empty list shows that delivery waits for the
    // main thread's queue, and not that the other thread was merely slow.
    std::thread([&] { jpatcher_boxnotify(p(), b, sym("redraw")); }).join();
    EXPECT_TRUE(m_heard.empty());
    drain();
    EXPECT_EQ(m_heard, (std::vector<std::string>{"boxnotify redraw"}));
}

// ---------------------------------------------------------------- the old creation messages and the log

TEST_F(PatcherPaste, OldCreationMessagesPrepareTheirArguments)
{
    struct Case {
        const char *cls;
        std::vector<t_atom> in;
        t_kiv_err result;
        const char *cls_out;
        long count_out;     // prepared atoms
        const char *second; // the symbol after the patcher, or null
    };
    // In the first case "com" turns into the class comment, with four atoms: the patcher, the
    // symbol twobytecomment and two more. In the second the name after "user" becomes the class,
    // leaving the patcher and one argument. A number in place of the name is refused.
    const Case cases[] = {
        {"user", {S("com"), L(1), L(2)}, 0, "comment", 4, "twobytecomment"},
        {"user", {S("kvsomething"), L(5)}, 0, "kvsomething", 2, nullptr},
        {"user", {L(3)}, -1, "user", 0, nullptr},
        {"vpicture", {L(1)}, 0, "fpic", 2, nullptr},
    };
    for (const Case &c : cases) {
        // The class symbol is passed by address because the call may replace it, as it does when
        // "vpicture" becomes "fpic".
        t_symbol *cls = sym(c.cls);
        long n = -1;
        t_atom *out = nullptr;
        std::vector<t_atom> in = c.in;
        EXPECT_EQ(jpatcher_newinstance_prepareargs(p(), &cls, long(in.size()), in.data(), &n, &out), c.result)
            << c.cls;
        // After a refusal there is no prepared list to look at or free, so the count and symbol in
        // the table are not compared for such a case.
        if (c.result != 0)
            continue;
        EXPECT_EQ(cls, sym(c.cls_out)) << c.cls;
        ASSERT_EQ(n, c.count_out) << c.cls;
        EXPECT_EQ(atom_getobj(out), p());
        if (c.second) {
            EXPECT_EQ(atom_getsym(out + 1), sym(c.second));
        }
        sysmem_freeptr(out);
    }
    // A preset store under way makes no preset box.
    t_binbuf *collecting = binbuf_new();
    // A buffer bound to the symbol "_preset" marks a store under way. The symbol is global, so the
    // binding is undone before the buffer is freed, or later tests would find a pointer to freed
    // memory.
    sym("_preset")->thing = reinterpret_cast<t_object *>(collecting);
    t_symbol *cls = sym("preset");
    long n = 0;
    t_atom *out = nullptr;
    EXPECT_EQ(jpatcher_newinstance_prepareargs(p(), &cls, 0, nullptr, &n, &out), -1);
    sym("_preset")->thing = nullptr;
    object_free(collecting);
}

TEST_F(PatcherPaste, AnOldMessageForAMissingClassMakesAPlaceholderWhereItSaid)
{
    // The first two numbers are read as the position. No size is given, so the placeholder gets
    // 100 by 20, as it does when a dictionary holds a position alone.
    t_atom av[3] = {L(10), L(20), S("whatever")};
    t_object *b = jpatcher_newinstance(p(), sym("kvnosuchold"), 3, av);
    ASSERT_NE(b, nullptr);
    const t_rect r = reinterpret_cast<t_jbox *>(b)->patching_rect;
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), std::vector<double>({10, 20, 100, 20}));
    EXPECT_EQ(m_patcher->lastnewbox, b);
    EXPECT_TRUE(posted(console_rows(), "kvnosuchold: no such object", 1));
}

TEST_F(PatcherPaste, TheNewObjectLogKeepsCreationOrderAndDropsFreedBoxes)
{
    long n = 0;
    t_atom *av = nullptr;
    // Asking before the log is begun is an error, which keeps "not logging" apart from a log that
    // is merely empty.
    EXPECT_EQ(jpatcher_getnewobjects(p(), &n, &av), -1);
    jpatcher_beginlognewobjects(p());
    paste(patcherjson({boxjson("obj-1"), boxjson("obj-2"), boxjson("obj-3")}, {}));
    jpatcher_deleteobj(p(), box("obj-2"));
    ASSERT_EQ(jpatcher_getnewobjects(p(), &n, &av), 0);
    ASSERT_EQ(n, 2);
    // The log runs in the order of the document, obj-1 before obj-3, which is the reverse of the
    // patcher's own list of boxes. The freed obj-2 leaves no gap, so the count is 2.
    EXPECT_EQ(atom_getobj(av), box("obj-1"));
    EXPECT_EQ(atom_getobj(av + 1), box("obj-3"));
    // The array of atoms is handed to the caller and freed here; the boxes it names still belong
    // to the patcher.
    sysmem_freeptr(av);
    EXPECT_EQ(jpatcher_endlognewobjects(p()), 0);
    EXPECT_EQ(jpatcher_getnewobjectssize(p()), 0);
}

TEST_F(PatcherPaste, ADictionaryOnlyClassIsToldItsPatcherWhichOutlivesThePaste)
{
    t_dictionary *d =
        dictionary_fromjson(patcherjson({boxjson("obj-1", "kvdictbox"), boxjson("obj-2", "kvdictbox")},
                                        {linejson("obj-1", 0, "obj-2", 0)})
                                .c_str());
    // The dictionary is kept after the paste so that the box entries inside it can be examined.
    jpatcher_pastefromdictionary(p(), d);
    ASSERT_EQ(box_ids(), (std::vector<std::string>{"obj-2", "obj-1"}));
    EXPECT_EQ(reinterpret_cast<t_jbox *>(box("obj-1"))->patcher, p());
    EXPECT_EQ(cords(), (std::vector<std::string>{"obj-1:0>obj-2:0"}));
    // The patcher is only lent to the box dictionaries: they give it back.
    long n = 0;
    t_atom *entries = nullptr;
    t_object *inner = nullptr;
    dictionary_getdictionary(d, sym("patcher"), &inner);
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(inner), sym("boxes"), &n, &entries);
    ASSERT_EQ(n, 2);
    t_object *boxd = nullptr;
    dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(entries)), sym("box"), &boxd);
    // An entry left behind would still refer to the patcher when the dictionary is freed. The last
    // checks free the dictionary and then make sure that the patcher is alive.
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<t_dictionary *>(boxd), sym("#P")));
    object_free(d);
    EXPECT_FALSE(object_isnogood(p()));
    EXPECT_EQ(m_patcher->boxes != nullptr, true);
}

} // namespace
