// Making patchers empty, from an old-format argument list and from a
// document dictionary (with its quirks and with bad values), their ids,
// nesting and prototypes, the order in which they are taken apart, global
// patcher names and the colour and rectangle conversions of the accessors.
#include "tests/model/jpatcher_fakes.h"
#include "kiv_jpatcher_api.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/patcher_seams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace fakes;

namespace
{

// The fake services below append to these lists, so a test can see which patchers were queued for
// loadbang, taken off that queue or shown. They are global because the service functions get no
// context argument. SetUp empties them before each test; a test that loops over several patchers
// clears the ones it counts once more for each case.
std::vector<t_object *> g_loadbang, g_loadbang_deleted, g_vis;
void queue(t_object *p)
{
    g_loadbang.push_back(p);
}
void dequeue(t_object *p)
{
    g_loadbang_deleted.push_back(p);
}
// Only showing is recorded. A call with on equal to 0 leaves g_vis as it is, so an empty list
// means that the patcher was not shown, not that the service was not called.
void vis(t_object *p, long on)
{
    if (on)
        g_vis.push_back(p);
}

t_patcher_lifecycle_services make_life()
{
    // Zeroed first, so that the services not filled in here, such as event_getproject, stay null.
    // The project test copies this table and adds that one.
    t_patcher_lifecycle_services s = {};
    s.loadbang_queueobject = queue;
    s.loadbang_deleteobject = dequeue;
    s.vis = vis;
    return s;
}
// The table in force for the whole suite. A test that installs another one must put this one back
// before it returns.
const t_patcher_lifecycle_services k_life = make_life();

// The factor the fake font service answers with, whatever font and size it is asked about. The
// font size test changes it for each case and has to restore it at its end, because SetUp does
// not.
double g_ratio = 1.333333333333;
double font_ratio(t_symbol *, double)
{
    return g_ratio;
}
const t_patcher_font_services k_fonts = {font_ratio};

class PatcherLifecycle : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_api_init();
        patcher_lifecycle_services_set(&k_life);
        patcher_font_services_set(&k_fonts);
    }
    // The freed() log is emptied too: the destruction test compares it as a whole, and entries
    // left by an earlier test would make it fail.
    void SetUp() override
    {
        g_loadbang.clear();
        g_loadbang_deleted.clear();
        g_vis.clear();
        freed().clear();
        d = dictionary_new();
    }
    // Frees whatever d points to at the end of the test. A test that frees d itself must therefore
    // assign a new dictionary, or the old one would be freed twice.
    void TearDown() override { object_free(d); }

    t_rect defrect(t_object *p)
    {
        // Starting from -1 in each field keeps a getter that writes nothing from passing as a
        // patcher at 0, 0.
        t_rect r = {-1, -1, -1, -1};
        EXPECT_EQ(jpatcher_get_defrect(p, &r), 0);
        return r;
    }

    // Stores the values in d as float atoms, whole numbers included, so a key set through here is
    // never read from long atoms. The number of values is free, which lets a test give too many or
    // too few.
    void set_numbers(const char *key, std::vector<double> v)
    {
        std::vector<t_atom> av(v.size());
        for (size_t i = 0; i < v.size(); i++)
            atom_setfloat(&av[i], v[i]);
        dictionary_appendatoms(d, gensym(key), static_cast<long>(av.size()), av.data());
    }

    t_dictionary *d = nullptr;
};

// Compares position and size, not two corners. EXPECT_DOUBLE_EQ allows a few units in the last
// place and fails on NaN, so a NaN that got into a rectangle is caught as well.
void expect_rect(const t_rect &r, double x, double y, double w, double h)
{
    EXPECT_DOUBLE_EQ(r.x, x);
    EXPECT_DOUBLE_EQ(r.y, y);
    EXPECT_DOUBLE_EQ(r.width, w);
    EXPECT_DOUBLE_EQ(r.height, h);
}

// ---------------------------------------------------------------- the three forms

