// The patcher class as it is registered: its attributes in their order with
// flags and attribute attributes, the class-wide tables and the patcher ids,
// and the accessors of the attributes on a record set up with its initial
// values.
#include "kernel/seams/seam_table.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/patcher_seams.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Holds each quit task with its argument instead of running it at exit. This lets the last test of
// the file run the task by hand and look at the state it leaves.
std::vector<std::pair<void (*)(void *), void *>> g_quittasks;
void quittask_install(void (*fn)(void *), void *arg)
{
    g_quittasks.emplace_back(fn, arg);
}
const t_patcher_app_services k_app = {quittask_install, nullptr, nullptr};

std::vector<std::string> g_transforms;
// Joins the three texts with bars and writes a null enable message as nothing, so a transform
// without one reads "transform_tobpatcher||Patcher to Bpatcher".
t_kiv_err addtransform(t_kivclass *, method, const char *name, const char *enablemsg, const char *label)
{
    g_transforms.push_back(std::string(name) + "|" + (enablemsg ? enablemsg : "") + "|" + label);
    return 0;
}
const t_patcher_view_services k_view = {addtransform};

std::vector<std::string> g_debug;
long g_debug_on = 0;
// Reads a global, so one test can switch the statistics on and off between calls without
// installing another service table.
long debug_isenabled()
{
    return g_debug_on;
}
void debug_setvalue(const char *name, const char *text)
{
    g_debug.push_back(std::string(name) + "=" + text);
}
const t_patcher_debug_services k_debug = {debug_isenabled, debug_setvalue};

// The companions' hook records that it ran after registration.
bool g_companions_after_register = false;
// Looks the class up by name instead of testing the pointer, because what matters to the
// companions is that registration has already taken place when they are called.
void companions()
{
    g_companions_after_register = class_findbyname(gensym("nobox"), gensym("jpatcher")) != nullptr;
}
const t_patcher_class_hooks k_hooks = {companions};

// A stand-in view: the attributes a patcher reads of its views, and a
// holder only when it is shown in a window.
struct FakeView {
    // The object header must come first, since the kernel treats the view as a t_object. The
    // fields after it are reached through the offsets given in view_class, so a new field needs an
    // attribute there before the patcher can read it.
    t_object ob;
    char presentation;
    char viewownswindow;
    double zoomfactor;
    double rect[4];
    t_object *holder;
};

// Null means that the view is not in a window. The test with two views sets a holder on one of
// them and expects numwindowviews to be 1.
void *view_getholder(FakeView *v)
{
    return v->holder;
}

