// The box part of a user-interface object made from box dictionaries: the
// rectangles it starts with, its ids, the deferred text measures, the
// newest-object slot, the dictionary-only constructor and what freeing
// leaves behind.
#include "kernel/seams/patcher_services.h"
#include "model/boxes/jbox_save.h"
#include "tests/model/jbox_test_support.h"

#include <cmath>
#include <limits>

using namespace jboxtest;

namespace
{

class BoxLifecycle : public BoxFixture
{
};

TEST_F(BoxLifecycle, RectWithoutPatchingRectBecomesThePatchingRect)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@rect 10 20 30 40");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(rect_is(rect(b), 10, 20, 30, 40));
    // A box not in presentation shows its patching rectangle there too.
    EXPECT_TRUE(rect_is(rect(b, "presentation_rect"), 10, 20, 30, 40));
    // The stored presentation rectangle stays empty. The attribute read above falls back to the
    // patching rectangle, so reading the field and reading the attribute give different answers
    // here.
    EXPECT_EQ(jbox_cast(b)->presentation_rect.width, 0);
}

// Creation passes over the keys a dictionary lacks without searching it:
// the ones it gives, among many others and after a step added entries, are
// still read.
TEST_F(BoxLifecycle, KeysGivenAmongManyOthersAreRead)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@rect 1 2 30 40 @hint h @varname many @background 1 @prototypename blue "
                          "@jspainterfile paint.js");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(rect_is(rect(b), 1, 2, 30, 40));
    EXPECT_EQ(jbox_cast(b)->prototypename, sym("blue"));
    EXPECT_EQ(object_attr_getsym(b, sym("jspainterfile")), sym("paint.js"));
    EXPECT_EQ(jbox_cast(b)->varname, sym("many"));
}

TEST_F(BoxLifecycle, RecordStartsFromTheFlagsAndThePatcher)
{
    t_jpatcher *p = patcher();
    // The dictionary below names no font, so the box takes these values from the patcher. They
    // have to be set before the box is made.
    p->fontname = sym("Arial");
    p->fontsize = 14;
    p->fontface = 2;
    // The assignment replaces the whole set of flags, so JBOX_FLAG_DRAWFIRSTIN is off too and
    // drawfirstin is expected to be 0.
    creation_flags() = JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWY | JBOX_FLAG_BACKGROUND | JBOX_FLAG_DRAWFILL;
    t_jbox *b = jbox_cast(make(p, "@patching_rect 0 0 50 50"));
    EXPECT_EQ(b->patcher, &p->ob);
    EXPECT_EQ(b->drawborder, 0);
    EXPECT_EQ(b->growy, 1);
    EXPECT_EQ(b->background, 1);
    EXPECT_EQ(b->drawfill, 1);
    EXPECT_EQ(b->drawfirstin, 0);
    EXPECT_EQ(b->useimagebuffer, 1);
    EXPECT_EQ(b->fontname, sym("Arial"));
    EXPECT_EQ(b->fontsize, 14);
    EXPECT_EQ(b->fontface, 2);
    EXPECT_EQ(b->color.red, 1);
    EXPECT_EQ(b->color.alpha, 1);
    EXPECT_EQ(b->varname, sym(""));
    EXPECT_EQ(b->prototypename, sym(""));
    // The text state is a set of bits, so the test masks out the one it is after instead of
    // comparing the whole value.
    EXPECT_TRUE(b->textstate & JBOX_TEXTSTATE_READY);
    EXPECT_EQ(linklist_objptr2index(p->boxes, b), 0);
    EXPECT_EQ(count_heard(&b->ob, "newobject"), 1);
}

