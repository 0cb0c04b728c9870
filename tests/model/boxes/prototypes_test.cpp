// Class prototypes and box dictionaries completed from them: defaults only
// where the dictionary is silent, legacy defaults for documents of the
// earlier interface, object values copied rather than shared, the prototype
// a patcher under construction overrides, and box text turned into a box
// dictionary.
#include "kernel/seams/patcher_services.h"
#include "kiv_jnewobj.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Checks how defaults declared on a class's attributes end up in its prototype dictionary, and how
// a box dictionary is completed from that prototype. Data runs from the attributes through class
// registration into the prototype, and from there through dictionary_copyunique_defaults() into
// the fixture's empty d_. Two pieces of global state steer that copy: g_modernui, read through a
// service callback, and the object bound to the symbol #P. The classes and their prototypes
// outlive a single test, so a test that adds an entry to a prototype has to delete it again. The
// BoxText tests need no fixture and turn typed text straight into a dictionary.
struct t_protoobj {
    t_object ob;
    double colour[4];
    t_atom_long mode;
    t_atom_long plain;
    double area[4];
    t_symbol *label;
};

// The static is initialised at the first call, so all tests share one class and one prototype.
// prototypes_init() runs before class_register(), and the registration test reads the prototype
// without first building it itself.
t_kivclass *proto_class()
{
    static t_kivclass *c = [] {
        prototypes_init();
        t_kivclass *k = class_new("prototest", nullptr, nullptr, long(sizeof(t_protoobj)), nullptr, 0);
        class_addattr(k, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               long(offsetof(t_protoobj, colour))));
        class_attr_addattr_parse(k, "bgcolor", "default", gensym("float64"), 0, "0.5 0.5 0.5 1.");
        // bgcolor is the attribute with two different defaults, 0.5 grey and 1. white, so its
        // value tells which of the two a copy has picked.
        class_attr_addattr_parse(k, "bgcolor", "legacydefault", gensym("float64"), 0, "1. 1. 1. 1.");
        class_addattr(k, attr_offset_new("mode", gensym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_protoobj, mode))));
        class_attr_addattr_parse(k, "mode", "default", gensym("long"), 0, "3");
        // No default of its own: never in the prototype.
        class_addattr(k, attr_offset_new("plain", gensym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_protoobj, plain))));
        // Defaults declared as text: numbers are read from it, a symbol
        // attribute keeps it whole.
        class_addattr(k, attr_offset_array_new("area", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               long(offsetof(t_protoobj, area))));
        // The format "s" passes the whole text as one symbol, yet the prototype is expected to
        // hold the four numbers 0, 0, 100 and 0.
        class_attr_addattr_format(k, "area", "default", gensym("symbol"), 0, "s", gensym("0. 0. 100. 0."));
        class_addattr(k, attr_offset_new("label", gensym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_protoobj, label))));
        // The space matters: a value split into atoms at blanks would no longer equal the single
        // symbol "two words".
        class_attr_addattr_format(k, "label", "default", gensym("symbol"), 0, "s", gensym("two words"));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Declares no attributes, so its prototype starts empty and tests can put values of their own into
// it.
t_kivclass *bare_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("protobare", nullptr, nullptr, long(sizeof(t_object)), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Documents of the earlier interface generation are being read while this
// is 0.
long g_modernui = 1;
// Installed as the dictionary_modernui service. A test changes the interface generation by setting
// g_modernui before it copies defaults.
long modernui()
{
    return g_modernui;
}

// A missing key, a failed lookup and a null string all give "<absent>", which keeps them apart
// from a text that is present but empty, as in the last BoxText case.
std::string text_of(t_dictionary *d, const char *key)
{
    const char *t = nullptr;
    return dictionary_getstring(d, gensym(key), &t) == 0 && t ? t : "<absent>";
}

// A single number comes back as a vector of one, so mode is compared with {3}. A missing key gives
// an empty vector and fails the comparison instead of reading a null array.
std::vector<double> floats_of(t_dictionary *d, const char *key)
{
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<double> out;
    if (dictionary_getatoms(d, gensym(key), &ac, &av) == 0)
        for (long i = 0; i < ac; ++i)
            out.push_back(atom_getfloat(av + i));
    return out;
}

class Prototypes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The service table is handed over by address, so it is static to stay valid after SetUp()
        // returns. Services that are not set here remain null.
        static t_patcher_drawing_services s{};
        s.dictionary_modernui = modernui;
        patcher_drawing_services_set(&s);
        g_modernui = 1;
        proto_class();
        d_ = dictionary_new();
    }
    void TearDown() override
    {
        object_free(d_);
        // Undoes a test that switched to the earlier interface, so the setting does not leak into
        // whatever runs next.
        g_modernui = 1;
    }
    t_dictionary *d_ = nullptr;
};

