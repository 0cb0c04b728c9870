// Fill attributes of boxes: solid and gradient fills set, inherited, saved
// flattened and read back; fill specifications from dictionaries; refused
// fill entries.
#include "kernel/seams/patcher_services.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{

// Tests fill attributes on a minimal box class with one colour attribute marked as a fill, and a
// patcher class whose style attributes the box can inherit from. The fixture ties one box to one
// patcher and installs drawing services that answer this tie and a switchable document generation.
// Fills go in as attribute values, dictionaries or registered names, and are read back as a
// dictionary or as a fill specification. The closing FillSpec tests use the specification
// functions alone, without a box. The classes are made once and shared, while the objects are new
// for each test.
struct FillBox {
    t_object ob;
    double bgfillcolor[4];
};

// Filled in by the first SetUp and kept, so that the classes are registered only once.
t_kivclass *s_box_class;
t_kivclass *s_patcher_class;
// Read through the services table whenever the kernel asks for the document generation; SetUp puts
// it back to 1.
long s_modernui = 1;

// Only fills the constructor slot: the tests allocate their objects with object_alloc and do not
// come through here.
void *box_new()
{
    return nullptr;
}

t_kivclass *make_box_class()
{
    t_kivclass *c =
        class_new("filltestbox", as_method(box_new), nullptr, (long)sizeof(FillBox), nullptr, 0, 0);
    // The attribute is added first because the calls that follow refer to it by name. Marking it
    // as a fill then brings the companion attributes the tests use, such as
    // "bgfillcolor_dictionary" and "bgfillcolor_color1".
    class_addattr(c, attr_offset_array_new("bgfillcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(FillBox, bgfillcolor)));
    class_attr_addattr_parse(c, "bgfillcolor", "style", gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "bgfillcolor", "save", gensym("long"), 0, "1");
    class_attr_setstyle(c, "bgfillcolor");
    class_attr_setfill(c, "bgfillcolor", FILL_ATTR_SAVE);
    class_register(gensym("box"), c);
    return c;
}

t_kivclass *make_patcher_class()
{
    t_kivclass *c = class_new("jpatcher", as_method(box_new), nullptr, (long)sizeof(t_object), nullptr, 0, 0);
    class_addstyleattr(c);
    class_register(gensym("nobox"), c);
    return c;
}

// Gives null for a box with nothing stored under "#P", which is how a test makes a box with
// nothing to inherit from.
t_object *patcher_of_box(t_object *box)
{
    t_object *p = nullptr;
    object_obex_lookup(box, gensym("#P"), &p);
    return p;
}

// Built once at namespace scope, because the fixture hands out its address. Services other than
// the two set here stay null.
const t_patcher_drawing_services s_seam = [] {
    t_patcher_drawing_services s{};
    s.box_get_patcher = patcher_of_box;
    s.dictionary_modernui = [] { return s_modernui; };
    return s;
}();

// Returns the live dictionary behind the attribute, not a copy, so callers must not free it and
// must clone it to remember an earlier state. The result is null when the read fails or the value
// is anything but a single object.
t_dictionary *fill_of(t_object *x, const char *attr = "bgfillcolor")
{
    long n = 0;
    t_atom *av = nullptr;
    t_dictionary *d = nullptr;
    if (object_attr_getvalueof(x, gensym(attr), &n, &av) == 0 && n == 1 && atom_gettype(av) == A_OBJ)
        d = reinterpret_cast<t_dictionary *>(atom_getobj(av));
    // Frees only the array of atoms; the dictionary that the atom points to stays with its owner.
    if (av)
        sysmem_freeptr(av);
    return d;
}

// A null dictionary or a missing key gives an empty list, which expect_near then reports as a
// wrong size. The atoms are only read here, not freed as in fill_of.
std::vector<double> floats(t_dictionary *d, const char *key)
{
    long n = 0;
    t_atom *av = nullptr;
    std::vector<double> out;
    if (d && dictionary_getatoms(d, gensym(key), &n, &av) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(av + i));
    return out;
}

std::vector<t_atom> numbers(std::vector<double> v)
{
    std::vector<t_atom> av(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&av[i], v[i]);
    return av;
}

// Passes on as many values as it is given, so that tests can also send a wrong number on purpose.
void set_floats(t_object *x, const char *attr, std::vector<double> v)
{
    auto av = numbers(v);
    object_attr_setvalueof(x, gensym(attr), (long)av.size(), av.data());
}

void expect_near(const std::vector<double> &got, const std::vector<double> &want, double tolerance = 1e-6)
{
    // Keeps the loop within both lists. A failure here leaves only this helper, and the calling
    // test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// The two end colours of the default gradient, color1 and color2.
const std::vector<double> k_element = {96 / 255., 98 / 255., 102 / 255., 1};
const std::vector<double> k_bg = {74 / 255., 79 / 255., 77 / 255., 1};

class Fills : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Styles come before the classes, since the patcher class is given style attributes, and
        // the services are in place before any object asks for its patcher.
        style_initclass();
        patcher_drawing_services_set(&s_seam);
        if (!s_box_class) {
            s_box_class = make_box_class();
            s_patcher_class = make_patcher_class();
        }
        s_modernui = 1;
        patcher_ = new_of(s_patcher_class);
        box_ = new_of(s_box_class);
        // This link is what makes the box inherit; without it the box has no patcher and no fill.
        object_obex_store(box_, gensym("#P"), patcher_);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT may leave its document bound to "#D", so the
        // binding is cleared before anything else. The services go only after the objects that may
        // ask for them.
        gensym("#D")->thing = nullptr;
        object_free(box_);
        object_free(patcher_);
        patcher_drawing_services_set(nullptr);
        style_resetdefault();
    }
    static t_object *new_of(t_kivclass *c)
    {
        t_object *x = static_cast<t_object *>(object_alloc(c));
        object_style_init(x);
        return x;
    }
    t_object *patcher_ = nullptr;
    t_object *box_ = nullptr;
};

TEST_F(Fills, ClassGetsTheDictionaryComponentAndCompatibilityAttributes)
{
    for (const char *a : {"bgfillcolor_dictionary", "bgfillcolor_type", "bgfillcolor_color1",
                          "bgfillcolor_pt2", "bgfillcolor_autogradient", "bgcolor"}) {
        EXPECT_NE(class_attr_get(s_box_class, gensym(a)), nullptr) << a;
        EXPECT_EQ(object_attr_attr_getlong(box_, gensym(a), gensym("invisible")), 1) << a;
    }
    EXPECT_EQ(object_attr_getfill(box_, gensym("bgfillcolor")), 1);
    // The class asked for "save" 1, but a fill saves itself in flattened form, so the plain flag
    // reads 0 and "selfsave" 1.
    EXPECT_EQ(object_attr_attr_getlong(box_, gensym("bgfillcolor"), gensym("save")), 0);
    EXPECT_EQ(object_attr_attr_getlong(box_, gensym("bgfillcolor"), gensym("selfsave")), 1);
    EXPECT_EQ(style_filldictionary_colorattrname(gensym("bgfillcolor_dictionary")), gensym("bgfillcolor"));
    // The fill's dictionary is a style attribute, as its colour is.
    for (const char *a : {"bgfillcolor_dictionary", "bgfillcolor"})
        EXPECT_TRUE(object_attr_isstyleattr(box_, gensym(a))) << a;
}

TEST_F(Fills, InheritedFillIsTheGlobalGradientAndIsNotSaved)
{
    t_fillspec spec;
    ASSERT_EQ(object_attr_getfillspec(box_, gensym("bgfillcolor"), &spec), 0);
    EXPECT_EQ(spec.gradient, 1);
    EXPECT_DOUBLE_EQ(spec.angle, 270);
    EXPECT_DOUBLE_EQ(spec.proportion, 0.39);
    EXPECT_NEAR(spec.color1.red, k_element[0], 1e-9);
    t_dictionary *saved = dictionary_new();
    object_method(box_, gensym("jsave"), saved);
    // An inherited fill leaves nothing in the saved dictionary, so the box goes on following its
    // patcher after a reload.
    EXPECT_EQ(dictionary_getentrycount(saved), 0);
    object_free(saved);
}

TEST_F(Fills, BgcolorMakesASolidFillThatSavesWithIt)
{
    // "bgcolor" is the compatibility name: setting it gives the box a fill of its own, of the
    // solid kind, and reading it gives that fill's colour back.
    set_floats(box_, "bgcolor", {1, 0, 0, 1});
    t_dictionary *own = fill_of(box_);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(object_attr_getinherited(box_, gensym("bgfillcolor")), 0);
    expect_near(floats(own, "color"), {1, 0, 0, 1});
    expect_near(floats(own, "color1"), k_element); // the default fill's other keys
    t_fillspec spec;
    ASSERT_EQ(object_attr_getfillspec(box_, gensym("bgfillcolor"), &spec), 0);
    EXPECT_EQ(spec.gradient, 0);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(box_, gensym("bgcolor"), &n, &av), 0);
    std::vector<double> got;
    for (long i = 0; i < n; i++)
        got.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    expect_near(got, {1, 0, 0, 1});

    t_dictionary *saved = dictionary_new();
    object_method(box_, gensym("jsave"), saved);
    t_atom type;
    ASSERT_EQ(dictionary_getatom(saved, gensym("bgfillcolor_type"), &type), 0);
    // In flattened form the type is a number, 0 for solid, and the keys carry the attribute's name
    // in front.
    EXPECT_EQ(atom_gettype(&type), A_LONG);
    EXPECT_EQ(atom_getlong(&type), 0);
    expect_near(floats(saved, "bgfillcolor_color"), {1, 0, 0, 1});

    // Read back into a fresh box: the same solid fill.
    t_object *other = new_of(s_box_class);
    // The new box could inherit from the same patcher, so finding its fill not inherited shows
    // that the saved one was taken.
    object_obex_store(other, gensym("#P"), patcher_);
    fill_fromdictionary(other, gensym("bgfillcolor"), saved, 1);
    EXPECT_EQ(object_attr_getinherited(other, gensym("bgfillcolor")), 0);
    t_fillspec back;
    ASSERT_EQ(object_attr_getfillspec(other, gensym("bgfillcolor"), &back), 0);
    EXPECT_EQ(back.gradient, 0);
    EXPECT_DOUBLE_EQ(back.color.red, 1);
    object_free(other);
    object_free(saved);
}

