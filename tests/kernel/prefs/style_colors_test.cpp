// A patcher's style colours in its document, what a change of its style
// attributes tells its boxes, and the default colours as a dictionary.
#include "kernel/seams/patcher_services.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{

// A name's index here is also its slot in Holder::values, and the same name serves as attribute
// name and style name. The last entry, "fontsize", is not a colour but gets four doubles like the
// rest, which keeps the offset arithmetic uniform.
const char *const k_colours[] = {"bgcolor",        "color",           "elementcolor",   "selectioncolor",
                                 "accentcolor",    "stripecolor",     "textcolor",      "textcolor_inverse",
                                 "darkcolor",      "lightcolor",      "patchlinecolor", "clearcolor",
                                 "locked_bgcolor", "editing_bgcolor", "fontsize"};
constexpr int k_count = sizeof(k_colours) / sizeof(k_colours[0]);

// ob has to stay the first member: objects are handled as t_object pointers and cast back to
// Holder to read fontchanges.
struct Holder {
    t_object ob;
    double values[k_count][4];
    long fontchanges;
};

t_kivclass *s_patcher_class;
t_kivclass *s_box_class;

void *nothing_new()
{
    return nullptr;
}

void box_fontchanged(Holder *x, t_symbol *)
{
    x->fontchanges++;
}

t_kivclass *make_class(const char *name, t_symbol *name_space, bool fontchanged)
{
    t_kivclass *c = class_new(name, as_method(nothing_new), nullptr, (long)sizeof(Holder), nullptr, 0, 0);
    for (int i = 0; i < k_count; i++) {
        // Each attribute owns 32 bytes of values, so "elementcolor" at index 2 starts 64 bytes
        // past the start of the array. Reordering k_colours moves the slots along with the names.
        class_addattr(c, attr_offset_array_new(k_colours[i], gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               (long)(offsetof(Holder, values) + i * sizeof(double[4]))));
        // Marking comes after class_addattr because it refers to the attribute by name, which must
        // exist on the class by then.
        class_attr_setstyle(c, k_colours[i]);
    }
    // Boxes get a handler and patchers do not, so fontchanges can only rise on an object of the
    // box class.
    if (fontchanged)
        class_addmethod(c, as_method(box_fontchanged), "fontchanged", A_CANT, 0);
    class_register(name_space, c);
    return c;
}

// Allocates directly and does the style set-up by hand, since the class's own constructor returns
// nullptr and would yield no object.
t_object *make(t_kivclass *c)
{
    auto *x = static_cast<t_object *>(object_alloc(c));
    object_style_init(x);
    return x;
}

// Goes through the attribute call rather than writing into Holder, because that call is what turns
// an inherited value into a local one. A direct write would leave the inherited flag as it was.
void set(t_object *x, const char *attr, std::vector<double> v)
{
    std::vector<t_atom> av(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&av[i], v[i]);
    object_attr_setvalueof(x, gensym(attr), (long)av.size(), av.data());
}

// A missing key gives an empty vector, which then fails a comparison with real values. The atoms
// are read in place and not freed here; they remain the dictionary's.
std::vector<double> atoms_of(t_dictionary *d, const char *key)
{
    long n = 0;
    t_atom *av = nullptr;
    std::vector<double> out;
    if (dictionary_getatoms(d, gensym(key), &n, &av) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(av + i));
    return out;
}

class StyleColours : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        style_initclass();
        // The class pointers outlive a single test, so registration happens once per process and
        // later tests reuse the same two classes.
        if (!s_patcher_class) {
            s_patcher_class = make_class("jpatcher", gensym("nobox"), false);
            s_box_class = make_class("stylecolourbox", gensym("box"), true);
        }
    }
    // The default style is shared by the whole process. Without this reset the 0.25 elementcolor
    // set in the dictionary test would leak into whichever test runs next.
    void TearDown() override { style_resetdefault(); }
};

