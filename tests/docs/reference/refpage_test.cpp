// The class documentation service: the names reference pages are filed
// under, the page of a running object, the documentation flags of methods,
// the help names, and the class lookups without a documentation source.
#include "docs/reference/refpage.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A method or attribute object carrying the documentation flags.
struct t_docmethod {
    t_object ob;
    t_atom_long undocumented, obsolete, mcwrappermethod, snapshot, groupreference;
    long forcount;
    t_symbol *undocumentedfor[32];
};

// An object with a help name and a page name of its own.
struct t_documented {
    t_object ob;
    const char *help;
    const char *page;
};

void documented_helpname(t_documented *x, char *out)
{
    snprintf(out, 256, "%s", x->help);
}
void documented_refpagename(t_documented *x, char *out)
{
    snprintf(out, REFPAGE_NAME_MAX, "%s", x->page);
}

t_kivclass *docmethod_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("refpage_docmethod", nullptr, nullptr, sizeof(t_docmethod), nullptr, 0);
        for (auto [name, off] : {std::pair{"undocumented", offsetof(t_docmethod, undocumented)},
                                 std::pair{"obsolete", offsetof(t_docmethod, obsolete)},
                                 std::pair{"mcwrappermethod", offsetof(t_docmethod, mcwrappermethod)},
                                 std::pair{"snapshot", offsetof(t_docmethod, snapshot)},
                                 std::pair{"groupreference", offsetof(t_docmethod, groupreference)}})
            class_addattr(k, attr_offset_new(name, gensym("long"), 0, nullptr, nullptr, long(off)));
        class_addattr(k, attr_offset_array_new("undocumentedfor", gensym("symbol"), 32, 0, nullptr, nullptr,
                                               long(offsetof(t_docmethod, forcount)),
                                               long(offsetof(t_docmethod, undocumentedfor))));
        return k;
    }();
    return c;
}

t_kivclass *documented_class(bool withMethods)
{
    static t_kivclass *with = nullptr, *without = nullptr;
    t_kivclass *&c = withMethods ? with : without;
    if (!c) {
        c = class_new(withMethods ? "refpage_documented" : "refpage_plain", nullptr, nullptr,
                      sizeof(t_documented), nullptr, 0);
        if (withMethods) {
            class_addmethod(c, as_method(documented_helpname), "helpname", A_CANT, 0);
            class_addmethod(c, as_method(documented_refpagename), "refpagename", A_CANT, 0);
        }
    }
    return c;
}

struct Documented {
    t_documented *x;
    Documented(const char *help, const char *page, bool withMethods = true)
    {
        x = static_cast<t_documented *>(object_alloc(documented_class(withMethods)));
        x->help = help;
        x->page = page;
    }
    ~Documented() { object_free(&x->ob); }
    t_object *ob() { return &x->ob; }
};

struct RefPage : ::testing::Test {
    static void SetUpTestSuite()
    {
        object_refpage_init();
        nametab_add(gensym("vzt.qt.movie"), gensym("vzt.qt.movie"), gensym("vzt.movie"), 0);
        nametab_add(gensym("mc.gain~"), gensym("mc.wrapper~"), gensym("gain~"), 0);
        nametab_add(gensym("mc.other~"), gensym("mc.other~"), gensym("otherhelp"), 0);
        nametab_add(gensym("mcs.thing~"), gensym("mcs.thing~"), gensym("thinghelp"), 0);
        nametab_add(gensym("aliased"), gensym("aliased"), gensym("aliashelp"), 0);
    }
};