// The initializer runs once, so the class is registered a single time however many views are made.
// The attributes have no accessors of their own: reads and writes go straight to the fields.
t_kivclass *view_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("jpatcher_test_view", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addattr(k, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(FakeView, presentation)));
        class_addattr(k, attr_offset_new("viewownswindow", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(FakeView, viewownswindow)));
        class_addattr(k, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(FakeView, zoomfactor)));
        class_addattr(k, attr_offset_array_new("rect", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(FakeView, rect)));
        class_addmethod(k, as_method(view_getholder), "getholder", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

std::vector<std::string> g_heard;
// Appends the message name to g_heard, in the order of arrival. Setting an attribute can also send
// "attr_modified", which would otherwise show up in tests that expect one notice or none.
t_kiv_err client_notify(t_object *, t_symbol *, t_symbol *msg, void *, void *)
{
    // The attribute layer's own change notice is not the patcher's.
    if (msg != gensym("attr_modified"))
        g_heard.push_back(msg->name);
    return 0;
}

class PatcherClass : public ::testing::Test
{
  protected:
    // The service tables and the class hooks go in before jpatcher_initclass, because setting up
    // the class is what calls them. Installed later, the quit task, the transforms and the
    // companions' call would not be recorded.
    static void SetUpTestSuite()
    {
        patcher_app_services_set(&k_app);
        patcher_view_services_set(&k_view);
        patcher_debug_services_set(&k_debug);
        patcher_class_hooks_set(&k_hooks);
        jpatcher_initclass();
        s_client = class_new("jpatcher_test_client", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(s_client, as_method(client_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), s_client);
    }

    // Frees what make() and listen() handed out, patchers before the clients attached to them. A
    // test that frees a patcher itself must first take it out of m_made, or it would be freed
    // twice here.
    void TearDown() override
    {
        for (t_jpatcher *p : m_made)
            object_free(p);
        for (t_object *c : m_clients)
            object_free(c);
    }

    // A record as creation leaves it before its dictionary is read.
    t_jpatcher *make()
    {
        // Allocates the bare record and fills in its initial values without running the
        // constructor, so no dictionary is read. The patcher has its id after this, but no views,
        // boxes or file.
        auto *x = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
        jpatcher_initfields(x, nullptr);
        m_made.push_back(x);
        return x;
    }

    // Listens to what the patcher tells its clients.
    void listen(t_jpatcher *x)
    {
        auto *c = static_cast<t_object *>(object_alloc(s_client));
        m_clients.push_back(c);
        // Registers the patcher under its own pointer and attaches the client in one step. The
        // list is cleared afterwards, so a test sees just the notices that follow.
        object_attach_byptr_register(c, &x->ob, sym("nobox"));
        g_heard.clear();
    }

    // Parses the text into atoms the way typed message text is read, so "10 20" is two values and
    // a phrase with spaces needs quotes. It returns the setter's error code, with zero for
    // success.
    static long set(t_jpatcher *x, const char *attr, const char *text)
    {
        return object_attr_setparse(&x->ob, sym(attr), text);
    }

    // Passes a null atom pointer, so the getter allocates the array and this function frees it. A
    // failed read gives an empty list, which makes the caller's comparison fail instead of reading
    // stale values.
    static std::vector<double> floats(t_jpatcher *x, const char *attr)
    {
        long ac = 0;
        t_atom *av = nullptr;
        std::vector<double> out;
        if (object_attr_getvalueof(&x->ob, sym(attr), &ac, &av) == 0)
            for (long i = 0; i < ac; i++)
                out.push_back(atom_getfloat(av + i));
        if (av)
            sysmem_freeptr(av);
        return out;
    }

    static t_kivclass *s_client;
    // These patchers belong to the fixture and stand in the order they were made. Two tests rely
    // on that order when they remove an entry before freeing it.
    std::vector<t_jpatcher *> m_made;
    std::vector<t_object *> m_clients;
};
t_kivclass *PatcherClass::s_client = nullptr;

// The flags are the value expected after masking with 0x302, not the attribute's full flag word.
// In hexadecimal 514 is 0x202, 768 is 0x300 and 770 is 0x302.
struct AttrRow {
    const char *name;
    const char *type;
    long flags;
};

// Every attribute in declaration order, the style colours where the style
// layer puts them.
const AttrRow k_attrs[] = {
    {"box", "object", 514},
    {"locked", "char", 514},
    {"presentation", "char", 0},
    {"openinpresentation", "char", 0},
    {"count", "long", 514},
    {"fgcount", "long", 514},
    {"bgcount", "long", 514},
    {"numviews", "long", 514},
    {"numwindowviews", "long", 514},
    {"firstobject", "object", 514},
    {"lastobject", "object", 514},
    {"firstline", "object", 514},
    {"firstview", "object", 514},
    {"title", "symbol", 0},
    {"fulltitle", "symbol", 514},
    {"name", "symbol", 514},
    {"filename", "symbol", 0},
    {"abstraction", "char", 0},
    {"editedabstraction", "char", 0},
    {"filepath", "symbol", 514},
    {"vol", "long", 514},
    {"savefilepath", "symbol", 514},
    {"pathname", "symbol", 770},
    {"fileversion", "long", 0},
    {"noedit", "char", 0},
    {"collective", "object", 0},
    {"cansave", "char", 514},
    {"dirty", "char", 514},
    {"bglocked", "char", 0},
    {"rect", "float64", 0},
    {"defrect", "float64", 0},
    {"openrect", "float64", 0},
    {"devicewidth", "float64", 0},
    {"deviceheight", "float64", 0},
    {"parentpatcher", "object", 514},
    {"toppatcher", "object", 514},
    {"kivclass", "object", 514},
    {"parentclass", "object", 514},
    {"controller", "object", 514},
    {"classnamespace", "symbol", 768},
    {"filetype", "object", 514},
    {"project", "object", 0},
    {"default_plcolor", "float64", 0},
    {"default_sigplcolor", "float64", 0},
    {"default_matrixplcolor", "float64", 0},
    {"default_multichannelplcolor", "float64", 0},
    {"locked_iocolor", "float64", 0},
    {"unlocked_iocolor", "float64", 0},
    {"boguscolor", "float64", 0},
    {"gridsize", "float64", 0},
    {"gridonopen", "char", 0},
    {"gridsnaponopen", "char", 0},
    {"objectsnaponopen", "char", 0},
    {"defaultfocusbox", "symbol", 0},
    {"enablehscroll", "char", 0},
    {"enablevscroll", "char", 0},
    {"boxanimatetime", "int32", 0},
    {"fontname", "symbol", 0},
    {"fontface", "int32", 0},
    {"fontsize", "float64", 0},
    {"statusbarvisible", "char", 0},
    {"toolbarvisible", "char", 0},
    {"lefttoolbarpinned", "char", 0},
    {"toptoolbarpinned", "char", 0},
    {"righttoolbarpinned", "char", 0},
    {"bottomtoolbarpinned", "char", 0},
    {"toolbars_unpinned_last_save", "char", 0},
    {"tallnewobj", "char", 0},
    {"subpatcher_template", "symbol", 0},
    {"toolbarid", "symbol", 0},
    {"importing", "char", 0},
    {"save_frozen_text", "char", 0},
    {"zoomfactor", "float64", 0},
    {"inlettargetwidth", "float64", 0},
    {"inletscaleratio", "float64", 0},
    {"inletinset", "float64", 0},
    {"showontab", "atom", 0},
    {"showrootpatcherontab", "char", 0},
    {"helpsidebarclosed", "char", 0},
    {"description", "symbol", 0},
    {"digest", "symbol", 0},
    {"tags", "symbol", 0},
    {"saver", "object", 768},
    {"showcpuusage", "char", 0},
    {"ishelpfile", "char", 0},
    {"lockededit", "char", 0},
    {"newviewdisabled", "char", 0},
    {"workspacedisabled", "char", 0},
    {"globalpatchername", "symbol", 0},
    {"bgcolor", "float64", 0},
    {"bgfillcolor", "float64", 0},
    {"color", "float64", 0},
    {"elementcolor", "float64", 0},
    {"selectioncolor", "float64", 0},
    {"accentcolor", "float64", 0},
    {"stripecolor", "float64", 0},
    {"textcolor", "float64", 0},
    {"textcolor_inverse", "float64", 0},
    {"darkcolor", "float64", 0x200},
    {"lightcolor", "float64", 0x200},
    {"patchlinecolor", "float64", 0},
    {"clearcolor", "float64", 0},
    {"locked_bgcolor", "float64", 0},
    {"enabletransparentbgwithtitlebar", "char", 0},
    {"editing_bgcolor", "float64", 0},
    {"textjustification", "char", 0},
    {"isolateaudio", "char", 0},
    {"assistshowspatchername", "char", 0},
    {"boxidprefix", "symbol", 0},
};

// Compares the whole name list first, so an attribute that is missing, added or moved shows up
// there. Types and flags are then checked by name. A new attribute needs a row in k_attrs at its
// place in the order.
TEST_F(PatcherClass, RegistersItsAttributesInTheirOrderWithTypesAndFlags)
{
    ASSERT_NE(s_jpatcher_class, nullptr);
    EXPECT_EQ(class_findbyname(sym("nobox"), sym("jpatcher")), s_jpatcher_class);
    // The kernel finds an object's extra storage through this offset, so it has to follow the
    // member if the record's layout changes.
    EXPECT_EQ(class_obexoffset_get(s_jpatcher_class), static_cast<t_atom_long>(offsetof(t_jpatcher, obex)));

    long n = 0;
    t_symbol **names = nullptr;
    ASSERT_EQ(jpatcher_getattrorder(&n, &names), 0);
    std::vector<std::string> got, want;
    for (long i = 0; i < n; i++)
        got.push_back(names[i]->name);
    // The array belongs to the caller, but the symbols in it are interned and must not be freed.
    sysmem_freeptr(names);
    for (const AttrRow &r : k_attrs)
        want.push_back(r.name);
    EXPECT_EQ(got, want);

    for (const AttrRow &r : k_attrs) {
        auto *a = reinterpret_cast<t_attr *>(class_attr_get(s_jpatcher_class, sym(r.name)));
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_STREQ(a->type->name, r.type) << r.name;
        // Bits outside the mask are ignored, so an attribute may carry other flags without failing
        // here.
        EXPECT_EQ(a->flags & 0x302, static_cast<uint64_t>(r.flags)) << r.name;
    }
}

// Each value is compared as message text, which lets one table cover numbers, symbols and lists. A
// symbol with a space in it comes back quoted, so "bold italic" is one entry of the font face list
// and not two.
TEST_F(PatcherClass, AttributesCarryTheirAttributeAttributes)
{
    struct Row {
        const char *attr;
        const char *key;
        const char *want; // the value as message text
    };
    const Row rows[] = {
        {"box", "invisible", "1"},
        {"openinpresentation", "label", "\"Open in Presentation\""},
        {"openinpresentation", "category", "View"},
        {"openinpresentation", "basic", "1"},
        {"openinpresentation", "selfsave", "1"},
        {"title", "category", "Description"},
        {"default_plcolor", "default", "0.8 0.8 0.8 0.9"},
        {"default_sigplcolor", "defaultname", "0.854 1. 0.514 1."},
        {"boguscolor", "style", "rgba"},
        {"fontface", "enumvals", "regular bold italic \"bold italic\""},
        {"fontsize", "enumvals", "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72"},
        {"fontsize", "paint", "1"},
        {"lefttoolbarpinned", "enumvals", "\"last saved\" pin unpin"},
        {"bottomtoolbarpinned", "label", "\"Pin Bottom Toolbar on Open\""},
        {"tallnewobj", "default", "0"},
        {"showontab", "enumvals", "none parent top-level"},
        {"description", "save", "1"},
        {"globalpatchername", "save", "1"},
        {"locked_bgcolor", "selfsave", "1"},
        {"editing_bgcolor", "selfsave", "1"},
        {"bgcolor", "label", "\"Object Background Color\""},
        {"accentcolor", "preview", "horizontal_lines"},
        {"patchlinecolor", "paint", "1"},
        {"darkcolor", "invisible", "1"},
        {"enabletransparentbgwithtitlebar", "style", "onoff"},
        {"textjustification", "enumvals", "left center right"},
        {"textjustification", "category", "Font"},
        {"boxidprefix", "label", "\"Box ID Prefix\""},
        {"gridonopen", "style", "onoff"},
        {"workspacedisabled", "category", "Editing"},
        {"isolateaudio", "selfsave", "1"},
    };
    for (const Row &r : rows) {
        long ac = 0;
        t_atom *av = nullptr;
        ASSERT_EQ(class_attr_attr_getvalueof(s_jpatcher_class, sym(r.attr), sym(r.key), &ac, &av), 0)
            << r.attr << " " << r.key;
        long size = 0;
        char *text = nullptr;
        // Size and text start as zero and null, so the call allocates the text. Both the text and
        // the atoms are freed at the end of each pass.
        atom_gettext(ac, av, &size, &text, 0);
        EXPECT_STREQ(text, r.want) << r.attr << " " << r.key;
        if (text)
            sysmem_freeptr(text);
        if (av)
            sysmem_freeptr(av);
    }
    // Only the two background colours of the views get the selfsave mark.
    EXPECT_EQ(class_attr_attr_get(s_jpatcher_class, sym("bgcolor"), sym("selfsave")), nullptr);
}

TEST_F(PatcherClass, SetUpInstallsItsQuitTaskAndTransformsAndTheNameTable)
{
    // One task was recorded when the suite was set up. The count is checked again after the second
    // set-up, where a repeat would make it two.
    ASSERT_EQ(g_quittasks.size(), 1u);
    EXPECT_EQ(g_transforms,
              (std::vector<std::string>{
                  "transform_tobpatcher||Patcher to Bpatcher",
                  "transform_tosubpatcher|transfprm_subpatcher_enable|Abstraction to Embedded Subpatcher",
              }));
    // Other code can find the table by this registered name, so the name must lead to the very
    // object that the global pointer holds.
    EXPECT_EQ(object_findregistered(sym("nobox"), sym("__pattr_marker_tab")),
              reinterpret_cast<t_object *>(g_globalpatchernames));
    // The message table is added while "undocumented" is sticky.
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(s_jpatcher_class, sym("imbed")), sym("undocumented")),
              1);
    EXPECT_TRUE(g_companions_after_register);
    // A second set-up changes nothing.
    t_kivclass *c = s_jpatcher_class;
    jpatcher_initclass();
    EXPECT_EQ(s_jpatcher_class, c);
    EXPECT_EQ(g_quittasks.size(), 1u);
}