// Rectangles of the wrong shape: too few numbers keep the rest, values that
// are not numbers or not finite keep what was there, negative and tiny
// sizes meet the minimum of 10.
TEST_F(BoxLifecycle, MalformedRectanglesFollowTheSizeRules)
{
    struct Row {
        const char *attrs;
        double x, y, w, h;
    };
    // These boxes start from zeros. With a single 5, y stays 0 and both sizes rise from 0 to 10;
    // with 1 2 3 4, the sizes 3 and 4 rise to 10; foo leaves x at 0; and numbers past the fourth
    // are ignored.
    const Row rows[] = {
        {"@patching_rect 5", 5, 0, 10, 10},
        {"@patching_rect 5 6 -20 -30", 5, 6, 10, 10},
        {"@patching_rect 1 2 3 4", 1, 2, 10, 10},
        {"@patching_rect foo 2 100 100", 0, 2, 100, 100},
        {"@patching_rect 1 2 100 100 7 8", 1, 2, 100, 100},
    };
    t_jpatcher *p = patcher();
    for (const Row &r : rows) {
        t_object *b = make(p, r.attrs);
        ASSERT_NE(b, nullptr) << r.attrs;
        EXPECT_TRUE(rect_is(rect(b), r.x, r.y, r.w, r.h)) << r.attrs;
    }
    // A rectangle without zeros shows that a refused value keeps the old number and is not
    // cleared: x stays 10 for the NaN and the width stays 50 for the infinity, while 20 and 60 are
    // taken.
    t_object *b = make(p, "@patching_rect 10 10 50 50");
    t_atom av[4];
    atom_setfloat(av, std::numeric_limits<double>::quiet_NaN());
    atom_setfloat(av + 1, 20);
    atom_setfloat(av + 2, std::numeric_limits<double>::infinity());
    atom_setfloat(av + 3, 60);
    EXPECT_EQ(object_attr_setvalueof(b, sym("patching_rect"), 4, av), 0);
    EXPECT_TRUE(rect_is(rect(b), 10, 20, 50, 60));
}

TEST_F(BoxLifecycle, PresentationRectWithoutPositiveSizeIsIgnored)
{
    t_jpatcher *p = patcher();
    // A width of 0 discards the whole rectangle, its position included: the result starts at 0 0
    // and not at 5 5. The second box differs just in its width of 60, and its rectangle is taken
    // as given.
    t_jbox *a = jbox_cast(make(p, "@patching_rect 0 0 40 40 @presentation 1 @presentation_rect 5 5 0 30"));
    EXPECT_TRUE(rect_is(a->presentation_rect, 0, 0, 40, 40)); // copied when presentation turned on
    t_jbox *b = jbox_cast(make(p, "@patching_rect 0 0 40 40 @presentation 1 @presentation_rect 5 5 60 30"));
    EXPECT_TRUE(rect_is(b->presentation_rect, 5, 5, 60, 30));
}

TEST_F(BoxLifecycle, IdsAreKeptUniqueAndRenamesRecorded)
{
    t_jpatcher *p = patcher();
    t_object *first = make(p, "@id obj-7 @patching_rect 0 0 20 20");
    EXPECT_EQ(jbox_get_id(first), sym("obj-7"));
    // Generated ids count from 1 whatever ids were given before, so this box gets obj-1 and not
    // obj-8.
    t_object *fresh = make(p, "@patching_rect 0 0 20 20");
    EXPECT_EQ(jbox_get_id(fresh), sym("obj-1"));

    // While a paste keeps its rename table, taken ids are replaced and the
    // renames recorded.
    t_dictionary *renames = dictionary_new();
    // The patcher borrows the table through a plain pointer. The test still owns it, and sets the
    // field back to null before freeing the table so that the patcher is not left with a dangling
    // pointer.
    p->namechanges = reinterpret_cast<t_object *>(renames);
    t_object *a = make(p, "@id obj-7 @patching_rect 0 0 20 20");
    t_object *b = make(p, "@id obj-7 @patching_rect 0 0 20 20");
    EXPECT_NE(jbox_get_id(a), sym("obj-7"));
    EXPECT_NE(jbox_get_id(b), sym("obj-7"));
    EXPECT_NE(jbox_get_id(a), jbox_get_id(b));
    EXPECT_EQ(dictionary_getentrycount(renames), 1); // one key, the later rename replaces the earlier
    t_symbol *to = nullptr;
    // The dictionary maps the old id to the new one, and a return of 0 means that the key was
    // found.
    EXPECT_EQ(dictionary_getsym(renames, sym("obj-7"), &to), 0);
    EXPECT_EQ(to, jbox_get_id(b));
    p->namechanges = nullptr;
    object_free(renames);
}