TEST_F(Prototypes, RegistrationStoresEachDeclaredDefault)
{
    t_dictionary *p = dictionary_prototypefromclass(proto_class());
    EXPECT_EQ(floats_of(p, "bgcolor"), (std::vector<double>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(floats_of(p, "mode"), (std::vector<double>{3}));
    EXPECT_FALSE(dictionary_hasentry(p, gensym("plain")));
    EXPECT_EQ(floats_of(p, "area"), (std::vector<double>{0, 0, 100, 0}));
    t_symbol *label = nullptr;
    dictionary_getsym(p, gensym("label"), &label);
    // Symbols are interned, so comparing the pointers compares the whole text.
    EXPECT_EQ(label, gensym("two words"));
    // Building again changes nothing.
    EXPECT_EQ(class_buildprototype(proto_class()), 0);
    // The four entries are bgcolor, mode, area and label. The second build must neither duplicate
    // them nor add plain.
    EXPECT_EQ(dictionary_getentrycount(p), 4);
}

TEST_F(Prototypes, MissingKeysAreFilledAndGivenOnesKept)
{
    // The key has to be there before the copy: 7 must then win over the class default 3, while the
    // absent bgcolor is filled in.
    dictionary_appendlong(d_, gensym("mode"), 7);
    EXPECT_EQ(dictionary_copyunique_defaults(d_, proto_class()), 0);
    EXPECT_EQ(floats_of(d_, "mode"), (std::vector<double>{7}));
    EXPECT_EQ(floats_of(d_, "bgcolor"), (std::vector<double>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(dictionary_copyunique_defaults(nullptr, proto_class()), -2);
}

TEST_F(Prototypes, DocumentsOfTheEarlierInterfaceGetLegacyDefaults)
{
    // Set before the copy, because the choice between the two defaults is made while d_ is being
    // completed.
    g_modernui = 0;
    dictionary_copyunique_defaults(d_, proto_class());
    EXPECT_EQ(floats_of(d_, "bgcolor"), (std::vector<double>{1, 1, 1, 1}));
    // An attribute without a legacy default gets its plain one.
    EXPECT_EQ(floats_of(d_, "mode"), (std::vector<double>{3}));
}

TEST_F(Prototypes, ObjectValuesAreCopiedNeverShared)
{
    t_kivclass *c = bare_class();
    t_dictionary *p = dictionary_prototypefromclass(c);
    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, gensym("depth"), 1);
    dictionary_appenddictionary(p, gensym("settings"), reinterpret_cast<t_object *>(inner));

    dictionary_copyunique_defaults(d_, c);
    t_object *got = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d_, gensym("settings"), &got), 0);
    ASSERT_NE(got, reinterpret_cast<t_object *>(inner));
    // Writes through the copy. If the nested dictionary were shared, the read of inner below would
    // find 9 instead of 1.
    dictionary_appendlong(reinterpret_cast<t_dictionary *>(got), gensym("depth"), 9);
    t_atom_long depth = 0;
    dictionary_getlong(inner, gensym("depth"), &depth);
    EXPECT_EQ(depth, 1);
    // Leaves the shared prototype empty again. ClonesAreReadOnlyAndOwnedByTheCaller counts on 0
    // entries for this class.
    dictionary_deleteentry(p, gensym("settings"));
}

TEST_F(Prototypes, AnUncloneableValueIsStoredAsNull)
{
    t_kivclass *c = bare_class();
    t_dictionary *p = dictionary_prototypefromclass(c);
    t_object *odd = static_cast<t_object *>(object_alloc(bare_class()));
    // Stored as a reference: the test keeps ownership of odd and frees it itself at the end.
    dictionary_appendobject_flags(p, gensym("odd"), odd, DICTIONARY_ENTRY_FLAG_REF);
    dictionary_copyunique_defaults(d_, c);
    t_atom a;
    // The key is still copied, as an object atom holding null, so a reader has to check the
    // pointer and not just the presence of the key.
    ASSERT_EQ(dictionary_getatom(d_, gensym("odd"), &a), 0);
    EXPECT_EQ(a.type, A_OBJ);
    EXPECT_EQ(a.value.w_obj, nullptr);
    // Done before odd is freed, so the prototype is not left with a dangling reference.
    dictionary_deleteentry(p, gensym("odd"));
    object_free(odd);
}

// A patcher under construction that overrides the prototype of every class.
t_dictionary *g_override = nullptr;
// The answer travels through g_override, which must be set before defaults are copied.
void *override_method(t_object *, t_kivclass *)
{
    return g_override;
}

TEST_F(Prototypes, ThePatcherUnderConstructionMayOverrideThePrototype)
{
    static t_kivclass *pc = [] {
        t_kivclass *k = class_new("protopatcher", nullptr, nullptr, long(sizeof(t_object)), nullptr, 0);
        class_addmethod(k, as_method(override_method), "getoverriddenprototype", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object *patcher = static_cast<t_object *>(object_alloc(pc));
    g_override = dictionary_new();
    dictionary_appendlong(g_override, gensym("mode"), 11);
    t_object *saved = gensym("#P")->thing;
    // #P names the patcher just for the duration of the copy. Restoring the saved value keeps
    // later lookups from reaching the patcher freed below.
    gensym("#P")->thing = patcher;
    dictionary_copyunique_defaults(d_, proto_class());
    gensym("#P")->thing = saved;
    EXPECT_EQ(floats_of(d_, "mode"), (std::vector<double>{11}));
    // The override holds mode alone. The absent bgcolor shows that it replaces the class prototype
    // and is not merged with it.
    EXPECT_FALSE(dictionary_hasentry(d_, gensym("bgcolor")));
    object_free(g_override);
    g_override = nullptr;
    object_free(patcher);
}

TEST_F(Prototypes, ClonesAreReadOnlyAndOwnedByTheCaller)
{
    // A class without defaults still yields a dictionary, empty but not null, which the caller has
    // to free.
    t_dictionary *empty = class_cloneprototype(bare_class());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(dictionary_getentrycount(empty), 0);
    EXPECT_EQ(empty->locking, 0);
    object_free(empty);

    t_dictionary *copy = class_cloneprototype(proto_class());
    ASSERT_NE(copy, nullptr);
    // The clone must be a separate dictionary, since freeing it below must leave the class's own
    // prototype intact.
    EXPECT_NE(copy, dictionary_prototypefromclass(proto_class()));
    EXPECT_EQ(floats_of(copy, "mode"), (std::vector<double>{3}));
    object_free(copy);
    EXPECT_EQ(class_cloneprototype(nullptr), nullptr);
}

TEST(BoxText, BecomesAnObjectBoxDictionary)
{
    struct Case {
        const char *text;
        const char *kivclass;
        const char *boxtext;
    };
    const Case cases[] = {
        {"metro 100", "newobj", "metro 100"},
        {"print \"hello world\"", "newobj", "print \"hello world\""},
        // A backslash is kept as typed and cannot escape the closing quote.
        {"route a\\", "newobj", "route a\\"},
        {"", "newobj", ""},
    };
    for (const Case &c : cases) {
        t_dictionary *d = dictionary_fromboxtext(c.text);
        ASSERT_NE(d, nullptr) << c.text;
        t_symbol *k = nullptr;
        dictionary_getsym(d, gensym("kivclass"), &k);
        // A missing class symbol is compared as an empty string, so the case fails with its text
        // shown and does not dereference null.
        EXPECT_STREQ(k ? k->name : "", c.kivclass) << c.text;
        EXPECT_EQ(text_of(d, "text"), c.boxtext) << c.text;
        object_free(d);
    }
}

TEST(BoxText, NewobjTextNamesTheClassAndAttributes)
{
    // When the text itself starts with newobj, the box text comes from the @text attribute, and
    // the quotes that group "+ 1" are dropped. In the plain print case above they are kept.
    t_dictionary *d = dictionary_fromboxtext("newobj @text \"+ 1\"");
    ASSERT_NE(d, nullptr);
    t_symbol *k = nullptr;
    dictionary_getsym(d, gensym("kivclass"), &k);
    EXPECT_EQ(k, gensym("newobj"));
    EXPECT_EQ(text_of(d, "text"), "+ 1");
    object_free(d);
}

TEST(BoxText, LongTextIsCutToTheDictionaryTextLimit)
{
    std::string longtext(10000, 'x');
    // The quote sits at index 5000, beyond the 4093 characters the result may have at most.
    longtext[5000] = '"';
    t_dictionary *d = dictionary_fromboxtext(longtext.c_str());
    ASSERT_NE(d, nullptr);
    const std::string got = text_of(d, "text");
    EXPECT_LT(got.size(), 4094u);
    EXPECT_GT(got.size(), 4000u);
    object_free(d);
    EXPECT_EQ(newobject_fromdictionary(nullptr, nullptr), nullptr);
}

} // namespace
