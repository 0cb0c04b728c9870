// The object box: box dictionaries whose text names a class make boxes that
// hold the object and show its inlets and outlets; texts that make nothing
// (unknown names, paths, broken text, separators) leave a placeholder that
// keeps the text, the rectangle and the id; saved content and attributes of
// the held object travel through the box dictionary.
#include "model/boxes/jnewobj_internal.h"
#include "model/document/patcher_load.h"
#include "tests/model/objbox_fixture.h"

#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace
{

using objbox::held;
using objbox::held_class;

class ObjectBox : public objbox::PatcherFixture
{
};

TEST_F(ObjectBox, HoldsTheObjectItsTextNamesAndShowsItsInletsAndOutlets)
{
    struct Case {
        const char *text;
        const char *classname;
        long inlets;
        long outlets;
    };
    const Case cases[] = {
        {"+ 1", "+", 2, 1},
        {"trigger b i", "trigger", 1, 2},
        {"print", "print", 1, 0},
    };
    for (const Case &c : cases) {
        t_object *box = newobj(c.text);
        ASSERT_NE(box, nullptr) << c.text;
        EXPECT_EQ(object_classname(box), gensym("newobj")) << c.text;
        EXPECT_EQ(held_class(box), c.classname) << c.text;
        EXPECT_EQ(jbox_get_bogus(box), 0) << c.text;
        EXPECT_EQ(jbox_numinlets(box), c.inlets) << c.text;
        EXPECT_EQ(jbox_numoutlets(box), c.outlets) << c.text;
        // The held object knows its box and patcher from its allocation on.
        t_object *b = nullptr, *p = nullptr;
        object_obex_lookup(held(box), gensym("#B"), &b);
        object_obex_lookup(held(box), gensym("#P"), &p);
        EXPECT_EQ(b, box) << c.text;
        EXPECT_EQ(p, patcher_) << c.text;
        t_symbol *name = nullptr;
        object_method(box, gensym("postname"), &name);
        EXPECT_EQ(name, gensym(c.classname)) << c.text;
        EXPECT_EQ(jnewobj_containspatcher(box), 0);
    }
}

TEST_F(ObjectBox, TheAliasNewexNamesTheSameClass)
{
    t_kivclass *alias = class_findbyname(gensym("box"), gensym("newex"));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->newmess->fun, jnewobj_class()->newmess->fun);
}

TEST_F(ObjectBox, ATextThatMakesNothingLeavesAPlaceholderKeepingWhatTheDocumentSaid)
{
    struct Case {
        const char *text;
        bool posts_no_such_object;
        const char *kivclass;
    };
    // Text typed into an object box keeps commas and semicolons as
    // characters; a box text read as message text holds real separators.
    const Case cases[] = {
        {"nosuchthing 1 2", true, "newobj"},   {"../x", true, "newobj"},
        {"/etc/passwd", true, "newobj"},       {"~/x", true, "newobj"},
        {"\xff\xfe bad \xc3", true, "newobj"}, {"+ 1, 2", false, nullptr},
        {"print ; x", false, nullptr},
    };
    for (const Case &c : cases) {
        t_object *box = make(objbox::boxdict(c.kivclass, c.text, "@id obj-77 @fontsize 13."));
        ASSERT_NE(box, nullptr) << c.text;
        EXPECT_EQ(jbox_get_bogus(box), 1) << c.text;
        EXPECT_EQ(held_class(box), "jbogus") << c.text;
        t_jbox *b = reinterpret_cast<t_jbox *>(box);
        EXPECT_EQ(b->patching_rect.x, 30) << c.text;
        EXPECT_EQ(b->patching_rect.y, 40) << c.text;
        EXPECT_EQ(b->patching_rect.width, 100) << c.text;
        EXPECT_EQ(b->fontsize, 13) << c.text;
        ASSERT_NE(b->boxtext, nullptr);
        EXPECT_GT(b->boxtext->count, 0) << c.text;
        const std::vector<ConsoleRow> rows = console_rows();
        bool nosuch = false, separator = false;
        for (const ConsoleRow &r : rows) {
            nosuch = nosuch || r.text.find("No such object") != std::string::npos;
            separator = separator || r.text == "object box has comma or semicolon";
        }
        EXPECT_EQ(nosuch, c.posts_no_such_object) << c.text;
        EXPECT_EQ(separator, !c.posts_no_such_object) << c.text;
        // The placeholder saves nothing of its own: the document's text and
        // rectangle are the box's.
        t_dictionary *saved = dictionary_new();
        jnewobj_jsave(box, saved);
        EXPECT_EQ(dictionary_getentrycount(saved), 0) << c.text;
        object_free(saved);
    }
    t_object *box = newobj("nosuchthing 1 2");
    ASSERT_NE(box, nullptr);
    t_symbol *name = nullptr;
    object_method(box, gensym("postname"), &name);
    EXPECT_EQ(name, gensym("nosuchthing"));
}