TEST_F(BoxLifecycle, IdsCarryThePatchersPrefixAndAreNeverReused)
{
    t_jpatcher *p = patcher();
    p->boxidprefix = sym("sub");
    t_object *a = make(p, "@patching_rect 0 0 20 20");
    EXPECT_EQ(jbox_get_id(a), sym("obj-sub-1"));
    // Freeing the box does not give its number back: the counter goes on to 2, so an id that
    // something still refers to cannot come to mean another box.
    free_box(a);
    t_object *b = make(p, "@patching_rect 0 0 20 20");
    EXPECT_EQ(jbox_get_id(b), sym("obj-sub-2"));
    // An id already present in the patcher is skipped.
    t_object *c = make(p, "@id obj-sub-3 @patching_rect 0 0 20 20");
    // The counter has reached 3, but c holds obj-sub-3, so the next free number, 4, is used.
    t_object *d = make(p, "@patching_rect 0 0 20 20");
    EXPECT_EQ(jbox_get_id(c), sym("obj-sub-3"));
    EXPECT_EQ(jbox_get_id(d), sym("obj-sub-4"));
}

TEST_F(BoxLifecycle, NewestObjectIsTheSameBeforeAndAfterTheBoxPart)
{
    t_jpatcher *p = patcher();
    t_object *marker = static_cast<t_object *>(object_alloc(plain_class()));
    // The newest object is kept in two places, the global and the symbol's thing, so the marker
    // goes into both and both are checked after jbox_new.
    g_kiv_newest = marker;
    sym("g_kiv_newest")->thing = marker;
    // The box is built by hand, with object_alloc, jbox_new and then jbox_ready, so the test can
    // look at the slots between the steps.
    TestUI *x = static_cast<TestUI *>(object_alloc(ui_class()));
    t_dictionary *d = dictionary_new();
    t_atom av[2];
    atom_setobj(av, p);
    atom_setobj(av + 1, d);
    jbox_new(&x->box, 0, 2, av);
    EXPECT_EQ(g_kiv_newest, marker);
    EXPECT_EQ(sym("g_kiv_newest")->thing, marker);
    x->box.heldobject = &x->box.ob;
    jbox_ready(&x->box);
    // The box has a slot of its own, filled by the time jbox_ready returns. Freeing the box must
    // empty it again, or the symbol would go on pointing at freed memory.
    EXPECT_EQ(sym("g_kiv_newest_box")->thing, &x->box.ob);
    object_free(x);
    EXPECT_EQ(sym("g_kiv_newest_box")->thing, nullptr);
    object_free(d);
    object_free(marker);
}

TEST_F(BoxLifecycle, DictionaryOnlyConstructorWithoutPatcherPostsAndGoesOn)
{
    static t_kivclass *c = make_ui_class("jboxtestdictonly", 0, true);
    console_rows();
    t_dictionary *d = dictionary_new();
    t_atom a;
    atom_setobj(&a, d);
    // The single atom holds the dictionary, which has no patcher in it yet. The constructor
    // reports this to the console and still returns a box, whose patcher is null.
    auto *b = static_cast<t_object *>(object_new_typed(gensym("box"), c->name, 1, &a));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(jbox_cast(b)->patcher, nullptr);
    EXPECT_TRUE(posted(console_rows(), "no patcher in box dictionary constructor", 1));
    object_free(b);

    t_jpatcher *p = patcher();
    // The patcher can also arrive inside the dictionary, under the key #P. It is entered as a
    // reference, since the fixture's patcher has to outlive object_free(d).
    dictionary_appendobject_flags(d, sym("#P"), &p->ob, DICTIONARY_ENTRY_FLAG_REF);
    b = static_cast<t_object *>(object_new_typed(gensym("box"), c->name, 1, &a));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(jbox_cast(b)->patcher, &p->ob);
    object_free(b);
    object_free(d);
}