TEST_F(Fills, ChangingOneKeyCopiesTheInheritedFill)
{
    // Held on to so that the test can see afterwards that the shared fill was not written to.
    t_dictionary *global = fill_of(box_);
    ASSERT_NE(global, nullptr);
    set_floats(box_, "bgfillcolor_color1", {0, 0, 1, 1});
    expect_near(floats(global, "color1"), k_element);
    t_dictionary *own = fill_of(box_);
    // The change gave the box its own copy: color1 is new, while color2 and the proportion 0.39
    // came over from the inherited fill.
    ASSERT_NE(own, global);
    expect_near(floats(own, "color1"), {0, 0, 1, 1});
    expect_near(floats(own, "color2"), k_bg);
    expect_near(floats(own, "proportion"), {0.39});
    // A second change is made to the box's own fill.
    set_floats(box_, "bgfillcolor_angle", {90});
    expect_near(floats(fill_of(box_), "angle"), {90});
    expect_near(floats(fill_of(box_), "color1"), {0, 0, 1, 1});
    expect_near(floats(global, "angle"), {270});
}

TEST_F(Fills, RefusedEntriesChangeNothingAndTheRestIsKept)
{
    set_floats(box_, "bgcolor", {0, 1, 0, 1});
    // Cloned because fill_of gives the live dictionary, which would change along with the box.
    t_dictionary *before = dictionary_clone(fill_of(box_));
    struct Case {
        const char *attr;
        std::vector<double> value;
    };
    // Each value has the wrong length: two numbers for a colour of four, two for a single angle,
    // one for a point of two. Each must be reported and leave the fill as it was.
    for (const Case &c : std::vector<Case>{{"bgfillcolor_color1", {0.5, 0.5}},
                                           {"bgfillcolor_angle", {1, 2}},
                                           {"bgfillcolor_pt1", {0.5}},
                                           {"bgcolor", {1, 1}}}) {
        // Takes the rows already waiting, so that the check below sees only what this change
        // reports.
        console_rows();
        set_floats(box_, c.attr, c.value);
        EXPECT_FALSE(console_rows().empty()) << c.attr;
        expect_near(floats(fill_of(box_), "color"), {0, 1, 0, 1});
        expect_near(floats(fill_of(box_), "color1"), floats(before, "color1"));
        expect_near(floats(fill_of(box_), "angle"), floats(before, "angle"));
        EXPECT_EQ(dictionary_hasentry(fill_of(box_), gensym("pt1")), 0);
    }
    object_free(before);

    // A whole dictionary: the malformed colour is dropped, the out-of-range
    // one kept within 0..1, the rest taken as given.
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("type"), gensym("gradient"));
    auto bad = numbers({1, 0});
    dictionary_appendatoms(d, gensym("color1"), 2, bad.data());
    auto high = numbers({1.5, -0.5, 0.5, 1});
    dictionary_appendatoms(d, gensym("color2"), 4, high.data());
    dictionary_appendfloat(d, gensym("angle"), 45);
    t_atom a;
    atom_setobj(&a, d);
    console_rows();
    object_attr_setvalueof(box_, gensym("bgfillcolor_dictionary"), 1, &a);
    // At least one row for the colour that is dropped and one for the colour that is clipped.
    EXPECT_GE(console_rows().size(), 2u);
    t_dictionary *own = fill_of(box_);
    // The box keeps its own cleaned version, so the caller still owns the dictionary it passed and
    // frees it at the end.
    ASSERT_NE(own, d);
    EXPECT_EQ(dictionary_hasentry(own, gensym("color1")), 0);
    // 1.5 is brought down to 1 and -0.5 up to 0; the two components within range stay.
    expect_near(floats(own, "color2"), {1, 0, 0.5, 1});
    expect_near(floats(own, "angle"), {45});
    object_free(d);
}