TEST_F(StyleColours, PatcherColoursToAndFromItsDocument)
{
    t_object *p = make(s_patcher_class);
    jpatcher_initstyle(p);
    // With no colour set locally, nothing is written: inherited colours stay out of the document.
    t_dictionary *none = dictionary_new();
    jpatcher_stylecolors_appendtodictionary(p, none);
    EXPECT_EQ(dictionary_getentrycount(none), 0);
    object_free(none);

    set(p, "bgcolor", {0.1, 0.2, 0.3, 1});
    set(p, "locked_bgcolor", {0.4, 0.5, 0.6, 1});
    set(p, "patchlinecolor", {0.7, 0.7, 0.7, 1});
    t_dictionary *doc = dictionary_new();
    jpatcher_stylecolors_appendtodictionary(p, doc);
    // Names shift on the way out: the attribute "bgcolor" is saved as "default_bgcolor", and
    // "locked_bgcolor" as "bgcolor". The order is checked too, and it is not the order of the set
    // calls above, where patchlinecolor came last.
    EXPECT_EQ(dictionary_keys_in_order(doc),
              (std::vector<std::string>{"default_bgcolor", "patchlinecolor", "bgcolor"}));
    EXPECT_EQ(atoms_of(doc, "default_bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(atoms_of(doc, "bgcolor"), (std::vector<double>{0.4, 0.5, 0.6, 1}));

    // The document reader hands "bgcolor" over as "locked_bgcolor".
    t_dictionary *read = dictionary_new();
    long n = 0;
    t_atom *av = nullptr;
    dictionary_getatoms(doc, gensym("default_bgcolor"), &n, &av);
    dictionary_appendatoms(read, gensym("default_bgcolor"), n, av);
    dictionary_getatoms(doc, gensym("bgcolor"), &n, &av);
    dictionary_appendatoms(read, gensym("locked_bgcolor"), n, av);
    t_object *q = make(s_patcher_class);
    jpatcher_initstyle(q);
    jpatcher_stylecolors_fromdictionary(q, read);
    // 0 means the patcher now holds its own value. "color" was not in the dictionary, so it must
    // still report 1; reading a document may not turn absent colours into local ones.
    EXPECT_EQ(object_attr_getinherited(q, gensym("bgcolor")), 0);
    EXPECT_EQ(object_attr_getinherited(q, gensym("locked_bgcolor")), 0);
    EXPECT_EQ(object_attr_getinherited(q, gensym("color")), 1);
    t_dictionary *again = dictionary_new();
    jpatcher_stylecolors_appendtodictionary(q, again);
    // Writing the second patcher gives the same two keys and values it was read from, so a save
    // and load cycle does not swap the two backgrounds.
    EXPECT_EQ(dictionary_keys_in_order(again), (std::vector<std::string>{"default_bgcolor", "bgcolor"}));
    EXPECT_EQ(atoms_of(again, "bgcolor"), (std::vector<double>{0.4, 0.5, 0.6, 1}));
    for (t_dictionary *d : {doc, read, again})
        object_free(d);
    object_free(p);
    object_free(q);
}

TEST_F(StyleColours, FontChangesReachTheBoxesThatHandleThem)
{
    t_object *p = make(s_patcher_class);
    // Static because the seam takes plain function pointers: a lambda converts to one only if it
    // captures nothing, so it can reach static variables but not ordinary locals.
    static std::vector<t_object *> boxes;
    boxes = {make(s_box_class), make(s_box_class)};
    static long redraws = 0;
    // The static initialiser runs once per process; this assignment makes the count right when the
    // test is repeated in the same run.
    redraws = 0;
    t_patcher_drawing_services seam{};
    // The array is allocated with sysmem_newptr and not released in this test, so it passes to the
    // caller together with the count.
    seam.patcher_getboxes = [](t_object *, long *count, t_object ***out) -> long {
        *out = static_cast<t_object **>(sysmem_newptr((long)(boxes.size() * sizeof(t_object *))));
        for (size_t i = 0; i < boxes.size(); i++)
            (*out)[i] = boxes[i];
        *count = (long)boxes.size();
        return 0;
    };
    seam.box_redraw = [](t_object *) { redraws++; };
    patcher_drawing_services_set(&seam);
    jpatcher_style_attrchanged(p, gensym("fontsize"));
    jpatcher_style_attrchanged(p, gensym("bgcolor"));
    // seam lives on this stack frame, so it has to be uninstalled before the test returns.
    patcher_drawing_services_set(nullptr);
    EXPECT_EQ(reinterpret_cast<Holder *>(boxes[0])->fontchanges, 1);
    EXPECT_EQ(reinterpret_cast<Holder *>(boxes[1])->fontchanges, 1);
    // Two boxes redrawn for two attribute changes make 4, while each box saw just one fontchanged
    // message for the same two changes.
    EXPECT_EQ(redraws, 4);
    for (t_object *b : boxes)
        object_free(b);
    object_free(p);
}

TEST_F(StyleColours, DefaultColoursAsADictionary)
{
    t_dictionary *d = dictionary_new();
    style_defaultcolors_appendtodictionary(d);
    std::vector<std::string> keys = dictionary_keys_in_order(d);
    // An ASSERT rather than an EXPECT: the next check builds a range up to begin() + 3, which
    // needs at least three keys to be valid.
    ASSERT_GE(keys.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3),
              (std::vector<std::string>{"bgcolor", "color", "elementcolor"}));
    // The fill is not stored as a nested dictionary here but flattened into keys that start with
    // "bgfillcolor_", one for each part.
    EXPECT_EQ(atoms_of(d, "bgfillcolor_angle"), std::vector<double>{270});
    EXPECT_EQ(atoms_of(d, "bgfillcolor_color").size(), 4u);
    object_free(d);

    // darkcolor is not read; a missing fill still replaces the default fill.
    t_dictionary *theme = dictionary_new();
    t_atom c[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, 0.25);
    dictionary_appendatoms(theme, gensym("darkcolor"), 4, c);
    dictionary_appendatoms(theme, gensym("elementcolor"), 4, c);
    style_defaultcolors_fromdictionary(theme);
    object_free(theme);
    t_dictionary *now = dictionary_new();
    style_defaultcolors_appendtodictionary(now);
    // The theme offered 0.25 for darkcolor as well, yet the value is still opaque black, while
    // elementcolor took all four 0.25 components.
    EXPECT_EQ(atoms_of(now, "darkcolor"), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(atoms_of(now, "elementcolor"), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
    t_symbol *type = nullptr;
    EXPECT_EQ(dictionary_getsym(now, gensym("bgfillcolor_type"), &type), 0);
    // The theme had no fill keys at all. The result is a gradient with proportion 0.39 and no
    // "bgfillcolor_color1" entry, so a theme without a fill still ends with a usable one.
    EXPECT_EQ(type, gensym("gradient"));
    EXPECT_EQ(atoms_of(now, "bgfillcolor_proportion"), std::vector<double>{0.39});
    EXPECT_FALSE(dictionary_hasentry(now, gensym("bgfillcolor_color1")));
    object_free(now);
}

} // namespace
