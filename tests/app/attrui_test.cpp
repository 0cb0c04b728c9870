// The attribute box connected to an object: it shows the attribute's value
// and follows its changes however they are made, sets it with what it gets,
// shows another attribute when told, and lets the object go when the cord or
// the object goes.
#include "support/object_boxes.h"
#include "support/started_program.h"

#include "model/boxes/jbox_quickref.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// What the attribute box shows as its values, as text.
std::string shown(t_object *attrui)
{
    long ac = 0;
    t_atom *av = nullptr;
    object_getvalueof(attrui, &ac, &av);
    long size = 0;
    char *text = nullptr;
    std::string out;
    if (ac > 0 && atom_gettext(ac, av, &size, &text, 0) == 0 && text)
        out = text;
    if (text)
        sysmem_freeptr(text);
    if (av)
        sysmem_freeptr(av);
    return out;
}

struct Fixture {
    t_object *patcher = nullptr;
    t_object *printbox = nullptr;
    t_object *print = nullptr;
    t_object *attrui = nullptr;
    Fixture(const char *attr)
    {
        patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        printbox = kivtest::make_object_box(patcher, "print said", 100, 200, 120);
        print = printbox ? jbox_get_object(printbox) : nullptr;
        attrui = printbox ? jbox_quickref_makeobject(printbox, nullptr, 0, gensym(attr)) : nullptr;
    }
    ~Fixture()
    {
        if (patcher)
            object_free(patcher);
    }
};

TEST(AttributeBox, ShowsFollowsAndSetsTheConnectedObjectsAttribute)
{
    Fixture f("floatprecision");
    ASSERT_TRUE(f.print && f.attrui);
    EXPECT_EQ(shown(f.attrui), "0") << "the value the object has";

    // Changed elsewhere (the inspector, a message to the object): followed.
    object_attr_setlong(f.print, gensym("floatprecision"), 2);
    EXPECT_EQ(shown(f.attrui), "2");
    t_atom a;
    atom_setlong(&a, 1);
    object_method_typed(f.print, gensym("floatprecision"), 1, &a, nullptr);
    EXPECT_EQ(shown(f.attrui), "1");

    // What the box gets sets the object's attribute through the cord.
    object_method_long(f.attrui, gensym("int"), 2, nullptr);
    EXPECT_EQ(object_attr_getlong(f.print, gensym("floatprecision")), 2);

    // Another attribute: its value is read at once, and only it is followed.
    object_attr_setlong(f.print, gensym("time"), 1);
    object_attr_setsym(f.attrui, gensym("attr"), gensym("time"));
    EXPECT_EQ(shown(f.attrui), "1");
    object_attr_setlong(f.print, gensym("floatprecision"), 0);
    EXPECT_EQ(shown(f.attrui), "1");
}

// Cut from the object, the box no longer follows it; a box whose object is
// deleted while it shows it goes on without it.
TEST(AttributeBox, LetsTheObjectGoWhenItsCordOrTheObjectGoes)
{
    {
        Fixture f("floatprecision");
        ASSERT_TRUE(f.print && f.attrui);
        t_object *cord = jpatcher_getpatchline(f.patcher, f.attrui, 0, f.printbox, 0);
        ASSERT_TRUE(cord);
        object_free(cord);
        object_attr_setlong(f.print, gensym("floatprecision"), 2);
        EXPECT_EQ(shown(f.attrui), "0") << "no longer followed";
    }
    {
        Fixture f("time");
        ASSERT_TRUE(f.print && f.attrui);
        object_free(f.printbox);
        object_method_long(f.attrui, gensym("int"), 1, nullptr);
        EXPECT_EQ(shown(f.attrui), "1");
    }
    {
        // A box that is its own object (a number box) goes the same way.
        Fixture f("time");
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("kivclass"), gensym("number"));
        t_atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, i < 2 ? 300 : 50);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        t_object *number = newobject_fromdictionary(f.patcher, d);
        object_free(d);
        ASSERT_TRUE(number);
        t_object *attrui = jbox_quickref_makeobject(number, nullptr, 0, gensym("max"));
        ASSERT_TRUE(attrui);
        object_attr_setfloat(number, gensym("max"), 40);
        EXPECT_EQ(shown(attrui), "40.");
        object_free(number);
        object_method_long(attrui, gensym("int"), 3, nullptr);
        EXPECT_EQ(shown(attrui), "3");
    }
}

} // namespace