TEST_F(Fills, OwnFillsFromNamedDictionariesAndReadingsWithoutOne)
{
    long n = 0;
    t_atom *av = nullptr;
    // The fill is still inherited here, and this call answers only for a fill of the box's own.
    EXPECT_EQ(object_style_fill_getvalueof(box_, gensym("bgfillcolor"), &n, &av), -1);

    t_dictionary *named = dictionary_new();
    dictionary_appendsym(named, gensym("type"), gensym("color"));
    auto c = numbers({0.25, 0.5, 0.75, 1});
    dictionary_appendatoms(named, gensym("color"), 4, c.data());
    t_symbol *name = gensym("fill_test_named");
    // Registering may change both the pointer and the name, so both are taken back from the call
    // and used from here on.
    named = dictobj_register(named, &name);
    t_atom args[2];
    // A fill can also be given as the word "dictionary" followed by a registered name.
    atom_setsym(args, gensym("dictionary"));
    atom_setsym(args + 1, name);
    ASSERT_EQ(object_style_fill_setvalueof(box_, gensym("bgfillcolor"), 2, args), 0);
    t_dictionary *own = fill_of(box_);
    ASSERT_NE(own, nullptr);
    // The contents are copied, so releasing the named dictionary later does not touch the box's
    // fill.
    EXPECT_NE(own, named);
    expect_near(floats(own, "color"), {0.25, 0.5, 0.75, 1});
    // The caller's four atoms get the solid colour.
    t_atom four[4];
    // A pointer and count that are already set make the call write into the caller's array, so
    // there is nothing to free afterwards.
    t_atom *fourp = four;
    n = 4;
    ASSERT_EQ(object_style_fill_getvalueof(box_, gensym("bgfillcolor"), &n, &fourp), 0);
    EXPECT_DOUBLE_EQ(atom_getfloat(four + 2), 0.75);

    // A name no dictionary is registered under changes nothing.
    atom_setsym(args + 1, gensym("fill_test_nothing"));
    console_rows();
    EXPECT_EQ(object_style_fill_setvalueof(box_, gensym("bgfillcolor"), 2, args), -1);
    EXPECT_FALSE(console_rows().empty());
    // The very same dictionary as before, not an equal new one.
    EXPECT_EQ(fill_of(box_), own);
    dictobj_release(named);

    // With nothing to inherit from, neither the fill nor its dictionary
    // attribute yields a value.
    t_object *alone = new_of(s_box_class);
    EXPECT_EQ(fill_of(alone), nullptr);
    EXPECT_EQ(fill_of(alone, "bgfillcolor_dictionary"), nullptr);
    t_fillspec spec;
    EXPECT_EQ(object_attr_getfillspec(alone, gensym("bgfillcolor"), &spec), -1);
    object_free(alone);
}