TEST_F(BoxLifecycle, FreeingTellsThePatcherAndUnlinks)
{
    t_jpatcher *p = patcher();
    t_object *a = make(p, "@patching_rect 0 0 20 20 @varname alpha @hint hello @annotation note");
    t_object *b = make(p, "@patching_rect 0 0 20 20");
    EXPECT_EQ(linklist_getsize(p->boxes), 2);
    t_object *named = nullptr;
    EXPECT_EQ(hashtab_lookup(p->varnames, sym("alpha"), &named), 0);
    EXPECT_EQ(named, a);
    free_box(a);
    // The box is gone by now, so from here on its pointer may be compared but not dereferenced.
    EXPECT_EQ(count_heard(a, "free"), 1);
    EXPECT_EQ(linklist_getsize(p->boxes), 1);
    EXPECT_EQ(linklist_getindex(p->boxes, 0), b);
    EXPECT_NE(hashtab_lookup(p->varnames, sym("alpha"), &named), 0);
    // Neither box was given an id, so the first one made had obj-1. Looking that id up must now
    // find nothing.
    EXPECT_EQ(patcherseam_getboxfromid(&p->ob, sym("obj-1")), nullptr);
}

TEST_F(BoxLifecycle, OrderBeforeAndOrderFrontPlaceTheNewBox)
{
    t_jpatcher *p = patcher();
    t_object *a = make(p, "@id A @patching_rect 0 0 20 20");
    t_object *b = make(p, "@id B @patching_rect 0 0 20 20"); // list: B A
    // A new box normally enters at the head of the list, as B did. The orderbefore key puts C
    // directly in front of A, giving B C A, and orderfront then puts D at the far end, giving B C
    // A D.
    t_object *c = make(p, "@id C @orderbefore A @patching_rect 0 0 20 20");
    t_object *d = make(p, "@id D @orderfront 1 @patching_rect 0 0 20 20");
    ASSERT_EQ(linklist_getsize(p->boxes), 4);
    EXPECT_EQ(linklist_getindex(p->boxes, 0), b);
    EXPECT_EQ(linklist_getindex(p->boxes, 1), c);
    EXPECT_EQ(linklist_getindex(p->boxes, 2), a);
    EXPECT_EQ(linklist_getindex(p->boxes, 3), d);
    EXPECT_EQ(jbox_get_nextobject(c), a);
    EXPECT_EQ(jbox_get_prevobject(c), b);
}

TEST_F(BoxLifecycle, HiddenCreationModeHidesNewBoxes)
{
    t_jpatcher *p = patcher();
    p->hidenext = 1;
    t_jbox *b = jbox_cast(make(p, "@patching_rect 0 0 20 20"));
    // The mode is read when the box is made, so switching it off again does not show the box.
    p->hidenext = 0;
    EXPECT_EQ(b->hidden, 1);
}