TEST_F(PatcherLifecycle, EmptyPatcherIsLockedAndQueuedAtOnce)
{
    t_symbol *P = gensym("#P");
    // The counter covers the whole process, so the test looks at the difference from here: one
    // more while p lives, and this same value once it is freed.
    const t_atom_long before = s_jpatcher_instances;
    t_object *p = new_patcher();
    ASSERT_NE(p, nullptr);
    expect_rect(defrect(p), 0, 0, 640, 480);
    EXPECT_EQ(jp(p)->path, 0);
    EXPECT_EQ(jpatcher_get_locked(p), 1);
    // The form without arguments is complete when new_patcher returns: no longer constructing, no
    // longer bound to "#P", and already queued for loadbang. The argument list form further down
    // differs in the last two points.
    EXPECT_EQ(jp(p)->constructing, 0);
    EXPECT_EQ(P->thing, nullptr);
    EXPECT_EQ(g_kiv_newest, p);
    EXPECT_EQ(s_jpatcher_instances, before + 1);
    ASSERT_EQ(g_loadbang.size(), 1u);
    EXPECT_EQ(g_loadbang[0], p);
    EXPECT_TRUE(g_vis.empty());
    EXPECT_EQ(jpatcher_frompatcherid(jp(p)->patcherid), jp(p));
    // A top-level patcher runs its own scheduler.
    t_object *s = nullptr;
    EXPECT_EQ(object_obex_lookup(p, gensym("#S"), &s), 0);
    EXPECT_NE(s, nullptr);
    EXPECT_NE(reinterpret_cast<t_scheduler *>(s), scheduler_getglobal());
    // Making the patcher's own scheduler must not leave it as the current one, or later work would
    // be timed by a patcher that is about to go.
    EXPECT_EQ(scheduler_get(), scheduler_getglobal());
    object_free(p);
    // Freeing has to undo each place that knew the patcher: the count, the newest pointer and the
    // loadbang queue. The pointer in the queue log is only compared, not followed, since p is gone
    // by now.
    EXPECT_EQ(s_jpatcher_instances, before);
    EXPECT_EQ(g_kiv_newest, nullptr);
    ASSERT_EQ(g_loadbang_deleted.size(), 1u);
    EXPECT_EQ(g_loadbang_deleted[0], p);
}

TEST_F(PatcherLifecycle, ArgumentListSetsTheWindowAndWaitsForPop)
{
    struct Case {
        // Position, size and an optional fifth value for the lock. What is missing keeps its
        // default: {10, 20} gives a window of 640 by 480 at 10, 20 that is locked, while a fifth
        // value of 0 leaves the patcher unlocked.
        std::vector<double> args;
        t_rect rect;
        char locked;
    } cases[] = {
        {{0, 0, 400, 300}, {0, 0, 400, 300}, 1},
        {{10, 20, 400, 300, 0}, {10, 20, 400, 300}, 0},
        {{10, 20}, {10, 20, 640, 480}, 1},
        // Sizes that cannot be a window keep the default.
        {{5, 5, -400, std::numeric_limits<double>::quiet_NaN()}, {5, 5, 640, 480}, 1},
    };
    t_symbol *P = gensym("#P");
    for (const auto &c : cases) {
        std::vector<t_atom> av(c.args.size());
        for (size_t i = 0; i < c.args.size(); i++)
            atom_setfloat(&av[i], c.args[i]);
        g_loadbang.clear();
        t_object *p = new_patcher(static_cast<long>(av.size()), av.data());
        ASSERT_NE(p, nullptr);
        expect_rect(defrect(p), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        EXPECT_EQ(jpatcher_get_locked(p), c.locked);
        // A patcher made from an argument list counts as an import from the old format and gets
        // the default path, where the form without arguments has a path of 0.
        EXPECT_EQ(jp(p)->importing, 1);
        EXPECT_EQ(jp(p)->foreignformat, 1);
        EXPECT_EQ(jp(p)->path, path_getdefault());
        // The old format's "pop" ends the construction later.
        EXPECT_EQ(P->thing, p);
        EXPECT_TRUE(g_loadbang.empty());
        // No "pop" comes in this test, so it puts back by hand what "#P" held before. Otherwise
        // the next case would build its patcher while "#P" still points to a freed one.
        P->thing = jp(p)->saved_P;
        object_free(p);
    }
}

// The old text form's "#N vpatcher left top right bottom" makes a patcher of
// that window, locked and not shown; a paste that binds "#PO" gets its own
// target back once.
TEST_F(PatcherLifecycle, TheOldFormsVpatcherMakesOrReusesAPatcher)
{
    qnew_init();
    t_object *receiver = gensym("#N")->thing;
    ASSERT_NE(receiver, nullptr);
    t_symbol *P = gensym("#P"), *PO = gensym("#PO");
    t_atom av[4];
    // The message gives corners, not a size: from 10, 20 to 410, 320 makes a window 400 wide and
    // 300 high.
    for (int i = 0; i < 4; i++)
        atom_setlong(av + i, std::vector<long>{10, 20, 410, 320}[size_t(i)]);
    auto *p = static_cast<t_object *>(typedmess(receiver, gensym("vpatcher"), 4, av));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(p), gensym("jpatcher"));
    expect_rect(defrect(p), 10, 20, 400, 300);
    EXPECT_EQ(jpatcher_get_locked(p), 1);
    EXPECT_EQ(P->thing, p);
    P->thing = jp(p)->saved_P;

    // The same pointer coming back shows that no second patcher was made, so there is one object
    // to free at the end. "#PO" is cleared by its use, and a further message would not find p
    // there.
    PO->thing = p;
    EXPECT_EQ(typedmess(receiver, gensym("vpatcher"), 4, av), p);
    EXPECT_EQ(PO->thing, nullptr);
    object_free(p);
}

