// Transforms of boxes: a class's registered transform with its label and
// enabler, the parsing transform of a fixed text, and the object box's
// "Changed Attributes to Arguments", which writes typed and changed
// attributes as @-arguments of the box's text and leaves the rest out.
#include "support/view_fixtures.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/boxes/jbox_transforms.h"
#include "model/document/jpatcher_paste.h"

#include <string>

namespace
{

// A transform is found by name on an object, called through one fixed signature, and hands back a
// dictionary describing the replacement box, which the caller frees. The fixture loads a patcher
// with a single object box and compares the text its transform gives as attributes change. The
// other tests register a class of their own or call the helper functions directly, with no
// patcher.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

using Transform = void (*)(t_object *, t_symbol *, t_dictionary **);

// Gives an empty string for a null dictionary and for a text that is missing or not stored as a
// string. The result is a copy, so it outlives the dictionary.
std::string text_of(t_dictionary *d)
{
    const char *t = nullptr;
    if (!d || dictionary_getstring(d, sym("text"), &t) != 0 || !t)
        return {};
    return t;
}

class ChangedAttributes : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
    }
    // Call it once per test, as TearDown frees only the last patcher. The text goes into the JSON
    // unescaped, so it must hold no quotes or backslashes. The box returned belongs to the
    // patcher.
    t_object *make(const char *text)
    {
        const std::string doc =
            std::string("{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 200, 200 ], "
                        "\"boxes\" : [ { \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"") +
            text +
            "\", \"id\" : \"obj-1\", \"patching_rect\" : [ 10, 10, 120, 22 ] } } ], "
            "\"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("t.kivpat", 0, doc.c_str(), long(doc.size()), 0, nullptr);
        EXPECT_TRUE(patcher);
        return patcher ? jpatcher_get_firstobject(patcher) : nullptr;
    }
    std::string transform(t_object *box)
    {
        method m = zgetfn(box, sym("transform_changedattrs"));
        EXPECT_TRUE(m) << "the object box class registers its standard transform";
        if (!m)
            return "<none>";
        t_dictionary *d = nullptr;
        // The method pointer has to be cast back to the signature the transform really has before
        // the call; the step through a plain function type changes nothing in the pointer.
        reinterpret_cast<Transform>(reinterpret_cast<void (*)()>(m))(box, sym("transform_changedattrs"), &d);
        if (!d)
            return "<none>";
        t_symbol *cls = nullptr;
        dictionary_getsym(d, sym("kivclass"), &cls);
        EXPECT_EQ(cls, sym("newobj"));
        const std::string t = text_of(d);
        object_free(d);
        return t;
    }
    t_object *patcher = nullptr;
};

TEST_F(ChangedAttributes, TypedAndChangedAttributesBecomeArgumentsTheRestStayOut)
{
    t_object *box = make("print hello @time 1");
    ASSERT_TRUE(box);
    // Two objects are in play: the attributes are set on the held object, while the transform is
    // asked of the box around it.
    t_object *o = jbox_get_object(box);
    EXPECT_EQ(transform(box), "print hello @time 1") << "a typed attribute keeps its typed value";
    object_attr_setlong(o, sym("time"), 0);
    object_attr_setlong(o, sym("floatprecision"), 4);
    EXPECT_EQ(transform(box), "print hello @time 0 @floatprecision 4")
        << "the changed value; an untyped changed attribute is added; untouched ones stay out";
    // Clears the changed marks but not the values. So floatprecision drops out though it was set
    // to 4, and the typed time stays with its current 0, not the 1 first typed.
    object_attr_cleanall(o);
    EXPECT_EQ(transform(box), "print hello @time 0") << "cleaned, only the typed one remains";

    EXPECT_EQ(
        class_transform_getproperty(object_class(box), sym("transform_changedattrs"), sym("transformlabel")),
        sym("Changed Attributes to Arguments"));
    EXPECT_EQ(class_transform_getproperty(object_class(box), sym("transform_changedattrs"),
                                          sym("transformenabler")),
              sym("transform_changedattrs_enable"));
}

TEST_F(ChangedAttributes, ABoxWithoutObjectOrTextGivesNoDictionary)
{
    // Starts as a junk non-null pointer, so the check shows that the function itself writes null
    // even when it gets no box.
    t_dictionary *d = reinterpret_cast<t_dictionary *>(1);
    object_transform_changedattrs(nullptr, sym("transform_changedattrs"), &d);
    EXPECT_EQ(d, nullptr);
    t_object *box = make("print");
    ASSERT_TRUE(box);
    EXPECT_EQ(transform(box), "print") << "nothing changed: the text as typed";
}