// The numbers come from a count kept for the whole process, so "pat-1" holds only while no earlier
// test makes a patcher. The tests above this one work on the class alone; a new test that calls
// make() belongs below.
TEST_F(PatcherClass, PatcherIdsCountUpFromOneAndAreFoundUntilFreed)
{
    t_jpatcher *a = make();
    t_jpatcher *b = make();
    EXPECT_STREQ(a->patcherid->name, "pat-1");
    EXPECT_STREQ(b->patcherid->name, "pat-2");
    EXPECT_EQ(jpatcher_frompatcherid(sym("pat-2")), b);
    t_symbol *id = b->patcherid;
    // b was made last, so it is the entry at the back. Removing it leaves the free below as the
    // only one.
    m_made.pop_back();
    object_free(b);
    EXPECT_EQ(jpatcher_frompatcherid(id), nullptr);
    // Ids are never reused.
    EXPECT_STREQ(make()->patcherid->name, "pat-3");
}

// Every call changes the instance count, but the byte count moves only while statistics are on.
// With N as the starting count, the four calls give N+1, N+2, N+1 and N instances, and 0, 1000, 0
// and 0 bytes.
TEST_F(PatcherClass, InstanceCountsArePublishedAndBytesCountOnlyWithDebugStatistics)
{
    const t_atom_long before = s_jpatcher_instances;
    g_debug.clear();
    jpatcher_countinstance(1, 1000);
    EXPECT_EQ(s_jpatcher_instances, before + 1);
    EXPECT_EQ(s_jpatcher_bytecount, 0);
    g_debug_on = 1;
    jpatcher_countinstance(1, 1000);
    jpatcher_countinstance(-1, 1000);
    g_debug_on = 0;
    jpatcher_countinstance(-1, 1000);
    EXPECT_EQ(s_jpatcher_instances, before);
    EXPECT_EQ(s_jpatcher_bytecount, 0);
    // Each of the four calls publishes two values, the instances and then the bytes, even with
    // statistics off. Entries 2 and 3 therefore belong to the second call, the first one made with
    // statistics on.
    EXPECT_EQ(g_debug.size(), 8u);
    EXPECT_EQ(g_debug[2], "jpatcher_instances=" + std::to_string(before + 2));
    EXPECT_EQ(g_debug[3], "jpatcher_bytecount=1000");
}

