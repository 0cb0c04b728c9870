// The valueof attribute of a parameter box and the "_parameter_…" proxies:
// which proxies a class gets, showing them with parameter mode, forwarding
// to the parameter, the box path, linked names, the type-enable byte and
// the initial value, and the settings saved with the box.

#include "params_test_support.h"

#include "params/attr_param.h"

#include "kiv_json.h"
#include "model/document/jpatcher_write.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace paramtest;

namespace
{

// Fixture for tests that reach one parameter's settings by several routes: the proxy attributes on
// the object a box holds, the object its valueof attribute returns, and the record that param
// gives. The usual path is to make a box, switch parameter_enable on, write by one route and read
// by another. Since valueof and the record are there only in parameter mode, the tests that use
// them switch it on first or start from knob. saved_as_alone serves the tests that save a whole
// document.
class AttrParam : public ParamFixture
{
  protected:
    // Asks the object rather than its class, so a box holding its own copy of the attribute
    // answers with that copy's mark. The result is 1 for hidden and 0 for shown.
    static long invisible(t_object *k, const char *attr)
    {
        return object_attr_attr_getlong(k, gensym(attr), gensym("invisible"));
    }
    static t_object *valueof(t_object *k) { return object_attr_get(k, gensym("valueof")); }

    // The text is copied into out before the writer is freed. If writing fails or gives no output,
    // the result is an empty string.
    static std::string json(t_dictionary *d)
    {
        t_jsonwriter *w = jsonwriter_new();
        t_handle h = nullptr;
        std::string out;
        if (jsonwriter_writedictionary(w, d) == 0 && jsonwriter_getoutput(w, &h) == 0 && h && *h)
            out = *h;
        object_free(w);
        return out;
    }