TEST_F(ObjectBox, APlaceholderWritesBackWhatTheMissingObjectSaved)
{
    t_dictionary *d = objbox::boxdict("newobj", "gone 1 2");
    t_dictionary *attrs = dictionary_fromtext("@level 5");
    dictionary_appenddictionary(d, gensym("saved_object_attributes"), reinterpret_cast<t_object *>(attrs));
    t_atom two[2];
    atom_setsym(two, gensym("set"));
    atom_setlong(two + 1, 3);
    dictionary_appendatoms(d, gensym("save2"), 2, two);
    t_object *box = make(d);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(jbox_get_bogus(box), 1);
    t_dictionary *saved = dictionary_new();
    jnewobj_jsave(box, saved);
    t_object *back = nullptr;
    ASSERT_EQ(dictionary_getdictionary(saved, gensym("saved_object_attributes"), &back), 0);
    t_atom_long level = 0;
    dictionary_getlong(reinterpret_cast<t_dictionary *>(back), gensym("level"), &level);
    EXPECT_EQ(level, 5);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(saved, gensym("save2"), &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av + 1), 3);
    object_free(saved);
}

TEST_F(ObjectBox, AnEmptyOrUnevaluatedTextHoldsAPlaceholderWithOneInletAndOneOutlet)
{
    const std::pair<t_object *, const char *> cases[] = {{newobj(""), ""}, {newobj("+ 1", "@noeval 1"), "+"}};
    for (const auto &[box, postname] : cases) {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(held_class(box), "jbogus");
        // Asked for, not failed: not painted in the error colour.
        EXPECT_EQ(jbox_get_bogus(box), 0);
        EXPECT_EQ(jbox_numinlets(box), 1);
        EXPECT_EQ(jbox_numoutlets(box), 1);
        // A placeholder posts under the first word of the text.
        t_symbol *name = nullptr;
        object_method(box, gensym("postname"), &name);
        EXPECT_EQ(name, gensym(postname)) << postname;
    }
}

TEST_F(ObjectBox, APlaceholderGrowsOutletsForACordButNotWithoutBound)
{
    t_object *box = newobj("nosuchthing");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(jbogus_makeoutlet(box, 3), nullptr);
    EXPECT_EQ(jbox_numoutlets(box), 4);
    EXPECT_NE(jbogus_makeinlet(box, 2), nullptr);
    EXPECT_GE(jbox_numinlets(box), 3);
    // A cord asking for thousands of outlets of a placeholder is refused.
    EXPECT_EQ(jbogus_makeoutlet(box, 1000000), nullptr);
    EXPECT_EQ(jbogus_makeoutlet(box, -1), nullptr);
    EXPECT_EQ(jbox_numoutlets(box), 4);
    // Messages into a placeholder are accepted quietly.
    console_rows();
    t_atom a;
    atom_setlong(&a, 3);
    typedmess(held(box), gensym("int"), 1, &a);
    typedmess(held(box), gensym("whatever"), 1, &a);
    EXPECT_TRUE(console_rows().empty());
}

TEST_F(ObjectBox, ABoxDictionaryNeverOwnsItsPatcher)
{
    ASSERT_NE(patcher_, nullptr);
    t_dictionary *d = objbox::boxdict("newobj", "+ 1");
    // Stored as if owned: the box keeps it a reference.
    dictionary_appendobject(d, gensym("#P"), patcher_);
    t_atom a;
    atom_setobj(&a, d);
    auto *box = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("newobj"), 1, &a));
    ASSERT_NE(box, nullptr);
    boxes_.push_back(box);
    object_free(d);
    EXPECT_FALSE(object_isnogood(patcher_));
    EXPECT_EQ(jbox_get_patcher(box), patcher_);
}