TEST_F(PatcherClass, GridSizeIgnoresSmallValuesAndNotifiesOnlyOnChange)
{
    struct Row {
        const char *set;
        std::vector<double> want;
        bool notified;
    };
    // The rows run in order on one patcher, so each starts from the result of the row before. "20"
    // sets both directions, which makes "20 20" no change and silent; "10 0" then sets the first,
    // and the ignored zero leaves the second at 20.
    const Row rows[] = {
        {"0.5", {15, 15}, true},
        {"20", {20, 20}, true},
        {"20 20", {20, 20}, false},
        {"10 0", {10, 20}, true},
    };
    t_jpatcher *x = make();
    listen(x);
    for (const Row &r : rows) {
        g_heard.clear();
        EXPECT_EQ(set(x, "gridsize", r.set), 0) << r.set;
        EXPECT_EQ(floats(x, "gridsize"), r.want) << r.set;
        // Patcher notifications reach clients after the operation.
        sched_dequeue();
        EXPECT_EQ(g_heard, r.notified ? std::vector<std::string>{"snaptogrid"} : std::vector<std::string>{})
            << r.set;
    }
}

// A refusal must do two things: return an error and leave the old value alone. The reads at the
// end compare against the initial values, so a setter that stored part of its input before failing
// would be caught.
TEST_F(PatcherClass, SettersThatNeedValuesRefuseWithoutThem)
{
    t_jpatcher *x = make();
    for (const char *attr : {"gridsize", "rect", "openrect", "enablehscroll", "toolbarvisible", "toolbarid",
                             "zoomfactor", "collective", "noedit"})
        EXPECT_NE(object_attr_setvalueof(&x->ob, sym(attr), 0, nullptr), 0) << attr;
    EXPECT_NE(set(x, "rect", "1 2 3"), 0);
    // A value is given here and still refused. What noedit reads as follows from the abstraction
    // flags, as the next test shows.
    EXPECT_NE(set(x, "noedit", "0"), 0);
    EXPECT_NE(set(x, "collective", "5"), 0);
    EXPECT_NE(set(x, "default_plcolor", "1 0"), 0);
    EXPECT_NE(set(x, "locked_iocolor", "red green blue"), 0);
    EXPECT_EQ(floats(x, "default_plcolor"), (std::vector<double>{.8, .8, .8, .9}));
    EXPECT_EQ(floats(x, "locked_iocolor"), (std::vector<double>{.45, .45, .45, 1}));
    EXPECT_EQ(floats(x, "defrect"), (std::vector<double>{0, 0, 640, 480}));
    EXPECT_EQ(x->enablehscroll, 1);
    EXPECT_EQ(x->noedit, 0);
}