TEST_F(PatcherLifecycle, DictionaryLockAndVisibility)
{
    // The strings stand for the kind of value. A leading quote selects a symbol atom with a fixed
    // word, anything else is read with atoi into a long atom, and null leaves the key out of the
    // document.
    struct Case {
        const char *json_locked; // null: no key
        const char *json_visible;
        char locked;
        bool shown;
    } cases[] = {
        {nullptr, nullptr, 1, false},
        {"0", nullptr, 0, false},
        {"1", "1", 1, true},
        {"\"no\"", "\"yes\"", 1, false}, // values of the wrong kind are the defaults
    };
    for (const auto &c : cases) {
        t_dictionary *doc = dictionary_new();
        t_atom a;
        if (c.json_locked) {
            if (c.json_locked[0] == '"')
                atom_setsym(&a, gensym("no"));
            else
                atom_setlong(&a, atoi(c.json_locked));
            dictionary_appendatom(doc, gensym("locked"), &a);
        }
        if (c.json_visible) {
            if (c.json_visible[0] == '"')
                atom_setsym(&a, gensym("yes"));
            else
                atom_setlong(&a, atoi(c.json_visible));
            dictionary_appendatom(doc, gensym("visible"), &a);
        }
        g_vis.clear();
        g_loadbang.clear();
        t_object *p = patcher_from(doc);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(jpatcher_get_locked(p), c.locked);
        EXPECT_EQ(g_vis.size(), c.shown ? 1u : 0u);
        // The dictionary form queues its patcher at once, shown or not, and does not count as a
        // foreign format. The document stays with the caller, which frees it after the patcher.
        EXPECT_EQ(g_loadbang.size(), 1u);
        EXPECT_EQ(jp(p)->foreignformat, 0);
        object_free(p);
        object_free(doc);
    }
}

TEST_F(PatcherLifecycle, DocumentSettingsAndTheirQuirks)
{
    set_numbers("rect", {30, 40, 500, 400});
    set_numbers("gridsize", {10, 20, 30}); // three values: ignored
    t_atom a;
    atom_setlong(&a, 1);
    dictionary_appendatom(d, gensym("gridonopen"), &a); // 1 reads as off
    atom_setlong(&a, 2);
    dictionary_appendatom(d, gensym("gridsnaponopen"), &a); // 2 reads as on
    atom_setsym(&a, gensym(""));
    dictionary_appendatom(d, gensym("classnamespace"), &a);
    atom_setlong(&a, 0);
    dictionary_appendatom(d, gensym("fileversion"), &a);
    atom_setsym(&a, gensym("later"));
    dictionary_appendatom(d, gensym("futurekey"), &a);
    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, gensym("depth"), 2);
    // inner is not freed by this test: once appended it belongs to d and goes when d goes.
    dictionary_appenddictionary(d, gensym("futuredict"), reinterpret_cast<t_object *>(inner));
    // A dictionary under the loader's key is not taken for the holding box.
    dictionary_appenddictionary(d, gensym("###box###"), reinterpret_cast<t_object *>(dictionary_new()));
    t_object *p = patcher_from(d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_get_box_loadsafe(p), nullptr);
    // What is kept outlives the document it came from.
    object_free(d);
    // TearDown frees d, so it needs a living dictionary again after the document was freed above.
    d = dictionary_new();
    t_rect r;
    ASSERT_EQ(object_attr_get_rect(p, gensym("rect"), &r), 0);
    expect_rect(r, 30, 40, 500, 400);
    double gx = 0, gy = 0;
    // The three values given for the grid were refused as a whole. Neither 10 nor 20 was taken
    // over, and both directions keep 15.
    EXPECT_EQ(jpatcher_get_gridsize(p, &gx, &gy), 0);
    EXPECT_EQ(gx, 15);
    EXPECT_EQ(gy, 15);
    // Either output may be null when only the other number is wanted; the call still succeeds.
    EXPECT_EQ(jpatcher_get_gridsize(p, nullptr, &gy), 0);
    EXPECT_EQ(jp(p)->gridonopen, 0);
    EXPECT_EQ(jp(p)->gridsnaponopen, 1);
    EXPECT_EQ(jpatcher_is_box_namespace(p), 1);
    EXPECT_EQ(jp(p)->classnamespace, gensym("box"));
    // The document said 0, yet the patcher reports 1, the same as the current version, since its
    // settings have been brought up to date by the reading.
    EXPECT_EQ(jpatcher_get_fileversion(p), 1);
    EXPECT_EQ(jpatcher_get_currentfileversion(), 1);
    // Keys the patcher does not know travel on for saving.
    t_dictionary *kept = jpatcher_getunknownkeys(jp(p));
    ASSERT_NE(kept, nullptr);
    t_symbol *v = nullptr;
    EXPECT_EQ(dictionary_getsym(kept, gensym("futurekey"), &v), 0);
    EXPECT_EQ(v, gensym("later"));
    t_object *kept_inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(kept, gensym("futuredict"), &kept_inner), 0);
    t_atom_long depth = 0;
    // The document is freed by now, so reading depth shows that the nested dictionary was not
    // merely borrowed from it.
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<t_dictionary *>(kept_inner), gensym("depth"), &depth), 0);
    EXPECT_EQ(depth, 2);
    // Only keys the patcher does not handle itself belong here. "rect" was read into the patcher
    // and must not travel on a second time.
    EXPECT_FALSE(dictionary_hasentry(kept, gensym("rect")));
    object_free(p);

    // The counterpart to the "box" answer above: another namespace is kept and makes the patcher
    // something other than a box patcher.
    t_dictionary *ns = dictionary_new();
    atom_setsym(&a, gensym("dsp.vek"));
    dictionary_appendatom(ns, gensym("classnamespace"), &a);
    p = patcher_from(ns);
    EXPECT_EQ(jpatcher_is_box_namespace(p), 0);
    object_free(p);
    object_free(ns);
}