TEST_F(BoxLifecycle, FrozenInstanceAndAttributeAttributesArriveByReady)
{
    t_jpatcher *p = patcher();
    t_dictionary *d = dictionary_new();
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, 30.0 + i);
    dictionary_appendatoms(d, sym("patching_rect"), 4, r);
    t_atom names[1];
    atom_setsym(names, sym("hidden"));
    dictionary_appendatoms(d, sym("frozen_box_attributes"), 1, names);
    t_dictionary *inst = dictionary_new();
    dictionary_appendlong(inst, sym("mine"), 42);
    // The nested dictionaries become part of d, so the single object_free(d) at the end is the one
    // release for all of them.
    dictionary_appenddictionary(d, sym("instance_attributes"), reinterpret_cast<t_object *>(inst));
    t_dictionary *saved = dictionary_new();
    t_dictionary *forhint = dictionary_new();
    dictionary_appendlong(forhint, sym("private"), 1);
    // Two levels are needed here: the outer key names the attribute of the box, and the inner
    // dictionary holds the attributes of that attribute.
    dictionary_appenddictionary(saved, sym("hint"), reinterpret_cast<t_object *>(forhint));
    dictionary_appenddictionary(d, sym("saved_attribute_attributes"), reinterpret_cast<t_object *>(saved));

    t_object *b = make_from(p, d);
    ASSERT_NE(b, nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    // With a null pointer passed in, the call allocates the atoms and the caller frees them. The
    // pointer is set back to null before the second call so that the freed block is not handed in
    // again.
    ASSERT_EQ(object_attr_attr_getvalueof(b, sym("hidden"), sym("frozen"), &ac, &av), 0);
    EXPECT_EQ(atom_getlong(av), 1);
    sysmem_freeptr(av);
    av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(b, sym("hint"), sym("private"), &ac, &av), 0);
    EXPECT_EQ(atom_getlong(av), 1);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getlong(b, sym("mine")), 42);
    t_object *kept = nullptr;
    // Both entries were working storage during creation. A nonzero result means not found, so
    // neither may stay attached once the box is ready.
    EXPECT_NE(object_obex_lookup(b, sym("frozen_pendingattrs"), &kept), 0);
    EXPECT_NE(object_obex_lookup(b, sym("saved_attribute_attributes"), &kept), 0);
    object_free(d);
}

TEST_F(BoxLifecycle, TextIsParsedIntoTheBoxTextAndShownInTheTextField)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 100 20 @text \"hello world\"", text_class());
    ASSERT_NE(b, nullptr);
    t_jbox *x = jbox_cast(b);
    ASSERT_NE(x->textfield, nullptr);
    EXPECT_EQ(tf(x->textfield)->ready, 1);
    EXPECT_EQ(*tf(x->textfield)->text, "hello world");
    // Text that is not valid UTF-8 is shown with replacement characters.
    t_dictionary *d = dictionary_new();
    // C3 opens a two-byte sequence, but the bracket after it cannot continue one, and FF never
    // occurs in UTF-8. Each of the two bad bytes becomes one U+FFFD, written EF BF BD below, and
    // the bracket survives.
    dictionary_appendstring(d, sym("text"), "ab\xC3(\xFF");
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, 50);
    dictionary_appendatoms(d, sym("patching_rect"), 4, r);
    creation_flags() = JBOX_FLAG_TEXTFIELD;
    t_object *bad = make_from(p, d, text_class());
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(*tf(jbox_cast(bad)->textfield)->text, "ab\xEF\xBF\xBD(\xEF\xBF\xBD");
    object_free(d);
}

TEST_F(BoxLifecycle, WithoutAViewTheLineCountsWaitInTheBoxTextInfo)
{
    creation_flags() = JBOX_FLAG_TEXTFIELD;
    // Passing false gives a patcher without a view, so the text cannot be measured at creation and
    // the saved line count has to be held back.
    t_jpatcher *p = patcher(false);
    t_object *b = make(p, "@patching_rect 0 0 200 23 @linecount 3 @text \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"",
                       text_class());
    ASSERT_NE(b, nullptr);
    t_jbox *x = jbox_cast(b);
    EXPECT_TRUE(x->textstate & JBOX_TEXTSTATE_DEFERRED);
    EXPECT_TRUE(rect_is(x->patching_rect, 0, 0, 200, 23)); // not resized
    t_object *info = nullptr;
    EXPECT_EQ(object_obex_lookup(b, sym("boxtextinfo"), &info), 0);
    // Applying the deferred measures clears the state bit and removes the stored entry, so the
    // held-back count is used once.
    jbox_apply_deferredtext(b);
    EXPECT_FALSE(x->textstate & JBOX_TEXTSTATE_DEFERRED);
    EXPECT_NE(object_obex_lookup(b, sym("boxtextinfo"), &info), 0);
    // 30 characters in three lines.
    long lines = 0;
    double ratio = 0;
    // By the arithmetic of the next test this text takes two lines at the original width of 200,
    // so three lines show that the saved count was applied.
    jbox_measuretext(b, sym("patching_rect"), &lines, &ratio);
    EXPECT_EQ(lines, 3);
}

