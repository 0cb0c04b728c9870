// Hub saving and restoring: the "parameters" dictionary of a document, the
// cached names a re-created box gets back, the values dictionary in its
// dictionary and JSON forms, the restore bracket and the initial values a
// load hands out.

#include "params_test_support.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

using namespace paramtest;

namespace
{

class HubSave : public ParamFixture
{
  protected:
    t_param_object *named(const char *name, const char *range = "0. 100.") { return numeric(name, range); }

    static void setreal(t_param_object *p, double v)
    {
        double d = 0, r = v;
        object_parameter_value_set(p->owner, 1, &d, &r, 0);
    }

    static std::vector<std::string> keys(t_dictionary *d)
    {
        long n = 0;
        t_symbol **k = nullptr;
        dictionary_getkeys_ordered(d, &n, &k);
        std::vector<std::string> out;
        for (long i = 0; i < n; ++i)
            out.push_back(k[i]->name);
        if (k)
            dictionary_freekeys(d, n, k);
        return out;
    }
};

TEST_F(HubSave, DocumentKeepsNamesByBoxPathSorted)
{
    t_param_object *c = named("gamma");
    t_param_object *a = named("alpha");
    t_param_object *b = named("beta");
    set(b, "parameter_order", "4");
    t_dictionary *d = dictionary_new();
    object_method(hub(), gensym("appendtodictionary"), d);
    t_object *po = nullptr;
    ASSERT_EQ(dictionary_getobject(d, gensym("parameters"), &po), 0);
    auto *P = reinterpret_cast<t_dictionary *>(po);
    std::vector<std::string> k = keys(P);
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k.back(), "inherited_shortname");
    std::vector<std::string> paths(k.begin(), k.end() - 1);
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(paths, sorted);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(
        dictionary_getatoms(P, param_object_get_boxpath(reinterpret_cast<_param_object *>(b)), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getsym(av), gensym("beta"));
    EXPECT_EQ(atom_getlong(av + 2), 4);
    (void)a;
    (void)c;

    // A fresh hub that read the dictionary hands each path its array once,
    // the short name left empty so that it follows the long name.
    t_object *other = static_cast<t_object *>(object_new(gensym("nobox"), gensym("param_hub"), patcher_));
    ASSERT_NE(other, nullptr);
    object_method(other, gensym("restorefromdictionary"), P);
    t_symbol *path = param_object_get_boxpath(reinterpret_cast<_param_object *>(b));
    t_dictionary *ov = nullptr;
    auto *arr =
        static_cast<t_atomarray *>(object_method(other, gensym("getcachedvalsforboxpath"), path, &ov));
    ASSERT_NE(arr, nullptr);
    atomarray_getatoms(arr, &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getsym(av), gensym("beta"));
    EXPECT_EQ(atom_getsym(av + 1), gensym(""));
    object_free(arr);
    EXPECT_EQ(object_method(other, gensym("getcachedvalsforboxpath"), path, &ov), nullptr);
    object_free(other);
    object_free(d);
}

// The document's parameters name each box by its holders' ids and its own,
// outermost first, whichever patcher's boxes come next: the boxes of one
// subpatcher share their holders' part of the path, and no other box may.
TEST_F(HubSave, DocumentNamesBoxesInSubpatchersThroughTheirHolders)
{
    // A numeric parameter in a box of that id in the patcher.
    auto in = [&](t_object *patcher, const char *id, const char *longname) {
        t_object *top = patcher_;
        patcher_ = patcher;
        t_param_object *p = named(longname);
        patcher_ = top;
        t_object *box = nullptr;
        object_obex_lookup(p->owner, gensym("#B"), &box);
        object_attr_setsym(box, gensym("id"), gensym(id));
        return p;
    };
    auto holder = [&](t_object *patcher, const char *id, const char *name) {
        t_object *top = patcher_;
        patcher_ = patcher;
        t_object *box = newobj("p", name);
        patcher_ = top;
        object_attr_setsym(box, gensym("id"), gensym(id));
        return objbox::held(box);
    };
    in(patcher_, "obj-1", "top");
    t_object *a = holder(patcher_, "obj-2", "a");
    t_object *b = holder(patcher_, "obj-3", "b");
    t_object *c = holder(b, "obj-4", "c");
    ASSERT_TRUE(a && b && c);
    // Boxes of the same ids in different patchers, made in turn.
    in(a, "obj-1", "a1");
    in(b, "obj-1", "b1");
    in(c, "obj-1", "c1");
    in(a, "obj-2", "a2");
    in(c, "obj-2", "c2");
    loadbang();

    t_dictionary *d = dictionary_new();
    object_method(hub(), gensym("appendtodictionary"), d);
    t_object *po = nullptr;
    ASSERT_EQ(dictionary_getobject(d, gensym("parameters"), &po), 0);
    auto *P = reinterpret_cast<t_dictionary *>(po);
    const std::pair<const char *, const char *> expected[] = {
        {"obj-1", "top"},          {"obj-2::obj-1", "a1"},        {"obj-2::obj-2", "a2"},
        {"obj-3::obj-1", "b1"},    {"obj-3::obj-4::obj-1", "c1"}, {"obj-3::obj-4::obj-2", "c2"},
    };
    std::vector<std::string> paths = keys(P);
    ASSERT_EQ(paths.size(), std::size(expected) + 1);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(paths[i], expected[i].first);
        long ac = 0;
        t_atom *av = nullptr;
        ASSERT_EQ(dictionary_getatoms(P, gensym(expected[i].first), &ac, &av), 0);
        ASSERT_EQ(ac, 3);
        EXPECT_EQ(atom_getsym(av), gensym(expected[i].second));
    }
    object_free(d);
}