// Covers attributes whose stored or returned value differs from what was given. All steps share
// one patcher, so later ones build on the state left by earlier ones.
TEST_F(PatcherClass, ValuesAreClippedAndReadThroughTheirRules)
{
    t_jpatcher *x = make();
    set(x, "boxanimatetime", "20000");
    // The range is 0 to 10000: 20000 is stored as 10000, and -5 as 0. The setter clips such values
    // and does not refuse them.
    EXPECT_EQ(x->boxanimatetime, 10000);
    set(x, "boxanimatetime", "-5");
    EXPECT_EQ(x->boxanimatetime, 0);

    // Without views rect is defrect, both ways.
    EXPECT_EQ(set(x, "rect", "10 20 300 200"), 0);
    EXPECT_EQ(floats(x, "defrect"), (std::vector<double>{10, 20, 300, 200}));
    EXPECT_EQ(floats(x, "rect"), (std::vector<double>{10, 20, 300, 200}));

    set(x, "openrect", "0 0 400 300");
    // Setting openrect updates the device size only where one is already set. The width starts at
    // 0 and stays 0; once it is 200, the same openrect makes it 400. The height was never set, so
    // it remains 0.
    EXPECT_EQ(x->devicewidth, 0);
    set(x, "devicewidth", "200");
    set(x, "openrect", "0 0 400 300");
    EXPECT_EQ(x->devicewidth, 400);
    EXPECT_EQ(x->deviceheight, 0);

    // fulltitle falls back to the name while there is no title. Once a title is set it wins, and
    // filename reads as the title too because this patcher has no file.
    x->name = sym("Untitled1");
    EXPECT_EQ(object_attr_getsym(&x->ob, sym("fulltitle")), sym("Untitled1"));
    set(x, "title", "my patch");
    EXPECT_EQ(object_attr_getsym(&x->ob, sym("fulltitle")), sym("my patch"));
    EXPECT_EQ(object_attr_getsym(&x->ob, sym("filename")), sym("my patch"));

    x->abstraction = 1;
    // An abstraction reads as not editable until it is marked as being edited. With both flags set
    // the answer is 0 again, so the second flag overrides the first.
    EXPECT_EQ(object_attr_getlong(&x->ob, sym("noedit")), 1);
    x->editedabstraction = 1;
    EXPECT_EQ(object_attr_getlong(&x->ob, sym("noedit")), 0);

    // locked and dirty ignore what they are given.
    set(x, "locked", "0");
    EXPECT_EQ(x->locked, 1);
    EXPECT_EQ(object_attr_getlong(&x->ob, sym("dirty")), 0);
}