// A saved box records the lines its text takes in each view where it
// wraps, whether the presentation rectangle matches the patching one or not.
TEST_F(BoxLifecycle, ASavedBoxRecordsTheLinesOfItsTextInEachView)
{
    creation_flags() = JBOX_FLAG_TEXTFIELD;
    t_jpatcher *p = patcher();
    // 30 characters, at 7 units each past a margin of 8: two lines at 200.
    const struct {
        double width;
        long presentation_lines; // 0: not recorded
    } cases[] = {{200, 2}, {78, 3}, {400, 0}};
    // The margin leaves 192, 70 and 392 units, or 27, 10 and 56 characters a line. Thirty
    // characters therefore take two, three and one lines, and a single line does not wrap, so it
    // is not recorded. The patching width stays 200 throughout, hence linecount is 2 in each case.
    for (const auto &c : cases) {
        t_object *b = make(p, "@patching_rect 0 0 200 38 @text \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"", text_class());
        ASSERT_NE(b, nullptr);
        const t_rect q{300, 0, c.width, 38};
        jbox_set_presentation_rect(b, &q);
        t_dictionary *d = dictionary_new();
        jbox_appendtodictionary(b, d);
        t_atom_long lines = 0, plines = 0;
        EXPECT_EQ(dictionary_getlong(d, sym("linecount"), &lines), 0) << c.width;
        EXPECT_EQ(lines, 2) << c.width;
        // A missing key is told apart by the return value, and the comparison then uses 0, the
        // table's mark for not recorded.
        const bool recorded = dictionary_getlong(d, sym("presentation_linecount"), &plines) == 0;
        EXPECT_EQ(recorded ? plines : 0, c.presentation_lines) << c.width;
        object_free(d);
    }
}

TEST_F(BoxLifecycle, PatcherArgumentsReplacePoundArgumentsAndTheUnreplacedTextIsKept)
{
    t_jpatcher *p = patcher();
    // The arguments as a patcher holds them: "#0" first.
    ASSERT_EQ(object_addattr_parse(&p->ob, "arguments", sym("atom"), 0, "1001 440 sine"), 0);
    // With #0 as 1001, #1 is 440 and #2 is sine, so the text becomes osc 440 sine and the varname
    // becomes sine.
    t_object *b = make(p, "@patching_rect 0 0 100 20 @text \"osc #1 #2\" @varname #2", text_class());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*tf(jbox_cast(b)->textfield)->text, "osc 440 sine");
    // The text as written is kept in an attribute marked invisible, so the # arguments are not
    // lost when their values replace them.
    t_object *kept = object_attr_getobj(b, sym("frozen_text"));
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(string_getptr(reinterpret_cast<t_string *>(kept)), "osc #1 #2");
    EXPECT_EQ(object_attr_attr_getlong(b, sym("frozen_text"), sym("invisible")), 1);
    EXPECT_EQ(jbox_get_varname(b), sym("sine"));
    EXPECT_EQ(object_attr_attr_getlong(b, sym("varname"), sym("autofrozen")), 1);
    // A text without arguments keeps no frozen text.
    t_object *plain = make(p, "@patching_rect 0 0 100 20 @text \"osc 1\"", text_class());
    EXPECT_EQ(object_attr_get(plain, sym("frozen_text")), nullptr);
}

const t_patcher_drawing_services *legacy_loading()
{
    // The table is static because its address is returned and stays in use after this function
    // ends. A dictionary_modernui that returns 0 stands for loading an old document.
    static t_patcher_drawing_services s{};
    s.dictionary_modernui = []() -> long { return 0; };
    return &s;
}