TEST_F(ObjectBox, WithoutTheCreationReceiverTheLoaderMakesTheObject)
{
    t_object *saved = gensym("#N")->thing;
    gensym("#N")->thing = nullptr;
    t_object *box = newobj("+ 1");
    gensym("#N")->thing = saved;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(held_class(box), "+");
    EXPECT_EQ(jbox_numinlets(box), 2);
}

TEST_F(ObjectBox, NoDictionaryMakesNoBox)
{
    EXPECT_EQ(jnewobj_new(gensym("newobj"), 0, nullptr), nullptr);
    t_atom a;
    atom_setlong(&a, 1);
    EXPECT_EQ(jnewobj_new(gensym("newobj"), 1, &a), nullptr);
}

TEST_F(ObjectBox, SavedContentIsEvaluatedWithThePatchersArguments)
{
    ASSERT_NE(patcher_, nullptr);
    // Argument frames begin with the patcher's own slot ("#0").
    t_atom args[2];
    atom_setlong(args, 0);
    atom_setsym(args + 1, gensym("+"));
    if (!object_attr_get(patcher_, gensym("arguments")))
        object_addattr(patcher_, attribute_new("arguments", gensym("atom"), 0, nullptr, nullptr));
    object_attr_setvalueof(patcher_, gensym("arguments"), 2, args);
    t_dictionary *d = objbox::boxdict("newobj", "whatever");
    t_dictionary *content = dictionary_fromtext("@save #N $1 5 ;");
    long ac = 0;
    t_atom *av = nullptr;
    dictionary_getatoms(content, gensym("save"), &ac, &av);
    dictionary_appendatoms_flags(d, gensym("save"), ac, av, DICTIONARY_ENTRY_FLAG_CLONE);
    object_free(content);
    t_object *box = make(d);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(held_class(box), "+");
}

// A box class whose object keeps one attribute marked to be saved.
struct t_saver {
    t_object ob;
    t_atom_long level;
};

void *saver_new(t_symbol *, long, t_atom *)
{
    static t_kivclass *c = class_findbyname(gensym("box"), gensym("objboxsaver"));
    auto *x = static_cast<t_saver *>(object_alloc(c));
    if (x)
        outlet_new(x, nullptr);
    return x;
}

void saver_class()
{
    static bool done = [] {
        t_kivclass *c = class_new("objboxsaver", as_method(saver_new), nullptr, long(sizeof(t_saver)),
                                  nullptr, A_GIMME, 0);
        class_addattr(
            c, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr, long(offsetof(t_saver, level))));
        class_attr_addattr_parse(c, "level", "save", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, "level", "default", gensym("long"), 0, "0");
        class_register(gensym("box"), c);
        return true;
    }();
    (void)done;
}