TEST_F(PatcherClass, FilePathsComeFromTheFolderAndANestedPatcherSavesWithItsParent)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/kiv_jpatcher_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/main.kvpat";
    std::fclose(std::fopen(file.c_str(), "w"));
    int16_t folder = 0;
    char leaf[MAX_PATH_CHARS];
    // Splits the full path into a folder id and a leaf name, which is the form a patcher stores.
    // The filepath attribute has to join the two again.
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, leaf), 0);

    t_jpatcher *top = make();
    t_jpatcher *sub = make();
    top->path = folder;
    top->filename = sym("main.kvpat");
    // saved_P is the link to the enclosing patcher. With it set, sub has no file path of its own
    // but takes the savefilepath of the patcher around it.
    sub->saved_P = &top->ob;
    t_symbol *full = object_attr_getsym(&top->ob, sym("filepath"));
    // Searches for the path inside the result instead of asking for equality, so a prefix in front
    // of the folder is accepted.
    EXPECT_NE(std::string(full->name).find(std::string(dir) + "/main.kvpat"), std::string::npos)
        << full->name;
    EXPECT_EQ(object_attr_getsym(&sub->ob, sym("filepath")), sym(""));
    EXPECT_EQ(object_attr_getsym(&sub->ob, sym("savefilepath")), full);
    EXPECT_EQ(object_attr_getobj(&sub->ob, sym("parentpatcher")), &top->ob);
    EXPECT_EQ(object_attr_getobj(&sub->ob, sym("toppatcher")), &top->ob);
    EXPECT_EQ(object_attr_getlong(&top->ob, sym("vol")), folder);
    // A file name without a folder on disk is its own path.
    top->path = 0;
    EXPECT_EQ(object_attr_getsym(&top->ob, sym("filepath")), sym("main.kvpat"));
    std::remove(file.c_str());
    // A folder can be removed only when it is empty, so the file has to go first.
    std::remove(dir);
}

// The first two rows share a namespace, so they show that having a snippet dictionary decides the
// type before the namespace does. The other rows show types made from the namespace, such as "AB"
// for "ab".
TEST_F(PatcherClass, FileTypeFollowsTheSnippetAndTheNamespace)
{
    struct Row {
        const char *ns;
        bool snippet;
        const char *want;
    };
    const Row rows[] = {
        {"box", false, "JSON"}, {"box", true, "kSnp"}, {"nobox", false, "XNOB"}, {"ab", false, "AB"}};
    for (const Row &r : rows) {
        t_jpatcher *x = make();
        x->classnamespace = sym(r.ns);
        if (r.snippet)
            x->snippetinfo = dictionary_new();
        long ac = 0;
        t_atom *av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(&x->ob, sym("filetype"), &ac, &av), 0);
        EXPECT_EQ(atom_getsym(av), sym(r.want)) << r.ns;
        sysmem_freeptr(av);
        if (r.snippet) {
            // The snippet's dictionary follows its description and tags.
            set(x, "description", "\"a start\"");
            set(x, "digest", "short");
            t_symbol *d = nullptr;
            EXPECT_EQ(dictionary_getsym(x->snippetinfo, sym("description"), &d), 0);
            EXPECT_EQ(d, sym("a start"));
            // The digest was set on the patcher as well, but it is not copied into the snippet's
            // dictionary; of the two, just the description is.
            EXPECT_FALSE(dictionary_hasentry(x->snippetinfo, sym("digest")));
        }
    }
}