TEST_F(PatcherLifecycle, OpeningRectangleTakesOverOnlyWhatItSays)
{
    // Position and size are judged apart. With {10, 0, 300, 200} the y of 0 drops the x of 10 too
    // and the size is taken; with {10, 20, 0, 200} the position is taken and the width of 0 leaves
    // both 640 and 480 in place.
    struct Case {
        std::vector<double> openrect;
        t_rect expect;
    } cases[] = {
        {{0, 0, 300, 200}, {0, 0, 300, 200}},
        {{10, 0, 300, 200}, {0, 0, 300, 200}},
        {{10, 20, 300, 200}, {10, 20, 300, 200}},
        {{10, 20, 0, 200}, {10, 20, 640, 480}},
    };
    for (const auto &c : cases) {
        // Each case needs a document with its own "openrect" only, so d is replaced. The last one
        // is left for TearDown.
        object_free(d);
        d = dictionary_new();
        set_numbers("openrect", c.openrect);
        t_object *p = patcher_from(d);
        ASSERT_NE(p, nullptr);
        expect_rect(jp(p)->defrect, c.expect.x, c.expect.y, c.expect.width, c.expect.height);
        object_free(p);
    }
}

TEST_F(PatcherLifecycle, OldDocumentsFontSizesAreConverted)
{
    // A document without a version is treated like version 0: its size is multiplied by
    // 1.333333333333 and divided by the ratio of the font service. So 10 becomes about 11.11 at a
    // ratio of 1.2 and about 8.89 at 1.5, while version 1 keeps its 10.
    struct Case {
        long fileversion; // -1: no key
        double ratio;
        double expect;
    } cases[] = {
        {-1, 1.2, 10 * 1.333333333333 / 1.2},
        {0, 1.5, 10 * 1.333333333333 / 1.5},
        {1, 1.2, 10},
    };
    for (const auto &c : cases) {
        t_dictionary *doc = dictionary_new();
        t_atom a;
        atom_setfloat(&a, 10);
        dictionary_appendatom(doc, gensym("default_fontsize"), &a);
        if (c.fileversion >= 0) {
            atom_setlong(&a, c.fileversion);
            dictionary_appendatom(doc, gensym("fileversion"), &a);
        }
        // The ratio must be in place before the patcher is made, because the size is converted
        // while the document is read.
        g_ratio = c.ratio;
        t_object *p = patcher_from(doc);
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(jp(p)->fontsize, c.expect, 1e-9);
        // The getter answers in single precision, so the expected value is narrowed before the
        // comparison; the field above holds the double.
        EXPECT_FLOAT_EQ(jpatcher_get_default_fontsize(p), static_cast<float>(c.expect));
        object_free(p);
        object_free(doc);
    }
    g_ratio = 1.333333333333;
}