// During a load a box path is answered from the placeholder a deleted box
// left under it, while that placeholder lives; a path no placeholder holds,
// and a live parameter's own, get nothing.
TEST_F(HubSave, LoadAnswersABoxPathFromItsPlaceholderOnly)
{
    t_param_object *live = named("live");
    t_object *k = knob();
    t_param_object *p = param(k);
    set(p, "parameter_longname", "gain");
    set(p, "parameter_order", "7");
    loadbang();
    t_symbol *livepath = param_object_get_boxpath(reinterpret_cast<_param_object *>(live));
    t_symbol *path = param_object_get_boxpath(reinterpret_cast<_param_object *>(p));
    ASSERT_NE(path, gensym(""));
    t_object *box = nullptr;
    object_obex_lookup(k, gensym("#B"), &box);
    forget(box);
    object_free(box);
    ASSERT_EQ(p->bogus, 2);

    auto cached = [this](t_symbol *s) {
        eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, patcher_);
        t_dictionary *ov = nullptr;
        auto *arr =
            static_cast<t_atomarray *>(object_method(hub(), gensym("getcachedvalsforboxpath"), s, &ov));
        eventcontext_end();
        std::vector<std::string> out;
        long ac = 0;
        t_atom *av = nullptr;
        if (arr)
            atomarray_getatoms(arr, &ac, &av);
        for (long i = 0; i < ac && i < 3; ++i)
            out.push_back(atom_gettype(av + i) == A_SYM ? atom_getsym(av + i)->name
                                                        : std::to_string(atom_getlong(av + i)));
        if (arr)
            object_free(arr);
        if (ov)
            object_free(ov);
        return out;
    };
    EXPECT_EQ(cached(path), (std::vector<std::string>{"gain", "gain", "7"}));
    EXPECT_TRUE(cached(livepath).empty());
    EXPECT_TRUE(cached(gensym("no/such/box")).empty());

    // A new parameter takes the name over and the placeholder goes.
    set(param(knob()), "parameter_longname", "gain");
    EXPECT_TRUE(cached(path).empty());
}

TEST_F(HubSave, ValuesRoundTripThroughDictionaryAndJson)
{
    t_param_object *a = named("a");
    t_param_object *b = named("b", "0. 10.");
    regather();
    setreal(a, 30);
    setreal(b, 4);
    t_dictionary *values = dictionary_new();
    ASSERT_EQ(object_method(hub(), gensym("saveparamstodictionary"), values), nullptr);
    char *json = nullptr;
    ASSERT_EQ(object_method(hub(), gensym("saveparamstojson"), &json), nullptr);
    ASSERT_NE(json, nullptr);
    setreal(a, 90);
    setreal(b, 1);
    ASSERT_EQ(object_method(hub(), gensym("restoreparamsfromdictionary"), values), nullptr);
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 30);
    EXPECT_DOUBLE_EQ(knobvalue(b->owner), 4);
    setreal(a, 90);
    ASSERT_EQ(object_method(hub(), gensym("restoreparamsfromjson"), static_cast<char *>(json)), nullptr);
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 30);
    sysmem_freeptr(json);
    // Out of range clips; not a number is left out; rubbish text is refused.
    t_dictionary *bad = dictionary_new();
    dictionary_appendfloat(bad, gensym("a"), 1e9);
    dictionary_appendfloat(bad, gensym("b"), std::nan(""));
    object_method(hub(), gensym("restoreparamsfromdictionary"), bad);
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 100);
    EXPECT_DOUBLE_EQ(knobvalue(b->owner), 4);
    char broken[] = "[1, 2";
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(hub(), gensym("restoreparamsfromjson"), broken)), -1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(hub(), gensym("setvaluedictionary"), values)), -1);
    object_free(bad);
    object_free(values);
}

TEST_F(HubSave, ValueDictionaryIsWrappedAndRestored)
{
    t_param_object *a = named("a");
    regather();
    setreal(a, 12);
    t_dictionary *d = dictionary_new();
    object_method(hub(), gensym("getvaluedictionary"), d);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("parameter_values")));
    setreal(a, 50);
    EXPECT_EQ(object_method(hub(), gensym("setvaluedictionary"), d), nullptr);
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 12);
    object_free(d);
}

TEST_F(HubSave, BracketMisuseChangesNothing)
{
    t_param_object *a = named("a");
    regather();
    setreal(a, 20);
    object_method(hub(), gensym("endrestore"));
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 20);
    object_method(hub(), gensym("beginrestore"));
    EXPECT_NE(object_method(hub(), gensym("isrestoring")), nullptr);
    object_method(hub(), gensym("beginrestore"));
    object_method(hub(), gensym("endrestorepreset_invalid"));
    EXPECT_EQ(object_method(hub(), gensym("isrestoring")), nullptr);
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 20);
}

TEST_F(HubSave, QuickSetupHandsOutInitialValues)
{
    t_param_object *a = named("a");
    t_param_object *b = named("b");
    setreal(a, 5);
    setreal(b, 6);
    // Switching initial values on takes the current value first.
    set(a, "parameter_initial_enable", "1");
    set(a, "parameter_initial", "42.");
    regather();
    object_method(hub(), gensym("quicksetup"));
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 42);
    EXPECT_DOUBLE_EQ(knobvalue(b->owner), 6);
    setreal(a, 1);
    object_method(hub(), gensym("backtodefault"));
    EXPECT_DOUBLE_EQ(knobvalue(a->owner), 42);
}

} // namespace