TEST_F(Fills, DocumentGenerationDecidesBetweenColourAndDictionary)
{
    t_dictionary *doc = dictionary_new();
    t_dictionary *saved = dictionary_new();
    dictionary_appendsym(saved, gensym("type"), gensym("gradient"));
    auto c = numbers({0, 0, 1, 1});
    dictionary_appendatoms(saved, gensym("color1"), 4, c.data());
    // `doc` takes `saved` in as its entry, so only `doc` is freed at the end.
    dictionary_appenddictionary(doc, gensym("bgfillcolor_dictionary"), reinterpret_cast<t_object *>(saved));
    // While "#D" points to a document, setting attributes counts as loading that document.
    gensym("#D")->thing = reinterpret_cast<t_object *>(doc);
    struct Case {
        long modern;
        long want_gradient;
    };
    // In a modern document the dictionary wins and the fill is a gradient; in an older one the
    // plain colour set before it stands and the fill is solid.
    for (const Case &k : {Case{1, 1}, Case{0, 0}}) {
        // Set before the box exists, so the box sees a single generation throughout.
        s_modernui = k.modern;
        t_object *box = new_of(s_box_class);
        object_obex_store(box, gensym("#P"), patcher_);
        // A document sets the plain colour and then the dictionary.
        set_floats(box, "bgfillcolor", {1, 0, 0, 1});
        t_atom a;
        atom_setobj(&a, saved);
        object_attr_setvalueof(box, gensym("bgfillcolor_dictionary"), 1, &a);
        t_fillspec spec;
        ASSERT_EQ(object_attr_getfillspec(box, gensym("bgfillcolor"), &spec), 0);
        EXPECT_EQ(spec.gradient, k.want_gradient) << "modern " << k.modern;
        object_free(box);
    }
    gensym("#D")->thing = nullptr;
    object_free(doc);
}