// The first half runs with two views attached, where the attributes act on the views. At the end
// the views are taken away, and the same setter has to fall back to the patcher's own field.
TEST_F(PatcherClass, ViewDelegatingAttributesReachTheViews)
{
    t_jpatcher *x = make();
    FakeView *views[2];
    for (FakeView *&v : views) {
        v = static_cast<FakeView *>(object_alloc(view_class()));
        v->zoomfactor = 1;
        linklist_append(x->views, v);
    }
    // Only the second view is in a window.
    views[1]->holder = &views[1]->ob;
    views[1]->viewownswindow = 1;
    const double r[4] = {5, 6, 700, 500};
    std::copy(r, r + 4, views[1]->rect);

    EXPECT_EQ(object_attr_getlong(&x->ob, sym("numviews")), 2);
    EXPECT_EQ(object_attr_getlong(&x->ob, sym("numwindowviews")), 1);
    EXPECT_EQ(object_attr_getobj(&x->ob, sym("firstview")), &views[0]->ob);
    // These numbers were put into the second view, the one in a window. Reading rect therefore
    // prefers a windowed view over the first in the list.
    EXPECT_EQ(floats(x, "rect"), (std::vector<double>{5, 6, 700, 500}));

    set(x, "presentation", "1");
    set(x, "zoomfactor", "1.5");
    for (FakeView *v : views) {
        EXPECT_EQ(v->presentation, 1);
        EXPECT_EQ(v->zoomfactor, 1.5);
    }
    // While views are attached the setters write to them and leave the patcher's own fields at 0
    // and 1.0.
    EXPECT_EQ(x->presentation, 0);
    EXPECT_EQ(x->zoomfactor, 1.0);
    views[0]->zoomfactor = 2;
    // The views now disagree, with 2 in the first and 1.5 in the second. Reading gives 2, so the
    // first view answers for the patcher.
    EXPECT_EQ(object_attr_getfloat(&x->ob, sym("zoomfactor")), 2.0);

    // Setting rect moves the first view, not defrect.
    set(x, "rect", "1 2 3 4");
    EXPECT_EQ(std::vector<double>(views[0]->rect, views[0]->rect + 4), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(floats(x, "defrect"), (std::vector<double>{0, 0, 640, 480}));

    // The list is emptied before the views are freed, so the patcher cannot reach them afterwards.
    // Freeing them is the test's job, because it allocated them.
    linklist_clear(x->views);
    for (FakeView *v : views)
        object_free(v);
    set(x, "presentation", "1");
    EXPECT_EQ(x->presentation, 1);
}

// A new toolbar id is stored at once, but the notice waits for the queue to run, so each check on
// g_heard comes after sched_dequeue. Setting the same id again must stay silent.
TEST_F(PatcherClass, ToolbarIdDropsTheStatusBarOnlyForNoToolbar)
{
    t_jpatcher *x = make();
    listen(x);
    EXPECT_EQ(set(x, "toolbarid", "custom"), 0);
    // No interface definition is there to say what the toolbar lacks.
    EXPECT_EQ(x->statusbarvisible, 2);
    sched_dequeue();
    EXPECT_EQ(g_heard, std::vector<std::string>{"toolbarid"});
    g_heard.clear();
    set(x, "toolbarid", "custom");
    sched_dequeue();
    EXPECT_TRUE(g_heard.empty());
    t_atom a;
    atom_setsym(&a, sym(""));
    object_attr_setvalueof(&x->ob, sym("toolbarid"), 1, &a);
    EXPECT_EQ(x->statusbarvisible, 0);
}

// A tab implementation that records what it is asked.
struct FakeTabs {
    // This struct has no object header, though its address is handed out as a t_object. The kernel
    // must therefore never send it a message or free it; the callbacks below ignore the pointer
    // and use g_tabs directly.
    t_object *owner;
    long value;
    std::vector<t_object *> tabs;
};
FakeTabs g_tabs;
t_object *tabimpl_new(t_object *owner, long value)
{
    // Starts a fresh record, tab list included. If the patcher made a second implementation, the
    // tabs added so far would be lost and the test would notice.
    g_tabs = {owner, value, {}};
    return reinterpret_cast<t_object *>(&g_tabs);
}
void tabimpl_setshowontab(t_object *, long value)
{
    g_tabs.value = value;
}
long tabimpl_getshowontab(t_object *)
{
    return g_tabs.value;
}
void tabimpl_addtab(t_object *, t_object *patcher)
{
    g_tabs.tabs.push_back(patcher);
}

TEST_F(PatcherClass, ShowOnTabAddsTheParentOrTheTopPatcherAsATab)
{
    const t_patcher_model_services *model = t_seam_table<t_patcher_model_services>::installed();
    // Copies the installed table and replaces just the four tab functions, so any other model
    // service keeps working during the test.
    t_patcher_model_services tabs = model ? *model : t_patcher_model_services{};
    tabs.tabimpl_new = tabimpl_new;
    tabs.tabimpl_setshowontab = tabimpl_setshowontab;
    tabs.tabimpl_getshowontab = tabimpl_getshowontab;
    tabs.tabimpl_addtab = tabimpl_addtab;
    patcher_model_services_set(&tabs);

    t_jpatcher *top = make();
    t_jpatcher *mid = make();
    t_jpatcher *leaf = make();
    mid->saved_P = &top->ob;
    leaf->saved_P = &mid->ob;
    // Only a nested patcher (or one with a host) has a patcher to show on.
    leaf->box = &mid->ob;
    EXPECT_EQ(object_attr_getlong(&leaf->ob, sym("showontab")), 0);
    set(leaf, "showontab", "1");
    EXPECT_EQ(g_tabs.owner, &leaf->ob);
    // Value 1 shows leaf on its direct parent, mid. Value 2 then adds top, found by following
    // saved_P upwards, and the list keeps both since the same implementation is used again.
    EXPECT_EQ(g_tabs.tabs, std::vector<t_object *>{&mid->ob});
    set(leaf, "showontab", "2");
    EXPECT_EQ(object_attr_getlong(&leaf->ob, sym("showontab")), 2);
    EXPECT_EQ(g_tabs.tabs, (std::vector<t_object *>{&mid->ob, &top->ob}));

    // Puts back the table that was there before, which may be null. The copy is a local variable,
    // so leaving it installed would give later tests a pointer to a dead stack frame.
    patcher_model_services_set(model);
    leaf->box = nullptr;
    // Drops the pointer to g_tabs so that TearDown does not free a static struct as if it were an
    // object.
    leaf->tabimpl = nullptr;
}

TEST_F(PatcherClass, BogusColourIsSharedByEveryPatcher)
{
    // Setting the colour through a has to change what b reads. Because the value outlives both
    // patchers, the test ends by setting the initial colour again for the tests that follow.
    t_jpatcher *a = make();
    t_jpatcher *b = make();
    EXPECT_EQ(floats(b, "boguscolor"), (std::vector<double>{0.73, 0.62, 0.52, 0.35}));
    set(a, "boguscolor", "1 0 0 1");
    EXPECT_EQ(floats(b, "boguscolor"), (std::vector<double>{1, 0, 0, 1}));
    set(a, "boguscolor", "0.73 0.62 0.52 0.35");
}

TEST_F(PatcherClass, GlobalPatcherNamesAreMadeUnique)
{
    t_jpatcher *a = make();
    t_jpatcher *b = make();
    t_jpatcher *c = make();
    // All three ask for the same name. The first gets "main" as it is, and the others get the next
    // free number in brackets, "main[1]" and "main[2]".
    for (t_jpatcher *p : {a, b, c})
        set(p, "globalpatchername", "main");
    EXPECT_STREQ(a->globalpatchername->name, "main");
    EXPECT_STREQ(b->globalpatchername->name, "main[1]");
    EXPECT_STREQ(c->globalpatchername->name, "main[2]");

    set(a, "globalpatchername", "other");
    t_jpatcher *d = make();
    set(d, "globalpatchername", "main");
    // a was renamed to "other", which released "main", so d gets it without a number even though
    // "main[1]" and "main[2]" are still in use.
    EXPECT_STREQ(d->globalpatchername->name, "main");
    // Setting a patcher's own name again keeps it.
    set(b, "globalpatchername", "main[1]");
    // The name is already in the table, but b is its holder, so it does not count as a clash and
    // no further number is added.
    EXPECT_STREQ(b->globalpatchername->name, "main[1]");

    // A freed patcher gives its name back.
    t_object *o = nullptr;
    // d was the fourth patcher made, so it sits at index 3. It leaves the list before it is freed,
    // so TearDown does not free it again.
    m_made.erase(m_made.begin() + 3);
    object_free(d);
    // A result other than zero means that the key was not found, so freeing d removed its entry
    // from the table.
    EXPECT_NE(hashtab_lookup(g_globalpatchernames, sym("main"), &o), 0);
}

// Runs last: after the quit task the name table is gone for the process.
TEST_F(PatcherClass, ZzAfterTheQuitTaskNamesAreRefusedAndFreeingLeavesTheTable)
{
    t_jpatcher *a = make();
    set(a, "globalpatchername", "late");
    // Runs the recorded task with the argument it was installed with, as the application would on
    // quitting. It takes down the table that all patchers share.
    g_quittasks.front().first(g_quittasks.front().second);
    EXPECT_EQ(g_globalpatchernames, nullptr);
    EXPECT_EQ(object_findregistered(sym("nobox"), sym("__pattr_marker_tab")), nullptr);
    EXPECT_NE(set(a, "globalpatchername", "again"), 0);
    // The refused name must not replace the old one. TearDown then frees this patcher while it
    // still has a name and there is no table left to remove it from.
    EXPECT_STREQ(a->globalpatchername->name, "late");
}

} // namespace