    // The boxes as the document's save writes them, sorted, after checking
    // that each is what the box's own save writes.
    std::vector<std::string> saved_as_alone(size_t expected)
    {
        std::vector<std::string> saved, alone;
        t_dictionary *doc = dictionary_new();
        EXPECT_EQ(jpatcher_appendtodictionary(patcher_, doc), 0);
        t_dictionary *pd = nullptr;
        long ac = 0;
        t_atom *av = nullptr;
        // The save is nested: a dictionary under patcher, an atom array under boxes, and in each
        // array entry a dictionary under box. All the pointers taken here lead into doc, so doc
        // may be freed only after the texts are made.
        if (dictionary_getdictionary(doc, gensym("patcher"), reinterpret_cast<t_object **>(&pd)) != 0 ||
            dictionary_getatoms(pd, gensym("boxes"), &ac, &av) != 0)
            ADD_FAILURE() << "the document holds no boxes";
        for (long i = 0; i < ac; ++i) {
            t_dictionary *box = nullptr;
            auto *entry = reinterpret_cast<t_dictionary *>(atom_getobj(av + i));
            if (dictionary_getdictionary(entry, gensym("box"), reinterpret_cast<t_object **>(&box)) == 0)
                saved.push_back(json(box));
            else
                ADD_FAILURE() << "entry " << i << " holds no box";
        }
        // The second list comes from the live boxes, each writing itself into a dictionary of its
        // own. That dictionary is freed as soon as its text is taken.
        for (t_object *b = jpatcher_get_firstobject(patcher_); b; b = jbox_get_nextobject(b)) {
            t_dictionary *d = dictionary_new();
            object_method(b, gensym("appendtodictionary"), d);
            alone.push_back(json(d));
            object_free(d);
        }
        object_free(doc);
        // The count is checked as well, because two lists lacking the same box would still compare
        // equal.
        EXPECT_EQ(saved.size(), expected);
        // Sorting makes the comparison independent of the order in which either route meets the
        // boxes. It also gives callers a fixed order, which the test that reads saved[0] and
        // saved[1] depends on.
        std::sort(saved.begin(), saved.end());
        std::sort(alone.begin(), alone.end());
        EXPECT_EQ(saved, alone);
        return saved;
    }
};

// Both lists are looked up on the class, so no box has to exist. A name in the first list must
// have an attribute whether or not it would be visible, since a hidden proxy is still found here.
TEST_F(AttrParam, ClassesGetTheSavedOrInspectedProxiesOnly)
{
    t_kivclass *c = knob_class();
    for (const char *n :
         {"_parameter_order", "_parameter_linknames", "_parameter_longname", "_parameter_shortname",
          "_parameter_type", "_parameter_range", "_parameter_enum_icons", "_parameter_modmode",
          "_parameter_modrange", "_parameter_initial_enable", "_parameter_initial", "_parameter_unitstyle",
          "_parameter_units", "_parameter_exponent", "_parameter_steps", "_parameter_speedlim",
          "_parameter_defer", "_parameter_invisible", "annotation_name"})
        EXPECT_NE(class_attr_get(c, gensym(n)), nullptr) << n;
    for (const char *n : {"_parameter_mmin", "_parameter_mapping_index", "_parameter_scriptname",
                          "_parameter_index", "_parameter_path", "_parameter_enum"})
        EXPECT_EQ(class_attr_get(c, gensym(n)), nullptr) << n;
    // A proxy is not saved itself (the valueof attribute saves the setting).
    EXPECT_EQ(class_attr_attr_get(c, gensym("_parameter_longname"), gensym("save")), nullptr);
    // The category is read from the attribute object itself: class_attr_get returns an object that
    // has attributes of its own.
    EXPECT_EQ(object_attr_getsym(class_attr_get(c, gensym("_parameter_longname")), gensym("category")),
              gensym("Parameter"));
}

TEST_F(AttrParam, ProxiesShowWithParameterModeAndForward)
{
    t_object *box = newobj("paramknob");
    // The box and the object inside it are different objects. Parameter attributes and proxies
    // belong to the held object, while id, scripting name and the save message go to the box in
    // the tests below.
    t_object *k = objbox::held(box);
    // The proxy exists before parameter mode is on, but hidden. The same question is asked again
    // at the end, after the mode is switched off.
    EXPECT_EQ(invisible(k, "_parameter_longname"), 1);
    object_attr_setlong(k, gensym("parameter_enable"), 1);
    t_param_object *p = param(k);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(valueof(k), nullptr);
    EXPECT_EQ(object_classname(valueof(k)), gensym("attr_param"));
    EXPECT_EQ(invisible(k, "_parameter_longname"), 0);
    EXPECT_EQ(invisible(k, "annotation_name"), 0);

    // Forwarding is tested in both directions. A write through the proxy must reach the record,
    // and a change made on the parameter itself, such as order 7, must be seen by the next read of
    // the proxy, so a proxy holding a value of its own would fail.
    object_attr_setsym(k, gensym("_parameter_longname"), gensym("cutoff"));
    EXPECT_EQ(name(p), "cutoff");
    EXPECT_EQ(object_attr_getsym(k, gensym("_parameter_longname")), gensym("cutoff"));
    set(p, "parameter_order", "7");
    EXPECT_EQ(object_attr_getlong(k, gensym("_parameter_order")), 7);
    // This proxy lacks the _parameter_ prefix, yet it has to reach the parameter record like the
    // others.
    object_attr_setsym(k, gensym("annotation_name"), gensym("Cutoff"));
    EXPECT_EQ(p->annotation_name, gensym("Cutoff"));

    // Names outside the family are refused by the accessors.
    long ac = 0;
    t_atom *av = nullptr;
    // parameter_enable is a real attribute of the same class but no proxy, so handing it straight
    // to the proxies' getter must give -1 rather than a value.
    EXPECT_EQ(object_parameter_dummy_attr_get(k, class_attr_get(knob_class(), gensym("parameter_enable")),
                                              &ac, &av),
              -1);

    object_attr_setlong(k, gensym("parameter_enable"), 0);
    EXPECT_EQ(invisible(k, "_parameter_longname"), 1);
    EXPECT_EQ(invisible(k, "annotation_name"), 1);
}

TEST_F(AttrParam, ProxiesShowOnTheParameterBoxAlone)
{
    t_object *one = objbox::held(newobj("paramknob"));
    t_object *other = objbox::held(newobj("paramknob"));
    object_attr_setlong(one, gensym("parameter_enable"), 1);
    ASSERT_NE(param(one), nullptr);
    t_atom a;
    atom_setlong(&a, 1);
    // The type-enable value also decides whether _parameter_type shows, so setting it here checks
    // that this kind of change, too, stays with the one box.
    object_attr_setvalueof(valueof(one), gensym("parameter_type_enable"), 1, &a);
    for (const char *proxy : {"_parameter_longname", "_parameter_order", "_parameter_steps",
                              "_parameter_type", "annotation_name"}) {
        EXPECT_EQ(invisible(one, proxy), 0) << proxy;
        EXPECT_EQ(invisible(other, proxy), 1) << proxy << " on another box of the class";
        // The class's mark must still be 1 while this box reads 0. That proves the proxy was shown
        // for the box and not in the attribute its class shares with other boxes.
        EXPECT_EQ(object_attr_getlong(class_attr_get(knob_class(), gensym(proxy)), gensym("invisible")), 1)
            << proxy << " on the class";
    }
    // A box made later starts hidden too.
    t_object *later = objbox::held(newobj("paramknob"));
    EXPECT_EQ(invisible(later, "_parameter_longname"), 1);
    object_attr_setlong(one, gensym("parameter_enable"), 0);
    EXPECT_EQ(invisible(one, "_parameter_longname"), 1);
}

TEST_F(AttrParam, ProxyWriteOutsideALoadMarksAnIndexedParameterDirty)
{
    t_object *k = knob();
    t_param_object *p = param(k);
    // Index 0 already counts as indexed, and -1 stands for no index. dirty is cleared by hand
    // before each write, so that the value read afterwards comes from that write alone.
    p->index = 0;
    p->dirty = 0;
    object_attr_setsym(k, gensym("_parameter_shortname"), gensym("cut"));
    EXPECT_EQ(p->dirty, 1);
    p->index = -1;
    p->dirty = 0;
    // The text differs from the earlier one, so dirty staying 0 is due to the index and not to an
    // unchanged value.
    object_attr_setsym(k, gensym("_parameter_shortname"), gensym("cu"));
    EXPECT_EQ(p->dirty, 0);
}

TEST_F(AttrParam, TypeEnableIsClampedAndInitialSwitchesItsEnable)
{
    t_object *k = knob();
    t_param_object *p = param(k);
    t_object *v = valueof(k);
    // Values are held to the range 0 to 3: 5 is stored as 3 and -1 as 0. The order matters,
    // because the last case leaves type-enable at 1, which the type checks after the loop need.
    struct {
        long in, stored;
    } const cases[] = {{5, 3}, {-1, 0}, {2, 2}, {1, 1}};
    for (auto c : cases) {
        object_attr_setlong(v, gensym("parameter_type_enable"), c.in);
        EXPECT_EQ(p->type_enable, c.stored) << c.in;
        // _parameter_type shows only for the stored values 1 and 2. Input 5 is therefore judged as
        // 3 and input -1 as 0, and both hide it.
        EXPECT_EQ(invisible(k, "_parameter_type"), c.stored == 1 || c.stored == 2 ? 0 : 1) << c.in;
    }
    // With type-enable 1, Blob is refused; Int is taken.
    set(p, "parameter_type", "0");
    // The type was just set to 0, so a refused 3 can be told from a type that was 3 all along. The
    // write of 1 that follows shows that the proxy still accepts other types.
    object_attr_setlong(k, gensym("_parameter_type"), 3);
    EXPECT_NE(p->type, 3);
    object_attr_setlong(k, gensym("_parameter_type"), 1);
    EXPECT_EQ(p->type, 1);

    // Writing an initial value switches its enable on by itself, and a write with no atoms
    // switches it off again. Neither step touches the enable attribute directly.
    object_attr_setlong(k, gensym("_parameter_initial"), 5);
    EXPECT_EQ(p->initial_enable, 1);
    object_attr_setvalueof(k, gensym("_parameter_initial"), 0, nullptr);
    EXPECT_EQ(p->initial_enable, 0);
}

TEST_F(AttrParam, PathIsTheBoxIdInTheTopPatcher)
{
    t_object *box = newobj("paramknob");
    // The id is set on the box, before parameter mode is switched on. With the box directly in the
    // top patcher, the path is that id with nothing in front of it.
    object_attr_setsym(box, gensym("id"), gensym("obj-7"));
    t_object *k = objbox::held(box);
    object_attr_setlong(k, gensym("parameter_enable"), 1);
    EXPECT_EQ(object_attr_getsym(valueof(k), gensym("parameter_path")), gensym("obj-7"));
    // The path cannot be set.
    object_attr_setsym(valueof(k), gensym("parameter_path"), gensym("other"));
    EXPECT_EQ(object_attr_getsym(valueof(k), gensym("parameter_path")), gensym("obj-7"));
}

TEST_F(AttrParam, LinkingNamesFollowsTheScriptingName)
{
    t_object *box = newobj("paramknob");
    t_object *k = objbox::held(box);
    object_attr_setlong(k, gensym("parameter_enable"), 1);
    t_param_object *p = param(k);
    // First direction: the scripting name is there before linking, so switching linknames on gives
    // the parameter the long name drive.
    jbox_set_varname(box, gensym("drive"));
    object_attr_setlong(k, gensym("_parameter_linknames"), 1);
    EXPECT_EQ(name(p), "drive");

    // Second direction: this box is given no scripting name, only a long name. Linking then passes
    // tone from the parameter to the box.
    t_object *box2 = newobj("paramknob");
    t_object *k2 = objbox::held(box2);
    object_attr_setlong(k2, gensym("parameter_enable"), 1);
    object_attr_setsym(k2, gensym("_parameter_longname"), gensym("tone"));
    object_attr_setlong(k2, gensym("_parameter_linknames"), 1);
    EXPECT_EQ(jbox_get_varname(box2), gensym("tone"));
}

TEST_F(AttrParam, SettingsAreSavedWithTheBoxAndComeBack)
{
    t_object *box = newobj("paramknob");
    t_object *k = objbox::held(box);
    object_attr_setlong(k, gensym("parameter_enable"), 1);
    object_attr_setsym(k, gensym("_parameter_longname"), gensym("resonance"));
    object_attr_setlong(k, gensym("_parameter_order"), 3);
    t_dictionary *d = dictionary_new();
    object_method(box, gensym("appendtodictionary"), d);
    t_dictionary *saa = nullptr, *vd = nullptr;
    // The settings lie two levels down, under saved_attribute_attributes and then valueof, and
    // their keys have no leading underscore, unlike the proxies they were set through. Both
    // lookups are asserted because the pointers are used right after.
    ASSERT_EQ(dictionary_getdictionary(d, gensym("saved_attribute_attributes"),
                                       reinterpret_cast<t_object **>(&saa)),
              0);
    ASSERT_EQ(dictionary_getdictionary(saa, gensym("valueof"), reinterpret_cast<t_object **>(&vd)), 0);
    t_symbol *saved = nullptr;
    EXPECT_EQ(dictionary_getsym(vd, gensym("parameter_longname"), &saved), 0);
    EXPECT_EQ(saved, gensym("resonance"));
    t_atom_long order = 0;
    EXPECT_EQ(dictionary_getlong(vd, gensym("parameter_order"), &order), 0);
    EXPECT_EQ(order, 3);

    // A box made from that dictionary is a parameter of that name again.
    t_dictionary *copy = dictionary_clone(d);
    object_free(d);
    t_object *again = make(copy);
    ASSERT_NE(again, nullptr);
    t_param_object *p = param(objbox::held(again));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name(p), "resonance");
    EXPECT_EQ(p->order, 3);
}