TEST_F(Fills, TemplateWithTheLegacyBackgroundKeepsInheriting)
{
    t_dictionary *src = dictionary_new();
    dictionary_appendstring(src, gensym("subpatcher_template"), "mine");
    dictionary_appendsym(src, gensym("bgfillcolor_type"), gensym("gradient"));
    // These are k_element and k_bg rounded to six digits, for example 96 / 255 = 0.376471, so the
    // comparison has to allow for rounding. The proportion 0.395 also passes, although the global
    // fill has 0.39.
    auto c1 = numbers({0.376471, 0.384314, 0.4, 1});
    auto c2 = numbers({0.290196, 0.309804, 0.301961, 1});
    dictionary_appendatoms(src, gensym("bgfillcolor_color1"), 4, c1.data());
    dictionary_appendatoms(src, gensym("bgfillcolor_color2"), 4, c2.data());
    dictionary_appendfloat(src, gensym("bgfillcolor_angle"), 270);
    dictionary_appendfloat(src, gensym("bgfillcolor_proportion"), 0.395);
    fill_fromdictionary(box_, gensym("bgfillcolor"), src, 1);
    EXPECT_EQ(object_attr_getinherited(box_, gensym("bgfillcolor")), 1);
    // Another angle is a background of its own.
    dictionary_appendfloat(src, gensym("bgfillcolor_angle"), 180);
    // The same box is read a second time; with 180 instead of 270 the source no longer matches the
    // legacy background, and the box gets its own fill.
    fill_fromdictionary(box_, gensym("bgfillcolor"), src, 1);
    EXPECT_EQ(object_attr_getinherited(box_, gensym("bgfillcolor")), 0);
    expect_near(floats(fill_of(box_), "angle"), {180});
    object_free(src);
}

TEST(FillSpec, FromDictionary)
{
    // `angle` is what goes into the dictionary and `want_angle` what must come out, because two
    // points, when both are given, replace the angle.
    struct Case {
        const char *name;
        std::vector<double> pt1, pt2;
        double angle; // < 0: none given
        int haspoints;
        double want_angle, x1, y1, x2, y2;
    };
    // Without points the line is centred on 0.5 and 0.9 long, with y growing downwards: angle 0
    // runs from x 0.05 to 0.95, angle 90 from y 0.95 to 0.05. From (0, 1) to (1, 0) goes as far up
    // as right, hence 45; straight down is 270. A single point is ignored.
    const Case cases[] = {
        {"angle 0 runs left to right", {}, {}, 0, 0, 0, 0.05, 0.5, 0.95, 0.5},
        {"default angle runs top to bottom", {}, {}, -1, 0, 270, 0.5, 0.05, 0.5, 0.95},
        {"angle 90 runs bottom to top", {}, {}, 90, 0, 90, 0.5, 0.95, 0.5, 0.05},
        {"points give the angle", {0, 1}, {1, 0}, 0, 1, 45, 0, 1, 1, 0},
        {"points straight down", {0.5, 0}, {0.5, 1}, 0, 1, 270, 0.5, 0, 0.5, 1},
        {"a first point alone keeps the angle", {0.2, 0.2}, {}, 0, 0, 0, 0.05, 0.5, 0.95, 0.5},
    };
    for (const Case &c : cases) {
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("type"), gensym("gradient"));
        if (c.angle >= 0)
            dictionary_appendfloat(d, gensym("angle"), c.angle);
        auto p1 = numbers(c.pt1), p2 = numbers(c.pt2);
        if (!p1.empty())
            dictionary_appendatoms(d, gensym("pt1"), 2, p1.data());
        if (!p2.empty())
            dictionary_appendatoms(d, gensym("pt2"), 2, p2.data());
        t_fillspec s;
        fillspec_fromdictionary(d, &s);
        EXPECT_EQ(s.gradient, 1) << c.name;
        EXPECT_EQ(s.haspoints, c.haspoints) << c.name;
        EXPECT_NEAR(s.angle, c.want_angle, 1e-9) << c.name;
        expect_near({s.pt1_x, s.pt1_y, s.pt2_x, s.pt2_y}, {c.x1, c.y1, c.x2, c.y2}, 1e-9);
        // This is the default for a dictionary without the key; the 0.39 seen in the box tests
        // belongs to the global fill.
        EXPECT_DOUBLE_EQ(s.proportion, 0.5) << c.name;
        object_free(d);
    }
}