TEST_F(BoxLifecycle, LegacyDefaultsFillWhatAnOldDocumentLeavesOut)
{
    static t_kivclass *c = [] {
        t_kivclass *k = make_ui_class("jboxtestlegacy", JBOX_FEATURE_COLOR, false);
        // The hidden attribute has a legacy default and is also marked as an exception, so finding
        // it in a dictionary does not count as a sign of an old document. The color attribute has
        // a default and no such mark.
        class_attr_addattr_parse(k, "color", "legacydefault", gensym("float64"), 0, "0.5 0.5 0.5 1.");
        class_attr_addattr_parse(k, "hidden", "legacydefault", gensym("long"), 0, "1");
        class_attr_addattr_parse(k, "hidden", "legacyexception", gensym("long"), 0, "1");
        t_dictionary *table = dictionary_new();
        dictionary_appendsym(table, gensym("color"), gensym("color"));
        class_extra_store(k, gensym("legacydefaults"), reinterpret_cast<t_object *>(table));
        return k;
    }();
    // The object is just allocated, without jbox_new, since the legacy step works on the class's
    // attributes and the dictionary.
    TestUI *x = static_cast<TestUI *>(object_alloc(c));
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, sym("hidden"), 0); // an exception: not legacy by itself
    jbox_processlegacydefaults(&x->box, d, 0);
    EXPECT_FALSE(dictionary_hasentry(d, sym("color"))); // no document being loaded
    // The three calls change one condition at a time: first no document is being loaded, then an
    // old one is but the last argument is 0, and at last that argument is 1, which is when color
    // gets filled in.
    patcher_drawing_services_set(legacy_loading());
    jbox_processlegacydefaults(&x->box, d, 0);
    EXPECT_FALSE(dictionary_hasentry(d, sym("color")));
    jbox_processlegacydefaults(&x->box, d, 1);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, sym("color"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av), 0.5);
    // The services are set for the whole process, so they are taken away again before other tests
    // run.
    patcher_drawing_services_set(nullptr);
    object_free(d);
    object_free(x); // with its extension table
}

TEST_F(BoxLifecycle, WithoutADictionaryTheClassPrototypeIsUsedAndLeftAlone)
{
    t_jpatcher *p = patcher();
    t_dictionary *proto = dictionary_prototypefromclass(ui_class());
    // The prototype belongs to the class and is shared by the boxes made from it, so an entry
    // added while making one box would turn up in the next. The count before and after shows that
    // none was.
    const t_atom_long entries = dictionary_getentrycount(proto);
    t_atom a;
    atom_setobj(&a, &p->ob);
    auto *b = static_cast<t_object *>(object_new_typed(gensym("box"), ui_class()->name, 1, &a));
    ASSERT_NE(b, nullptr);
    // The box was not made through make, so it is added by hand to the fixture's list of boxes.
    m_boxes.push_back(b);
    EXPECT_EQ(jbox_cast(b)->patcher, &p->ob);
    EXPECT_EQ(dictionary_getentrycount(proto), entries);
}

TEST_F(BoxLifecycle, TheBoxTextReachesTheTextFieldUnderEitherLock)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 100 20 @text \"one two\"", text_class());
    ASSERT_NE(b, nullptr);
    t_jbox *x = jbox_cast(b);
    t_atom av[2];
    atom_setsym(av, sym("three"));
    atom_setlong(av + 1, 4);
    // Replacing the atoms changes the box text alone. The text field keeps showing the old words
    // until one of the update calls copies the new ones over.
    atombuf_replace(&x->boxtext, nullptr, 2, av);
    jbox_updatetextfield_safe(b, 1);
    EXPECT_EQ(*tf(x->textfield)->text, "three 4");
    // The number changes from 4 to 5 so that the second check cannot pass on what the first update
    // left behind.
    atom_setlong(av + 1, 5);
    atombuf_replace(&x->boxtext, nullptr, 2, av);
    t_systhread_mutex m = nullptr;
    ASSERT_EQ(systhread_mutex_new(&m, 0), 0);
    // This variant works under a mutex that the caller supplies. The mutex is freed on the next
    // line, so the update has to be finished with it on return.
    jbox_updatetextfield_lockmutex(b, m);
    systhread_mutex_free(m);
    EXPECT_EQ(*tf(x->textfield)->text, "three 5");
}

} // namespace