// A save tells a setting at its default from one away from it by reading
// the parameter record where it can, and by the getter elsewhere: each
// setting away from its default is written as its getter gives it, and
// none is written once it is back.
TEST_F(AttrParam, SettingsAwayFromTheirDefaultsAreWrittenAndNoOthers)
{
    // back is the value at which the setting must no longer be written, and away is some other
    // value. The two need not surround zero: parameter_unitstyle goes from 5 back to 10, and
    // parameter_modmax from 100 back to 127.
    struct Case {
        const char *name;
        double away, back;
    };
    const Case cases[] = {
        {"parameter_order", 3, 0},  {"parameter_unitstyle", 5, 10}, {"parameter_exponent", 2.5, 1},
        {"parameter_steps", 4, 0},  {"parameter_speedlim", 5, 1},   {"parameter_defer", 1, 0},
        {"parameter_modmin", 3, 0}, {"parameter_modmax", 100, 127}, {"parameter_mmax", 50, 127},
    };
    t_object *box = newobj("paramknob");
    t_object *k = objbox::held(box);
    object_attr_setlong(k, gensym("parameter_enable"), 1);
    t_object *v = valueof(k);
    ASSERT_NE(v, nullptr);
    auto saved = [&] {
        t_dictionary *d = dictionary_new();
        object_method(box, gensym("appendtodictionary"), d);
        t_dictionary *saa = nullptr, *vd = nullptr;
        if (dictionary_getdictionary(d, gensym("saved_attribute_attributes"),
                                     reinterpret_cast<t_object **>(&saa)) == 0)
            dictionary_getdictionary(saa, gensym("valueof"), reinterpret_cast<t_object **>(&vd));
        // vd belongs to d, so it is cloned before d is freed. If the box saved no valueof
        // settings, the caller gets an empty dictionary instead of null. The caller frees the
        // result in either case.
        t_dictionary *out = vd ? dictionary_clone(vd) : dictionary_new();
        object_free(d);
        return out;
    };
    // Each set in its own type, as the inspector sets it.
    auto set = [&](const char *name, double x) {
        // 2.5 is not whole and is always set as a float. A whole number such as 100 is set as a
        // long, unless the attribute's own type is float64. This local set hides the function of
        // that name used in other tests.
        if (x == double(t_atom_long(x)) &&
            reinterpret_cast<t_attr *>(object_attr_get(v, gensym(name)))->type != gensym("float64"))
            object_attr_setlong(v, gensym(name), t_atom_long(x));
        else
            object_attr_setfloat(v, gensym(name), x);
    };
    for (const Case &c : cases)
        set(c.name, c.away);
    t_dictionary *away = saved();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        long ac = 0, gc = 0;
        t_atom *av = nullptr, *gv = nullptr;
        ASSERT_EQ(dictionary_getatoms(away, gensym(c.name), &ac, &av), 0);
        // gv starts as null, so the getter allocates the atoms and they are freed at the end of
        // the loop body. av points into away and is not freed separately.
        ASSERT_EQ(object_attr_getvalueof(v, gensym(c.name), &gc, &gv), 0);
        ASSERT_EQ(ac, gc);
        // The atom types are compared too, because a long 5 and a float 5.0 would look equal once
        // both are read as floats.
        EXPECT_EQ(av[0].type, gv[0].type);
        EXPECT_EQ(atom_getfloat(av), atom_getfloat(gv));
        // Ties the result to the table. Without it, getter and save could agree on a value that
        // was never the one set.
        EXPECT_EQ(atom_getfloat(gv), c.away);
        sysmem_freeptr(gv);
    }
    object_free(away);
    for (const Case &c : cases)
        set(c.name, c.back);
    t_dictionary *back = saved();
    // The settings were written explicitly to get back here, so this also shows that having been
    // set once is not a reason to be saved; only the present value counts.
    for (const Case &c : cases)
        EXPECT_FALSE(dictionary_hasentry(back, gensym(c.name))) << c.name;
    object_free(back);
}