TEST(FillSpec, DefaultsTypesAndRoundTrip)
{
    t_fillspec s;
    // No dictionary at all is accepted and gives a solid, opaque black.
    fillspec_fromdictionary(nullptr, &s);
    EXPECT_EQ(s.gradient, 0);
    expect_near({s.color.red, s.color.green, s.color.blue, s.color.alpha}, {0, 0, 0, 1});

    // A missing type, or one that is not a symbol, is solid.
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("type"), 0);
    fillspec_fromdictionary(d, &s);
    EXPECT_EQ(s.gradient, 0);
    // Replaces the number stored under the same key. Even an unfamiliar symbol makes a gradient,
    // as the check below shows.
    dictionary_appendsym(d, gensym("type"), gensym("anything"));
    auto p1 = numbers({0.1, 0.2}), p2 = numbers({0.9, 0.8}), c1 = numbers({1, 0.5, 0, 1});
    dictionary_appendatoms(d, gensym("pt1"), 2, p1.data());
    dictionary_appendatoms(d, gensym("pt2"), 2, p2.data());
    dictionary_appendatoms(d, gensym("color1"), 4, c1.data());
    dictionary_appendfloat(d, gensym("autogradient"), 0.5);
    fillspec_fromdictionary(d, &s);
    EXPECT_EQ(s.gradient, 1);
    t_dictionary *out = dictionary_new();
    // Written into an empty dictionary, so that what is read back can only come from the
    // specification.
    fillspec_setdictionary(&s, out);
    t_fillspec back;
    fillspec_fromdictionary(out, &back);
    EXPECT_EQ(back.haspoints, 1);
    EXPECT_DOUBLE_EQ(back.pt2_y, 0.8);
    EXPECT_DOUBLE_EQ(back.autogradient, 0.5);
    EXPECT_DOUBLE_EQ(back.color1.green, 0.5);
    object_free(out);
    object_free(d);
}

TEST(FillSpec, ColourAtPositionIgnoresTheProportion)
{
    for (double proportion : {0.5, 0.1, 0.9}) {
        t_fillspec s;
        // Fills in every field with its default, so that only the ones set below differ.
        fillspec_fromdictionary(nullptr, &s);
        s.gradient = 1;
        s.color1 = {0, 0, 0, 1};
        s.color2 = {1, 1, 1, 1};
        s.proportion = proportion;
        t_jrgba c;
        // Halfway from black to white is 0.5 in each component, and it must stay so for each of
        // the three proportions.
        fillspec_getfillcolor_atposition(&s, 0.5, &c);
        expect_near({c.red, c.green, c.blue, c.alpha}, {0.5, 0.5, 0.5, 1});
    }
}

TEST(FillSpec, WithAlphaNeedsNoDrawingLayer)
{
    t_fillspec s;
    fillspec_fromdictionary(nullptr, &s);
    s.color = {0.2, 0.4, 0.6, 1};
    t_dictionary *t = dictionary_new();
    dictionary_appendfloat(t, gensym("withalpha"), 0.25);
    // Only the alpha changes, from 1 to 0.25; the red stays at 0.2. No services are installed in
    // this test.
    fillspec_transform(&s, t);
    expect_near({s.color.red, s.color.alpha}, {0.2, 0.25});
    object_free(t);
}

} // namespace