TEST(Transforms, AClassWithoutAMethodGetsTheParsingTransformOfItsText)
{
    t_kivclass *c = class_new("transform_test_box", nullptr, nullptr, long(sizeof(t_object)), nullptr, 0);
    // With no method given, the last argument is the text to parse into the dictionary. The quotes
    // hold "t b" together as one value and are not part of it.
    ASSERT_EQ(class_addtransform(c, nullptr, "transform_fixed", nullptr, "Fixed Replacement",
                                 "@kivclass newobj @text \"t b\""),
              0);
    class_register(sym("nobox"), c);
    EXPECT_EQ(class_addtransform(nullptr, nullptr, "x", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(class_transform_getproperty(c, sym("transform_fixed"), sym("transformlabel")),
              sym("Fixed Replacement"));
    // Null because the class was given no enabler, unlike the object box above.
    EXPECT_EQ(class_transform_getproperty(c, sym("transform_fixed"), sym("transformenabler")), nullptr);
    auto *x = static_cast<t_object *>(object_alloc(c));
    method m = zgetfn(x, sym("transform_fixed"));
    ASSERT_TRUE(m);
    t_dictionary *d = nullptr;
    reinterpret_cast<Transform>(reinterpret_cast<void (*)()>(m))(x, sym("transform_fixed"), &d);
    ASSERT_TRUE(d);
    t_symbol *cls = nullptr;
    dictionary_getsym(d, sym("kivclass"), &cls);
    EXPECT_EQ(cls, sym("newobj"));
    const char *t = nullptr;
    t_symbol *ts = nullptr;
    // The parser may store the text as a string or as a symbol, so both are tried. The pointer is
    // compared before the dictionary is freed, as it may point into it.
    if (dictionary_getstring(d, sym("text"), &t) != 0 && dictionary_getsym(d, sym("text"), &ts) == 0 && ts)
        t = ts->name;
    EXPECT_STREQ(t, "t b");
    object_free(d);
    object_free(x);
}

TEST(Transforms, NameClassesBlacklistAndOneFormOfRotation)
{
    const struct {
        const char *text;
        // The expected class: 2 for the vzt.gl. name, 1 for the other vzt. name, 0 for the rest.
        // The case vztgl shows that the letters without the dot don't count.
        long nameclass;
    } cases[] = {{"vzt.gl.render", 2}, {"vzt.matrix", 1}, {"vztgl", 0}, {"print", 0}, {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(get_object_name_class(c.text), c.nameclass) << c.text;
    // The last argument matters as much as the name: bounds is refused for 2 but let through for
    // 1. No object is needed for the answer.
    EXPECT_TRUE(object_attr_isblacklisted(nullptr, sym("bounds"), 2));
    EXPECT_TRUE(object_attr_isblacklisted(nullptr, sym("boundcalc"), 2));
    EXPECT_FALSE(object_attr_isblacklisted(nullptr, sym("bounds"), 1));
    EXPECT_FALSE(object_attr_isblacklisted(nullptr, sym("rotate"), 2));

    t_dictionary *d = dictionary_new();
    t_atom v[3];
    atom_setfloat(v, 1);
    atom_setfloat(v + 1, 2);
    atom_setfloat(v + 2, 3);
    // All three keys get the same numbers, so it is the key and not the value that decides which
    // one stays.
    dictionary_appendatoms(d, sym("rotate"), 3, v);
    dictionary_appendatoms(d, sym("quat"), 3, v);
    dictionary_appendatoms(d, sym("rotatexyz"), 3, v);
    ob3d_consolodate_rotation_attributes(nullptr, d);
    EXPECT_FALSE(dictionary_hasentry(d, sym("rotate")));
    EXPECT_FALSE(dictionary_hasentry(d, sym("quat")));
    EXPECT_TRUE(dictionary_hasentry(d, sym("rotatexyz")));
    object_free(d);
}

} // namespace

int main(int argc, char **argv)
{
    // No extra class step is passed here: the one class these tests add is registered inside its
    // own test.
    return kivtest::view_headless_main(argc, argv);
}