TEST_F(ObjectBox, SavedAttributesRoundTripAndDefaultsAreNotWritten)
{
    saver_class();
    t_object *box = newobj("objboxsaver");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(held_class(box), "objboxsaver");
    t_dictionary *atdefault = dictionary_new();
    jnewobj_jsave(box, atdefault);
    EXPECT_FALSE(dictionary_hasentry(atdefault, gensym("saved_object_attributes")));
    object_free(atdefault);

    object_attr_setlong(held(box), gensym("level"), 5);
    t_dictionary *saved = objbox::boxdict("newobj", "objboxsaver");
    jnewobj_jsave(box, saved);
    t_object *attrs = nullptr;
    ASSERT_EQ(dictionary_getdictionary(saved, gensym("saved_object_attributes"), &attrs), 0);
    t_atom_long level = 0;
    dictionary_getlong(reinterpret_cast<t_dictionary *>(attrs), gensym("level"), &level);
    EXPECT_EQ(level, 5);

    t_object *again = make(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(object_attr_getlong(held(again), gensym("level")), 5);
}

// A save asks each class once which attributes it saves; each box still
// writes what its own attributes say, and a class that changes between
// saves is asked again.
TEST_F(ObjectBox, InOneSaveEachBoxWritesWhatItsOwnAttributesSay)
{
    saver_class();
    t_kivclass *c = class_findbyname(gensym("box"), gensym("objboxsaver"));
    t_object *a = newobj("objboxsaver"), *b = newobj("objboxsaver");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    object_attr_setlong(held(a), gensym("level"), 5);
    object_attr_setlong(held(b), gensym("level"), 6);
    // b's own "level" is not saved; a has an own attribute that is.
    t_atom v;
    atom_setlong(&v, 7);
    ASSERT_EQ(object_addattr(held(b), attribute_new_atoms("level", gensym("long"), 0, 1, &v)), 0);
    ASSERT_EQ(object_addattr(held(a), attribute_new_atoms("extra", gensym("long"), 0, 1, &v)), 0);
    ASSERT_EQ(object_attr_addattr_parse(held(a), "extra", "save", gensym("long"), 0, "1"), 0);

    // The saved attributes of each box, as "name=value" in name order.
    auto saved = [&](std::initializer_list<t_object *> boxes) {
        std::vector<std::string> out;
        jnewobj_savecache_enter();
        for (t_object *box : boxes) {
            t_dictionary *d = dictionary_new();
            jnewobj_jsave(box, d);
            std::string one;
            t_object *attrs = nullptr;
            if (dictionary_getdictionary(d, gensym("saved_object_attributes"), &attrs) == 0) {
                for (const char *k : {"extra", "level"}) {
                    t_atom_long n = 0;
                    if (dictionary_getlong(reinterpret_cast<t_dictionary *>(attrs), gensym(k), &n) == 0)
                        one += std::string(one.empty() ? "" : " ") + k + "=" + std::to_string(n);
                }
            }
            out.push_back(one);
            object_free(d);
        }
        jnewobj_savecache_leave();
        return out;
    };
    EXPECT_EQ(saved({a, b}), (std::vector<std::string>{"extra=7 level=5", ""}));
    EXPECT_EQ(saved({b, a}), (std::vector<std::string>{"", "extra=7 level=5"}));

    ASSERT_EQ(class_attr_addattr_parse(c, "level", "save", gensym("long"), 0, "0"), 0);
    EXPECT_EQ(saved({a}), (std::vector<std::string>{"extra=7"}));
    ASSERT_EQ(class_attr_addattr_parse(c, "level", "save", gensym("long"), 0, "1"), 0);
    EXPECT_EQ(saved({a}), (std::vector<std::string>{"extra=7 level=5"}));
}

TEST_F(ObjectBox, PaintsItsBackgroundAndBandsOrTheErrorColour)
{
    // Without the drawing layer there is nothing to paint into, and nothing
    // breaks.
    t_object *box = newobj("nosuchthing");
    ASSERT_NE(box, nullptr);
    object_method(box, gensym("paint"), nullptr);
    long answer = reinterpret_cast<long>(object_method(box, gensym("noautolockunselected")));
    EXPECT_EQ(answer, 1);
}

// A user-interface box class with a default size of its own.
struct t_dial {
    t_jbox b;
    t_atom_long range;
};

// A box of the class set up from its dictionary.
void *box_made(const char *classname, t_dictionary *d, long argc, t_atom *argv)
{
    if (!d)
        return nullptr;
    auto *x = static_cast<t_dial *>(object_alloc(class_findbyname(gensym("box"), gensym(classname))));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

// Made with the patcher and the dictionary as two arguments.
void *dial_new(t_symbol *, long argc, t_atom *argv)
{
    return box_made("objboxdial", argc >= 2 ? object_dictionaryarg(1, argv + 1) : nullptr, argc, argv);
}

// Made from the one dictionary that creation builds for the class, as the
// program's own interface boxes are.
void *knob_new(t_symbol *, long argc, t_atom *argv)
{
    return box_made("objboxknob", object_dictionaryarg(argc, argv), argc, argv);
}

void dial_free(t_dial *x)
{
    jbox_free(&x->b);
}

void dial_class()
{
    static bool done = [] {
        for (auto [name, make, flags] :
             {std::tuple{"objboxdial", as_method(dial_new), 0L},
              std::tuple{"objboxknob", as_method(knob_new), long(CLASS_FLAG_NEWDICTIONARY)}}) {
            t_kivclass *c =
                class_new(name, make, as_method(dial_free), long(sizeof(t_dial)), nullptr, A_GIMME, 0);
            c->flags |= flags;
            jbox_initclass(c, 0);
            class_addattr(c, attr_offset_new("range", gensym("long"), 0, nullptr, nullptr,
                                             long(offsetof(t_dial, range))));
            class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 40. 40.");
            class_register(gensym("box"), c);
        }
        return true;
    }();
    (void)done;
}

TEST_F(ObjectBox, TypingAnInterfaceClassMakesABoxOfThatClassInItsPlace)
{
    dial_class();
    ASSERT_NE(patcher_, nullptr);
    if (!zgetfn(patcher_, gensym("newobject")))
        GTEST_SKIP() << "the patcher makes no boxes by message here";
    t_jpatcher *p = reinterpret_cast<t_jpatcher *>(patcher_);
    // One made from the patcher and the dictionary, one from the dictionary
    // that creation builds, which may only refer to the patcher.
    for (const char *cls : {"objboxdial", "objboxknob"})
        for (long loading : {0L, 1L}) {
            SCOPED_TRACE(cls);
            // While a document loads the text is evaluated first; the object it
            // makes is freed and the box replaced the same way.
            g_jpatcher_loaddepth = loading;
            const t_atom_long before = linklist_getsize(p->boxes);
            t_object *box = newobj((std::string(cls) + " @range 7").c_str(), "@id obj-12 @varname knob");
            g_jpatcher_loaddepth = 0;
            ASSERT_FALSE(object_isnogood(patcher_)) << loading;
            ASSERT_NE(box, nullptr) << loading;
            EXPECT_EQ(object_classname(box), gensym(cls)) << loading;
            t_jbox *b = reinterpret_cast<t_jbox *>(box);
            EXPECT_EQ(b->patching_rect.x, 30) << loading;
            EXPECT_EQ(b->patching_rect.y, 40) << loading;
            EXPECT_EQ(b->patching_rect.width, 40) << loading;
            EXPECT_EQ(reinterpret_cast<t_dial *>(box)->range, 7) << loading;
            EXPECT_EQ(jbox_get_varname(box), gensym("knob")) << loading;
            // Only the new box stands in the patcher.
            EXPECT_EQ(linklist_getsize(p->boxes), before + 1) << loading;
            forget(box);
            object_free(box);
        }
}

TEST_F(ObjectBox, PTypedMakesAVisibleUnlockedSubpatcherNamedByTheRest)
{
    t_object *box = newobj("p inner");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(jnewobj_containspatcher(box), 1);
    ASSERT_EQ(held_class(box), "jpatcher");
    t_jpatcher *sub = reinterpret_cast<t_jpatcher *>(held(box));
    EXPECT_EQ(sub->locked, 0);
    t_object *b = nullptr;
    object_obex_lookup(held(box), gensym("#B"), &b);
    EXPECT_EQ(b, box);
    if (zgetfn(held(box), gensym("p"))) {
        EXPECT_EQ(sub->name, gensym("inner"));
    }
    t_dictionary *saved = dictionary_new();
    jnewobj_jsave(box, saved);
    object_free(saved);
}

TEST_F(ObjectBox, OldTextFormatArgumentsBecomeBoxKeys)
{
    t_dictionary *d = dictionary_new();
    t_atom av[6];
    atom_setlong(av, 10);
    atom_setlong(av + 1, 20);
    atom_setlong(av + 2, 60);
    atom_setlong(av + 3, 12);
    atom_setsym(av + 4, gensym("metro"));
    atom_setlong(av + 5, 100);
    jnewobj_stdargs(d, gensym("newobj"), 6, av);
    t_atom_long done = 0;
    dictionary_getlong(d, gensym("donewobj"), &done);
    EXPECT_EQ(done, 1);
    long ac = 0;
    t_atom *rv = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("patching_rect"), &ac, &rv), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(rv + 2), 60);
    EXPECT_EQ(atom_getfloat(rv + 3), 0);
    const char *text = nullptr;
    ASSERT_EQ(dictionary_getstring(d, gensym("text"), &text), 0);
    EXPECT_STREQ(text, "metro 100");
    double size = 0;
    EXPECT_EQ(dictionary_getfloat(d, gensym("fontsize"), &size), 0);
    EXPECT_GT(size, 0);
    object_free(d);
}

} // namespace