TEST_F(PatcherLifecycle, BadValuesKeepTheDefaults)
{
    // The default font size and window are read from a patcher made without a document, so the
    // test holds whatever those defaults are. The grid, name and animation time are compared with
    // fixed values below.
    t_object *fresh = new_patcher();
    const double default_size = jp(fresh)->fontsize;
    const t_rect default_rect = jp(fresh)->defrect;
    object_free(fresh);
    // NaN makes every ordered comparison false, so a check that only asks whether a width is below
    // zero would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row spoils one key, by NaN, a negative size, too few values, a number out of range or a
    // value of the wrong kind.
    struct Case {
        const char *key;
        std::vector<double> numbers; // used when text is null
        const char *text;
    } cases[] = {
        {"rect", {nan, 0, 100, 100}, nullptr},
        {"rect", {0, 0, -100, 100}, nullptr},
        {"rect", {0, 0, 100}, nullptr},
        {"rect", {}, "wide"},
        {"default_fontsize", {1e9}, nullptr},
        {"default_fontsize", {-3}, nullptr},
        {"default_fontsize", {0}, nullptr},
        {"default_fontsize", {}, "big"},
        {"gridsize", {0, 10}, nullptr},
        {"fileversion", {}, "new"},
        {"name", {4}, nullptr},
        {"boxanimatetime", {}, "slow"},
    };
    for (const auto &c : cases) {
        t_dictionary *doc = dictionary_new();
        t_atom a;
        if (c.text) {
            atom_setsym(&a, gensym(c.text));
            dictionary_appendatom(doc, gensym(c.key), &a);
        } else {
            std::vector<t_atom> av(c.numbers.size());
            for (size_t i = 0; i < c.numbers.size(); i++)
                atom_setfloat(&av[i], c.numbers[i]);
            dictionary_appendatoms(doc, gensym(c.key), static_cast<long>(av.size()), av.data());
        }
        t_object *p = patcher_from(doc);
        ASSERT_NE(p, nullptr) << c.key;
        // All of these settings are checked for each row, not just the one the row spoils, so a
        // bad value that disturbs a neighbouring setting shows up too.
        EXPECT_EQ(jp(p)->fontsize, default_size) << c.key;
        expect_rect(jp(p)->defrect, default_rect.x, default_rect.y, default_rect.width, default_rect.height);
        EXPECT_EQ(jp(p)->gridsize[0], 15) << c.key;
        EXPECT_EQ(jp(p)->name, gensym("")) << c.key;
        EXPECT_EQ(jp(p)->boxanimatetime, 200) << c.key;
        object_free(p);
        object_free(doc);
    }
}

// A box class of the box layer, to see a document's contents pasted.
struct t_docbox {
    // The box must come first, so that a pointer to the whole struct also serves as a pointer to
    // its t_jbox and its object header.
    t_jbox b;
};
// Null until the paste test first needs the class. After that the class stays registered for the
// rest of the process.
t_kivclass *s_docbox = nullptr;
// jbox_new fills in the box from the arguments first, then the box is made its own held object and
// gets an outlet. jbox_ready comes last, when the box is complete.
void *docbox_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_docbox *>(object_alloc(s_docbox));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}
void docbox_free(t_docbox *x)
{
    jbox_free(&x->b);
}