// The document's save asks each class's attributes once for all its boxes;
// a box's own copies of them, and what was added to those copies after
// they were made, must still come out as the box's own save writes them.
TEST_F(AttrParam, DocumentSaveWritesEachParameterBoxAsItsOwnSaveDoes)
{
    t_object *named = knob();
    object_attr_setsym(named, gensym("_parameter_longname"), gensym("cutoff"));
    object_attr_setlong(named, gensym("_parameter_order"), 3);
    object_attr_setsym(named, gensym("annotation_name"), gensym("Cutoff"));
    // Saving switched on for one box's copy of a proxy, after the copy was made.
    t_object *marked = knob();
    object_attr_setsym(marked, gensym("_parameter_longname"), gensym("resonance"));
    object_attr_setsym(marked, gensym("_parameter_shortname"), gensym("res"));
    ASSERT_EQ(object_attr_addattr_parse(marked, "_parameter_shortname", "save", gensym("long"), 0, "1"), 0);
    // Two plain cases complete the four boxes: a parameter with nothing further set, and a box
    // whose parameter mode is never switched on.
    knob();
    newobj("paramknob");
    loadbang();

    const std::vector<std::string> saved = saved_as_alone(4);

    // The own copies' settings, and the one copy marked for saving, as
    // the file has them.
    const std::string head = "{\n\t\"kivclass\" : \"newobj\",\n\t\"text\" : \"paramknob\",\n\t\"id\" : ";
    const std::string rect = "\t\"numinlets\" : 1,\n\t\"numoutlets\" : 0,\n"
                             "\t\"patching_rect\" : [ 30.0, 40.0, 100.0, 22.0 ],\n";
    // The texts are alike up to the id, so sorting puts obj-1 first. The annotation name was set
    // once but is written twice, among the object's attributes and among the valueof settings. The
    // short name follows the long name, as no short name was set.
    EXPECT_EQ(saved[0],
              head + "\"obj-1\",\n" + rect +
                  "\t\"saved_object_attributes\" : \t{\n\t\t\"annotation_name\" : \"Cutoff\",\n"
                  "\t\t\"parameter_enable\" : 1\n\t}\n,\n"
                  "\t\"saved_attribute_attributes\" : \t{\n\t\t\"valueof\" : \t\t{\n"
                  "\t\t\t\"parameter_annotation_name\" : \"Cutoff\",\n\t\t\t\"parameter_invisible\" : 1,\n"
                  "\t\t\t\"parameter_longname\" : \"cutoff\",\n\t\t\t\"parameter_order\" : 3,\n"
                  "\t\t\t\"parameter_shortname\" : \"cutoff\",\n\t\t\t\"parameter_type\" : 3\n"
                  "\t\t}\n\n\t}\n\n}\n");
    // Only the short name's proxy was marked for saving, so it alone appears among the object's
    // attributes as _parameter_shortname. The long name, also set through a proxy, is found under
    // valueof only.
    EXPECT_EQ(saved[1],
              head + "\"obj-2\",\n" + rect +
                  "\t\"saved_object_attributes\" : \t{\n\t\t\"_parameter_shortname\" : \"res\",\n"
                  "\t\t\"parameter_enable\" : 1\n\t}\n,\n"
                  "\t\"saved_attribute_attributes\" : \t{\n\t\t\"valueof\" : \t\t{\n"
                  "\t\t\t\"parameter_invisible\" : 1,\n\t\t\t\"parameter_longname\" : \"resonance\",\n"
                  "\t\t\t\"parameter_shortname\" : \"res\",\n\t\t\t\"parameter_type\" : 3\n"
                  "\t\t}\n\n\t}\n\n}\n");
}