TEST_F(RefPage, ObjectNamesMapToTheNamesTheirPagesAreFiledUnder)
{
    struct Case {
        const char *name, *expected;
    } cases[] = {
        {"vzt.qt.movie", "vzt.qt.movie"}, // although it has a help name
        {"jpatcher", "patcher"},          {"unknownthing", "unknownthing"},
        {"mc.gain~", "mc.gain~"},    // its help's file is the wrapper: "mc." + help
        {"mc.other~", "mc.other~"},  // no object: the name itself
        {"mcs.thing~", "thinghelp"}, // "mcs.": the help name
        {"aliased", "aliashelp"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(object_refpage_objname2objname(gensym(c.name))->name, c.expected) << c.name;
    // "mc.gain~"'s help name is "gain~", so the wrapper rule gives "mc.gain~".
    nametab_add(gensym("mc.wrapped~"), gensym("mc.wrapper~"), gensym("wrapped~"), 0);
    EXPECT_STREQ(object_refpage_objname2objname(gensym("mc.wrapped~"))->name, "mc.wrapped~");
}

TEST_F(RefPage, AnObjectNamesItsOwnPage)
{
    Documented d("help", "ownpage");
    EXPECT_STREQ(object_refpage_objname2objname_impl(gensym("aliased"), d.ob())->name, "ownpage");
    EXPECT_STREQ(object_refpage_objname2objname_impl(gensym("mc.other~"), d.ob())->name, "ownpage");
    Documented plain("", "", false);
    EXPECT_STREQ(object_refpage_objname2objname_impl(gensym("mc.other~"), plain.ob())->name, "otherhelp");

    char buffer[REFPAGE_NAME_MAX] = "untouched";
    object_getrefpagefilename(plain.ob(), buffer);
    EXPECT_STREQ(buffer, "untouched");
    object_getrefpagefilename_ext(d.ob(), gensym("dsp.vek"), buffer);
    EXPECT_STREQ(buffer, "ownpage");
}

TEST_F(RefPage, MethodsLeftOutOfTheDocumentation)
{
    Documented help("listedhelp", "");
    Documented other("otherhelp", "");
    struct Case {
        const char *label;
        t_atom_long undocumented, obsolete, mcwrapper, snapshot;
        const char *forname; // null: none listed
        long flags;
        t_object *obj;
        long expected;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, nullptr, 0, help.ob(), 0},
        {"undocumented", 1, 0, 0, 0, nullptr, 0, help.ob(), 1},
        {"obsolete", 0, 1, 0, 0, nullptr, 0, help.ob(), 1},
        {"wrapper method", 0, 0, 1, 0, nullptr, 0, help.ob(), 1},
        {"wrapper method with 0x200", 0, 0, 1, 0, nullptr, REFPAGE_FLAG_MCWRAPPER, help.ob(), 0},
        {"snapshot", 0, 0, 0, 1, nullptr, 0, help.ob(), 1},
        {"snapshot with 0x400", 0, 0, 0, 1, nullptr, REFPAGE_FLAG_SNAPSHOT, help.ob(), 0},
        {"undocumented for this help", 0, 0, 0, 0, "listedhelp", 0, help.ob(), 1},
        {"undocumented for another help", 0, 0, 0, 0, "listedhelp", 0, other.ob(), 0},
    };
    for (const Case &c : cases) {
        auto *m = static_cast<t_docmethod *>(object_alloc(docmethod_class()));
        m->undocumented = c.undocumented;
        m->obsolete = c.obsolete;
        m->mcwrappermethod = c.mcwrapper;
        m->snapshot = c.snapshot;
        if (c.forname) {
            t_symbol *listed[2] = {gensym("elsewhere"), gensym(c.forname)};
            object_attr_setsym_array(&m->ob, gensym("undocumentedfor"), 2, listed);
        }
        EXPECT_EQ(object_refpage_method_is_undocumented(c.obj, &m->ob, c.flags), c.expected) << c.label;
        m->groupreference = 1;
        EXPECT_EQ(object_refpage_method_is_groupreference(c.obj, &m->ob), 1) << c.label;
        object_free(&m->ob);
    }
}

TEST_F(RefPage, NoClassHasDocumentationAndHelpNamesAreEmpty)
{
    // Without a documentation source (the shipped pages are one).
    refpage_set_classinfo_source(nullptr);
    Documented d("help", "page");
    for (const char *name : {"print", "metro", "jpatcher", "refpage_documented"}) {
        EXPECT_EQ(object_refpage_get_class_info_fromclassname(gensym(name)), nullptr) << name;
        EXPECT_EQ(object_refpage_get_class_info_fromclassname_ex(gensym("box"), gensym(name)), nullptr)
            << name;
    }
    EXPECT_EQ(object_refpage_get_class_info(documented_class(true)), nullptr);
    EXPECT_EQ(object_refpage_get_fallback_dictionary_item(nullptr, gensym("attributes")), nullptr);
    EXPECT_EQ(object_refpage_get_fallback_dictionary_item(d.ob(), gensym("attributes")), nullptr);
    EXPECT_EQ(object_gethelpfiletab(d.ob()), gensym(""));
    char buffer[REFPAGE_NAME_MAX] = "as set";
    object_gethelpfilename(d.ob(), buffer);
    EXPECT_STREQ(buffer, "as set");
}

TEST_F(RefPage, ClassAttributeNamesUnlessTheClassSkipsAttributes)
{
    long count = -1;
    t_symbol **names = nullptr;
    ASSERT_EQ(class_attr_getnames(docmethod_class(), &count, &names), 0);
    EXPECT_EQ(count, 6);
    sysmem_freeptr(names);

    t_kivclass *skip = class_new("refpage_skipping", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    skip->flags |= CLASS_FLAG_NOATTRIBUTES;
    count = -1;
    names = nullptr;
    EXPECT_EQ(class_attr_getnames(skip, &count, &names), 0);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(names, nullptr);
}

TEST_F(RefPage, InvalidationAndFreeingAreSafeAtAnyTime)
{
    object_refpage_invalidate_cache();
    object_refpage_setsourcepath(gensym("/src"));
    EXPECT_EQ(object_refpage_getsourcepath(), gensym("/src"));
    object_refpage_free();
    object_refpage_invalidate_cache(); // after shutdown: nothing
    object_refpage_init();
    EXPECT_STREQ(object_refpage_objname2objname(gensym("jpatcher"))->name, "patcher");
}

// The browser window class as asking for a window sees it: it keeps what it
// was asked for.
std::vector<std::string> s_asked;

void *asked_browser_new(t_symbol *, long argc, t_atom *argv)
{
    s_asked.push_back(argc > 0 ? atom_getsym(argv)->name : "(none)");
    return nullptr;
}

TEST_F(RefPage, AClassQueryOpensTheBrowserOnItsSearch)
{
    if (!class_findbyname(gensym("nobox"), gensym("unibrowser"))) {
        t_kivclass *c = class_new("unibrowser", as_method(asked_browser_new), nullptr, sizeof(t_object),
                                  nullptr, A_GIMME, 0);
        class_register(gensym("nobox"), c);
    }
    s_asked.clear();
    classname_openquery("mc.gain~ x");
    ASSERT_EQ(s_asked.size(), 1u);
    EXPECT_EQ(s_asked[0], "#search/mc.gain~%20x");
}

} // namespace