TEST_F(PatcherLifecycle, DocumentContentsArePastedAfterTheSettings)
{
    // The check keeps the class from being made and registered twice if the tests are repeated in
    // one process.
    if (!s_docbox) {
        s_docbox = class_new("jplife_docbox", as_method(docbox_new), as_method(docbox_free), sizeof(t_docbox),
                             nullptr, A_GIMME, 0);
        jbox_initclass(s_docbox, 0);
        class_register(gensym("box"), s_docbox);
    }
    t_dictionary *doc = dictionary_fromjson(
        R"({"rect":[0,0,300,200],"boxes":[)"
        R"({"box":{"kivclass":"jplife_docbox","id":"obj-1","patching_rect":[10,20,40,20]}},)"
        R"({"box":{"kivclass":"jplife_docbox","id":"obj-2","patching_rect":[10,80,40,20]}}]})");
    ASSERT_NE(doc, nullptr);
    t_object *p = patcher_from(doc);
    ASSERT_NE(p, nullptr);
    // Both boxes of the document are in the patcher as soon as it is returned; no further call is
    // needed to paste them.
    EXPECT_EQ(jpatcher_get_count(p), 2);
    t_object *first = jpatcher_getboxfromid(p, gensym("obj-1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<t_jbox *>(first)->patcher, p);
    // The document's ids are taken: a new box does not reuse them.
    EXPECT_EQ(jpatcher_newobjid(p), gensym("obj-3"));
    object_free(p);
    object_free(doc);
}

t_object *g_project = nullptr;
t_object *current_project()
{
    return g_project;
}

TEST_F(PatcherLifecycle, PatcherJoinsTheProjectOfTheLoadAndLeavesIt)
{
    // life is a local whose address is installed as the service table, so k_life has to be put
    // back before this test returns.
    t_patcher_lifecycle_services life = make_life();
    life.event_getproject = current_project;
    patcher_lifecycle_services_set(&life);
    // Any object will do as the project, since the patcher only has to remember its address.
    g_project = static_cast<t_object *>(object_alloc(box_class()));
    t_object *p = new_patcher();
    EXPECT_EQ(jp(p)->project, g_project);
    object_free(p);
    // The project is not the patcher's to free.
    object_free(g_project);
    g_project = nullptr;
    patcher_lifecycle_services_set(&k_life);
}

// ---------------------------------------------------------------- ids and names

TEST_F(PatcherLifecycle, PatcherIdsAreNeverReused)
{
    // Holds all ids seen so far. Each patcher is freed before the next is made, so an id that was
    // handed out again after its patcher had gone would fail the insert.
    std::set<std::string> seen;
    t_symbol *last = nullptr;
    for (int i = 0; i < 200; i++) {
        t_object *p = (i % 2) ? new_patcher() : patcher_from(d);
        ASSERT_NE(p, nullptr);
        t_symbol *id = jp(p)->patcherid;
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for the prefix "pat-".
        EXPECT_EQ(std::string(id->name).rfind("pat-", 0), 0u) << id->name;
        EXPECT_TRUE(seen.insert(id->name).second) << id->name;
        EXPECT_EQ(jpatcher_frompatcherid(id), jp(p));
        object_free(p);
        EXPECT_EQ(jpatcher_frompatcherid(id), nullptr);
        last = id;
    }
    // Reading a dictionary takes no second id.
    const long long n = atoll(last->name + 4);
    // n is the number behind the four characters of "pat-". If the last patcher was "pat-37", the
    // next id asked for must be "pat-38".
    EXPECT_EQ(jpatcher_newpatcherid(), gensym(("pat-" + std::to_string(n + 1)).c_str()));
}

TEST_F(PatcherLifecycle, GlobalPatcherNamesLeaveWithThePatcher)
{
    t_object *p = new_patcher();
    ASSERT_EQ(object_attr_setsym(p, gensym("globalpatchername"), gensym("mixer")), 0);
    t_object *found = nullptr;
    // An ASSERT, because the lookups that follow need the table.
    ASSERT_NE(g_globalpatchernames, nullptr);
    EXPECT_EQ(hashtab_lookup(g_globalpatchernames, gensym("mixer"), &found), 0);
    EXPECT_EQ(found, p);
    object_free(p);
    // If the entry stayed in the table, a later lookup of the name would hand out a pointer to a
    // freed patcher.
    EXPECT_NE(hashtab_lookup(g_globalpatchernames, gensym("mixer"), &found), 0);
}

// ---------------------------------------------------------------- nesting

TEST_F(PatcherLifecycle, NestedPatcherSharesSchedulerPrefixAndParent)
{
    t_object *outer = new_patcher();
    // Set before the inner patcher is made, since that is when it takes over the prefix of the
    // patcher it is built in.
    jp(outer)->boxidprefix = gensym("a");
    t_symbol *P = gensym("#P");
    // Binding "#P" to a finished patcher is how the test makes the next one count as built inside
    // it.
    P->thing = outer;
    t_object *inner = new_patcher();
    ASSERT_NE(inner, nullptr);
    // What was being built is being built again once the inner one is made.
    EXPECT_EQ(P->thing, outer);
    // A binding left behind would turn the next patcher made, in this test or another, into a
    // nested one.
    P->thing = nullptr;
    t_object *s_outer = nullptr, *s_inner = nullptr;
    object_obex_lookup(outer, gensym("#S"), &s_outer);
    object_obex_lookup(inner, gensym("#S"), &s_inner);
    EXPECT_EQ(s_inner, s_outer);
    EXPECT_EQ(jp(inner)->boxidprefix, gensym("a"));
    EXPECT_EQ(jpatcher_getparentpatcher(inner), outer);
    EXPECT_EQ(jpatcher_get_toppatcher(inner), outer);

    // Once the parent is gone it is no parent, and its memory is not read.
    // (The scheduler it lent goes with it; a patcher outliving the one it
    // was built in, which only this test makes, must not keep it.)
    object_obex_storeflags(inner, gensym("#S"), nullptr, CONTAINER_FLAG_REF);
    object_free(outer);
    EXPECT_EQ(jpatcher_getparentpatcher(inner), nullptr);
    EXPECT_EQ(jpatcher_get_box_loadsafe(inner), nullptr);
    object_free(inner);
}

TEST_F(PatcherLifecycle, BoxBeingBuiltIsFoundWhileLoading)
{
    t_object *outer = new_patcher();
    t_object *box = make_box(outer, "obj-1");
    gensym("#P")->thing = outer;
    // "#B" stands for the box under construction, which a loading patcher can look up before that
    // box really holds it.
    gensym("#B")->thing = box;
    t_object *inner = new_patcher();
    gensym("#P")->thing = nullptr;
    gensym("#B")->thing = nullptr;
    // The plain accessor only knows a box that holds the patcher, and none does here. The
    // load-safe one also finds the box that was bound while the patcher was made.
    EXPECT_EQ(jpatcher_get_box(inner), nullptr);
    EXPECT_EQ(jpatcher_get_box_loadsafe(inner), box);
    object_free(box);
    // Once the box is freed the answer must be null, not its old address.
    EXPECT_EQ(jpatcher_get_box_loadsafe(inner), nullptr);
    object_free(inner);
    object_free(outer);
}

TEST_F(PatcherLifecycle, PrototypeEntriesReachNestedPatchersOnlyWhenFlagged)
{
    t_hashtab *proto = hashtab_new(0);
    t_object *deep = static_cast<t_object *>(object_alloc(box_class()));
    t_object *shallow = static_cast<t_object *>(object_alloc(box_class()));
    // The two entries differ only in the 0x200 flag, and only the entry that has it is found in
    // mid and leaf. Both are stored by reference, so the test itself frees deep and shallow at the
    // end.
    hashtab_storeflags(proto, gensym("deepkey"), deep, 0x200 | CONTAINER_FLAG_REF);
    hashtab_storeflags(proto, gensym("shallowkey"), shallow, CONTAINER_FLAG_REF);
    EXPECT_EQ(jpatcher_setnextobexprototype(proto), nullptr);

    // Bound again once the patcher has taken it.
    t_object *top = new_patcher();
    EXPECT_EQ(jpatcher_getnextobexprototype(), proto);
    // The prototype is taken away before the nested patchers are made, so what they have can only
    // come from the patcher around them. The call returns what was set before.
    EXPECT_EQ(jpatcher_setnextobexprototype(nullptr), proto);
    gensym("#P")->thing = top;
    t_object *mid = new_patcher();
    // leaf sits two levels down: it can find the entry only if mid passes on what it was itself
    // given.
    gensym("#P")->thing = mid;
    t_object *leaf = new_patcher();
    gensym("#P")->thing = nullptr;

    t_object *o = nullptr;
    EXPECT_EQ(object_obex_lookup(top, gensym("deepkey"), &o), 0);
    EXPECT_EQ(object_obex_lookup(top, gensym("shallowkey"), &o), 0);
    for (t_object *nested : {mid, leaf}) {
        EXPECT_EQ(object_obex_lookup(nested, gensym("deepkey"), &o), 0);
        EXPECT_EQ(o, deep);
        EXPECT_NE(object_obex_lookup(nested, gensym("shallowkey"), &o), 0);
    }
    object_free(leaf);
    object_free(mid);
    object_free(top);
    object_free(proto);
    object_free(deep);
    object_free(shallow);
}

// ---------------------------------------------------------------- destruction

TEST_F(PatcherLifecycle, FreesCordsThenBoxesBackToFrontButNotViews)
{
    t_object *p = new_patcher();
    t_object *front = make_box(p, "front");
    t_object *middle = make_box(p, "middle");
    make_box(p, "back");
    // Cords and boxes are each freed in the reverse of the order they were made in, and both cords
    // go before the first box.
    make_cord(p, front, 0, middle, 0, "one");
    make_cord(p, middle, 0, front, 0, "two");
    t_object *view = static_cast<t_object *>(object_alloc(box_class()));
    jpatcher_linkview(p, view);
    object_free(p);
    const std::vector<std::string> expected = {"cord two", "cord one", "box back", "box middle", "box front"};
    EXPECT_EQ(freed(), expected);
    object_free(view); // still a living object
}

// A box holding a patcher, as object boxes do: it lists it as its
// subpatcher and takes it with it when freed.
struct t_holder {
    t_jbox box;
    // The holder owns this patcher: holder_free frees it when the holder box goes.
    t_object *inner;
};
void holder_free(t_holder *b)
{
    if (b->inner)
        object_free(b->inner);
}
// Answers the one held patcher at index 0 and null at any other index, which tells the caller that
// the list has ended.
void *holder_subpatcher(t_holder *b, long index, void *)
{
    return index == 0 ? b->inner : nullptr;
}

// An object that counts the freebangs it hears.
struct t_listener {
    t_object ob;
    long heard;
};
void listener_freebang(t_listener *x)
{
    x->heard++;
}

TEST_F(PatcherLifecycle, SubpatcherFreedWithItsParentHearsNoSecondFreebang)
{
    static t_kivclass *holder_class = [] {
        t_kivclass *k =
            class_new("jpatcher_test_holder", nullptr, as_method(holder_free), sizeof(t_holder), nullptr, 0);
        class_addmethod(k, as_method(holder_subpatcher), "subpatcher", A_CANT, 0);
        // The offset is taken within t_jbox but used on a t_holder. That works because the box is
        // the first member of the holder.
        class_addattr(
            k, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr, offsetof(t_jbox, patcher)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    static t_kivclass *listener_class = [] {
        t_kivclass *k = class_new("jpatcher_test_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(k, as_method(listener_freebang), "freebang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *listener = static_cast<t_listener *>(object_alloc(listener_class));
    listener->heard = 0;

    // outer holds inner through a box; inner holds the listener's box.
    t_object *outer = new_patcher();
    auto *holder = static_cast<t_holder *>(object_alloc(holder_class));
    // The holder is wired by hand in both directions: outer lists the box, the box knows outer and
    // owns inner, and inner points back to the box.
    holder->box.patcher = outer;
    holder->box.heldobject = &holder->box.ob;
    jpatcher_linkbox(outer, &holder->box.ob);
    t_object *inner = new_patcher();
    holder->inner = inner;
    jp(inner)->box = &holder->box.ob;
    t_object *box = make_box(inner, "obj-1");
    reinterpret_cast<t_jbox *>(box)->heldobject = &listener->ob;

    // Freeing outer frees the holder, which in turn frees inner. Over all of that the listener
    // must have heard exactly one freebang. It is not owned by its box, so it can still be read
    // and is freed afterwards.
    object_free(outer);
    EXPECT_EQ(listener->heard, 1);
    object_free(listener);
}

// ---------------------------------------------------------------- numbers of attributes

TEST_F(PatcherLifecycle, ColourAndRectangleConversions)
{
    t_object *p = new_patcher();
    const t_jrgba c = {0.1, 0.2, 0.3, 0.4};
    ASSERT_EQ(jpatcher_set_bgcolor(p, &c), 0);
    t_jrgba got = {};
    ASSERT_EQ(jpatcher_get_bgcolor(p, &got), 0);
    EXPECT_DOUBLE_EQ(got.red, 0.1);
    EXPECT_DOUBLE_EQ(got.alpha, 0.4);
    EXPECT_EQ(jpatcher_get_bgcolor(p, nullptr), -1);
    EXPECT_EQ(object_attr_setcolor(nullptr, gensym("locked_bgcolor"), &c), -1);

    // A value of another count leaves the output as it was.
    t_jrgba untouched = {9, 9, 9, 9};
    // The grid size has two values, which is not enough for a colour.
    EXPECT_EQ(object_attr_getcolor(p, gensym("gridsize"), &untouched), -1);
    EXPECT_EQ(untouched.red, 9);
    EXPECT_NE(object_attr_getcolor(p, gensym("nosuchattribute"), &untouched), 0);
    EXPECT_EQ(untouched.red, 9);

    // Long atoms read as numbers.
    t_atom ints[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(ints + i, i + 1);
    ASSERT_EQ(object_attr_setvalueof(p, gensym("rect"), 4, ints), 0);
    t_rect r = {};
    ASSERT_EQ(jpatcher_get_rect(p, &r), 0);
    expect_rect(r, 1, 2, 3, 4);
    EXPECT_EQ(object_attr_get_rect(p, nullptr, &r), -1);
    EXPECT_EQ(object_attr_set_xywh(p, gensym("defrect"), 5, 6, 700, 800), 0);
    expect_rect(defrect(p), 5, 6, 700, 800);

    // The atoms are 0.5, 0.6, 0.7, 0.8 and 0.9. Three of them are refused and body keeps its
    // sevens; five are accepted, with the fourth as alpha and the last one ignored.
    t_jrgba body = {7, 7, 7, 7};
    t_atom three[5];
    for (int i = 0; i < 5; i++)
        atom_setfloat(three + i, 0.5 + i * 0.1);
    EXPECT_EQ(jrgba_attr_set(&body, 3, three), -1);
    EXPECT_EQ(body.red, 7);
    EXPECT_EQ(jrgba_attr_set(&body, 5, three), 0);
    EXPECT_DOUBLE_EQ(body.alpha, 0.8);

    t_pt pt = {};
    t_size sz = {};
    EXPECT_EQ(object_attr_getpt(p, gensym("gridsize"), &pt), 0);
    EXPECT_EQ(pt.x, 15);
    EXPECT_EQ(object_attr_getsize(p, gensym("rect"), &sz), -1); // four values are no size
    EXPECT_EQ(object_attr_getpt(p, gensym("gridsize"), nullptr), -1);
    object_free(p);
}

TEST_F(PatcherLifecycle, SmallAccessors)
{
    t_object *p = new_patcher();
    EXPECT_TRUE(jpatcher_is_patcher(p));
    t_object *box = make_box(nullptr, "x");
    EXPECT_FALSE(jpatcher_is_patcher(box));
    EXPECT_FALSE(jpatcher_is_patcher(nullptr));
    object_free(box);
    EXPECT_EQ(jpatcher_get_outletsdisabled(p), 0);
    jpatcher_set_outletsdisabled(p, 1);
    EXPECT_EQ(jpatcher_get_outletsdisabled(p), 1);
    EXPECT_EQ(jpatcher_set_title(p, gensym("Mixer")), 0);
    EXPECT_EQ(jpatcher_get_title(p), gensym("Mixer"));
    EXPECT_EQ(jpatcher_set_presentation(p, 1), 0);
    EXPECT_EQ(jpatcher_get_presentation(p), 1);
    EXPECT_EQ(jpatcher_get_kivclass(p), gensym("jpatcher"));
    EXPECT_EQ(jpatcher_get_parentpatcher(p), nullptr);
    EXPECT_EQ(jpatcher_get_gridsize(nullptr, nullptr, nullptr), -1);
    // Only the step of one is checked, because the starting value depends on what used the counter
    // before.
    const long first = jpatcher_inc_kivsendcontext();
    EXPECT_EQ(jpatcher_inc_kivsendcontext(), first + 1);
    object_free(p);
}

} // namespace