// An attribute a box or its valueof holds itself, in place of its class's,
// is read as such in the document's save beside boxes reading their
// class's: each box comes out as its own save writes it.
TEST_F(AttrParam, DocumentSaveReadsTheAttributesABoxHoldsItself)
{
    // Switches the initial value on and then stores it, working on the valueof object directly
    // instead of through the proxies. The value comes as text, so "5" becomes the float 5.
    auto initial = [&](t_object *k, const char *value) {
        t_object *v = valueof(k);
        object_attr_setlong(v, gensym("parameter_initial_enable"), 1);
        t_atom a;
        atom_setfloat(&a, atof(value));
        object_attr_setvalueof(v, gensym("parameter_initial"), 1, &a);
    };
    t_object *own = knob();
    t_object *shared = knob();
    knob();
    // A switch this box keeps itself, away from the class's default.
    t_object *keeps = knob();
    // Makes an attribute for this one object and adds it there, leaving the class as it is. It
    // must also be marked for saving, or its value 0 would not be expected in the file.
    t_object *mine = attribute_new("parameter_mappable", gensym("char"), 0, nullptr, nullptr);
    ASSERT_EQ(object_addattr(keeps, mine), 0);
    ASSERT_EQ(object_attr_addattr_parse(keeps, "parameter_mappable", "save", gensym("long"), 0, "1"), 0);
    object_attr_setlong(keeps, gensym("parameter_mappable"), 0);
    initial(own, "5");
    initial(shared, "7");
    // Not editable in the inspector: a mark on this box's copy alone.
    object_attr_setlong(valueof(own), gensym("parameter_initial_editable"), 0);
    // Checks the premise of the test: one valueof reads parameter_initial from a copy of its own,
    // the other from its class. If both came from the same place, the comparison below would no
    // longer cover the mixed case.
    ASSERT_NE(object_attr_get(valueof(own), gensym("parameter_initial")),
              class_attr_get(object_class(valueof(own)), gensym("parameter_initial")));
    ASSERT_EQ(object_attr_get(valueof(shared), gensym("parameter_initial")),
              class_attr_get(object_class(valueof(shared)), gensym("parameter_initial")));
    loadbang();

    const std::vector<std::string> saved = saved_as_alone(4);
    // Counts boxes, not occurrences. Each text has to be in exactly one box, so a value of one box
    // written for another would show up as 0 or 2. The searched text ends at the digit and so also
    // matches a number written with decimals.
    auto count = [&](const std::string &text) {
        return std::count_if(saved.begin(), saved.end(),
                             [&](const std::string &s) { return s.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("\"parameter_initial\" : 5"), 1);
    EXPECT_EQ(count("\"parameter_initial\" : 7"), 1);
    EXPECT_EQ(count("\"parameter_mappable\" : 0"), 1);
}

} // namespace
