// Style resolution through a box's local value, its named style and that
// style's parents, its patcher and the global style; style attributes of
// classes.
#include "kernel/seams/patcher_services.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A box class with style attributes, and a stand-in patcher class of the
// name the style layer knows patchers by.
struct TestBox {
    // Must be first, because the tests cast between t_object and TestBox pointers.
    t_object ob;
    double bgcolor[4];
    double textcolor[4];
    double accent[4];
    double fontsize;
    // Raised by textcolor_set alone, so a test can tell a value that went through the custom
    // setter from one written straight to the field.
    long textcolor_sets;
};

t_kivclass *s_box_class;
t_kivclass *s_other_class;
t_kivclass *s_patcher_class;

// The tests allocate their objects with object_alloc, so this constructor is there to satisfy
// class_new and makes nothing.
void *box_new()
{
    return nullptr;
}

// Copies at most four components and stops early on a shorter list: with three atoms the fourth
// component keeps its old value. The counter goes up once per call, whatever the length.
long textcolor_set(TestBox *x, t_object *, long argc, t_atom *argv)
{
    x->textcolor_sets++;
    for (long i = 0; i < 4 && i < argc; i++)
        x->textcolor[i] = atom_getfloat(argv + i);
    return 0;
}

// Builds a class with three colours and a font size. Only textcolor has a setter of its own, which
// lets the tests compare custom and default accessors on one class.
t_kivclass *make_class(const char *name, t_symbol *name_space)
{
    t_kivclass *c = class_new(name, as_method(box_new), nullptr, (long)sizeof(TestBox), nullptr, 0, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(TestBox, bgcolor)));
    class_attr_addattr_parse(c, "bgcolor", "style", gensym("symbol"), 0, "rgba");
    class_addattr(c, attr_offset_array_new("textcolor", gensym("float64"), 4, 0, nullptr,
                                           as_method(textcolor_set), 0, offsetof(TestBox, textcolor)));
    class_attr_addattr_parse(c, "textcolor", "style", gensym("symbol"), 0, "rgba");
    class_addattr(c, attr_offset_array_new("accent", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(TestBox, accent)));
    class_attr_addattr_parse(c, "accent", "style", gensym("symbol"), 0, "rgba");
    class_addattr(
        c, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr, offsetof(TestBox, fontsize)));
    class_attr_addattr_parse(c, "fontsize", "style", gensym("symbol"), 0, "font");
    // This loop needs the attributes to exist already, and it is also the step that takes over
    // their accessors, as the first test checks.
    for (const char *a : {"bgcolor", "textcolor", "accent", "fontsize"})
        class_attr_setstyle(c, a);
    // While inherited, "accent" is looked up in styles under the name "accentcolor"; the attribute
    // keeps its own name on the box.
    class_attr_stylemap(c, "accent", "accentcolor");
    class_register(name_space, c);
    return c;
}

// object_style_init is called by hand because object_alloc alone bypasses any constructor that
// would do it.
t_object *new_of(t_kivclass *c)
{
    t_object *x = static_cast<t_object *>(object_alloc(c));
    object_style_init(x);
    return x;
}

// Answers from the "#P" entry the fixture stores in the box. A box without that entry gives
// nullptr, since p starts that way.
t_object *patcher_of_box(t_object *box)
{
    t_object *p = nullptr;
    object_obex_lookup(box, gensym("#P"), &p);
    return p;
}

// Kept at file scope so that the captureless lambda in s_seam can return it. nullptr means the
// patcher has no override.
t_object *s_override = nullptr;
// Value-initialised first, so services not assigned here are null pointers. It is static, so it
// may stay installed for the length of a test.
const t_patcher_drawing_services s_seam = [] {
    t_patcher_drawing_services s{};
    s.box_get_patcher = patcher_of_box;
    s.patcher_style_override = [](t_object *) { return s_override; };
    return s;
}();

// Starting from a null pointer and a zero count makes the getter allocate the atoms, which is why
// they are freed here. A failed read gives {-1}, which matches none of the expected values and so
// shows up as a failure.
std::vector<double> read(t_object *x, const char *attr)
{
    long n = 0;
    t_atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(x, gensym(attr), &n, &av) != 0)
        return {-1};
    for (long i = 0; i < n; i++)
        out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

void set(t_object *x, const char *attr, std::vector<double> v)
{
    std::vector<t_atom> av(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&av[i], v[i]);
    object_attr_setvalueof(x, gensym(attr), (long)av.size(), av.data());
}

// Makes a style with at most one value, filed under a class key. With a null attr the style is
// empty, which suits tests that need just a name or a parent. The caller owns the result until it
// hands it to style_store; styles that are never stored are freed by the test.
t_style *style_with(const char *name, const char *attr, std::vector<double> v,
                    const char *classkey = "default")
{
    t_style *s = style_new(gensym(name));
    std::vector<t_atom> av(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&av[i], v[i]);
    if (attr) {
        style_setvalueof(s, gensym(attr), gensym(classkey), (long)av.size(), av.data());
        // Storing the value is not enough: the lookup passes over an attribute the style does not
        // flag, so the two calls belong together.
        inheritab_setflag(&s->ob, gensym(attr), 1, 1, 0);
    }
    return s;
}

const std::vector<double> k_global_bg = {74 / 255., 79 / 255., 77 / 255., 1};

// The size check is an ASSERT so that the loop cannot read past a shorter result. It leaves just
// this helper, and the calling test carries on. The tolerance absorbs rounding, such as 0.1 * 3
// not being exactly 0.3.
void expect_colour(const std::vector<double> &got, const std::vector<double> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_NEAR(got[i], want[i], 1e-9) << "component " << i;
}

// Gives each test a fresh patcher and a box linked to it, with the drawing services answered by
// s_seam. The classes are registered once and shared; the objects, the override and the global
// style start anew each time.
class Styles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        style_initclass();
        patcher_drawing_services_set(&s_seam);
        if (!s_box_class) {
            s_box_class = make_class("styletestbox", gensym("box"));
            s_other_class = make_class("styleotherbox", gensym("box"));
            s_patcher_class = make_class("jpatcher", gensym("nobox"));
        }
        patcher_ = new_of(s_patcher_class);
        box_ = new_of(s_box_class);
        // This entry is what patcher_of_box finds. Without it the box would resolve its styles
        // with no patcher in the chain.
        object_obex_store(box_, gensym("#P"), patcher_);
        s_override = nullptr;
    }
    void TearDown() override
    {
        // The box goes first because it still holds a pointer to the patcher.
        object_free(box_);
        object_free(patcher_);
        patcher_drawing_services_set(nullptr);
        // Several tests change the global style through style_setdefaultvalue; the others compare
        // against its factory values.
        style_resetdefault();
    }
    t_object *patcher_ = nullptr;
    t_object *box_ = nullptr;
};

TEST_F(Styles, StyleAttributesAreDeclaredOnce)
{
    EXPECT_NE(class_attr_get(s_box_class, gensym("style")), nullptr);
    EXPECT_NE(class_attr_get(s_box_class, gensym("parentstyle")), nullptr);
    long n = 0;
    t_symbol **names = nullptr;
    ASSERT_EQ(object_attr_getstylenames(box_, &n, &names), 0);
    std::vector<std::string> got;
    for (long i = 0; i < n; i++)
        got.push_back(names[i]->name);
    sysmem_freeptr(names);
    // The names come back in alphabetical order, not in the order of declaration, and "style" and
    // "parentstyle" are not among them.
    EXPECT_EQ(got, (std::vector<std::string>{"accent", "bgcolor", "fontsize", "textcolor"}));
    // The custom setter was set aside; the default accessors were not.
    EXPECT_NE(class_attr_attr_get(s_box_class, gensym("textcolor"), gensym("set")), nullptr);
    EXPECT_EQ(class_attr_attr_get(s_box_class, gensym("bgcolor"), gensym("set")), nullptr);
    EXPECT_EQ(class_attr_attr_get(s_box_class, gensym("bgcolor"), gensym("get")), nullptr);
    EXPECT_TRUE(object_attr_isstyleattr(box_, gensym("bgcolor")));
    EXPECT_FALSE(object_attr_isstyleattr(box_, gensym("style")));
    // The map is read backwards here: from the style's name to the attribute that uses it. A name
    // with no mapping comes back unchanged.
    EXPECT_EQ(object_attr_attrname_forstylemap(box_, gensym("accentcolor")), gensym("accent"));
    EXPECT_EQ(object_attr_attrname_forstylemap(box_, gensym("elementcolor")), gensym("elementcolor"));
}

TEST_F(Styles, LegacyAliasesForwardOnlyWhileAnOldDocumentLoads)
{
    // Static so that the captureless lambda below can read it while the loop changes it from case
    // to case.
    static long modern = 1;
    t_kivclass *c =
        class_new("stylealiasbox", as_method(box_new), nullptr, (long)sizeof(TestBox), nullptr, 0, 0);
    class_addattr(
        c, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr, offsetof(TestBox, fontsize)));
    class_attr_style_alias(c, "fontsize", "legacysize", 1);
    class_attr_style_alias(c, "fontsize", "plainsize", 0);
    class_attr_addattr_parse(c, "legacysize", "setlegacyonly", gensym("long"), 0, "1");
    class_register(gensym("nobox"), c);
    t_patcher_drawing_services seam{};
    seam.dictionary_modernui = [] { return modern; };
    patcher_drawing_services_set(&seam);
    // No object_style_init here: this class never marks fontsize as a style attribute, so the
    // object is a plain one.
    auto *x = static_cast<TestBox *>(object_alloc(c));
    struct {
        const char *alias;
        long modernui;
        double sent, reads;
    } cases[] = {{"legacysize", 1, 20, 0}, {"legacysize", 0, 20, 20}, {"plainsize", 1, 30, 30}};
    // The same 20 sent to "legacysize" is dropped while modern is 1 and arrives while it is 0.
    // "plainsize" forwards its 30 even when modern is 1, so the restriction belongs to the one
    // alias and not to aliases in general.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.alias);
        modern = k.modernui;
        // Cleared before each case; otherwise a dropped value would read back as the previous
        // case's number instead of 0.
        x->fontsize = 0;
        object_attr_setfloat(&x->ob, gensym(k.alias), k.sent);
        EXPECT_EQ(x->fontsize, k.reads);
        EXPECT_EQ(object_attr_getfloat(&x->ob, gensym(k.alias)), k.reads);
    }
    // The local seam is about to go out of scope, and object_free and TearDown still run after
    // this line.
    patcher_drawing_services_set(&s_seam);
    object_free(x);
}

TEST_F(Styles, LocalValueKeepsTheCustomSetter)
{
    set(box_, "textcolor", {1, 0, 0, 1});
    auto *b = reinterpret_cast<TestBox *>(box_);
    // Exactly one call for one set: the style layer forwards to the setter that was set aside and
    // does not write the value a second time through it.
    EXPECT_EQ(b->textcolor_sets, 1);
    EXPECT_EQ(object_attr_getinherited(box_, gensym("textcolor")), 0);
    expect_colour(read(box_, "textcolor"), {1, 0, 0, 1});
    set(box_, "textcolor", {0, 1, 0, 1});
    EXPECT_EQ(b->textcolor_sets, 2);
    expect_colour(read(box_, "textcolor"), {0, 1, 0, 1});
}

TEST_F(Styles, ResolutionThroughStylePatcherAndGlobal)
{
    // Nothing set anywhere: the global style's value.
    expect_colour(read(box_, "bgcolor"), k_global_bg);
    // 12 is the global style's font size, the last stop when neither the box, its style nor its
    // patcher has one.
    EXPECT_EQ(read(box_, "fontsize"), std::vector<double>{12});
    // The stylemap reads the global accent colour while inherited.
    expect_colour(read(box_, "accent"), {125 / 255., 127 / 255., 132 / 255., 1});

    // The patcher's own value comes before the global style.
    set(patcher_, "fontsize", {20});
    EXPECT_EQ(read(box_, "fontsize"), std::vector<double>{20});

    // A style of the patcher that the box uses.
    style_store(patcher_, gensym("warm"), style_with("warm", "bgcolor", {1, 0.5, 0, 1}));
    object_attr_setsym(box_, gensym("style"), gensym("warm"));
    expect_colour(read(box_, "bgcolor"), {1, 0.5, 0, 1});
    // "warm" flags only bgcolor, so fontsize passes through the style and still finds the
    // patcher's 20. Each attribute is resolved separately.
    EXPECT_EQ(read(box_, "fontsize"), std::vector<double>{20});

    // A local value wins, until a style is chosen again.
    set(box_, "bgcolor", {0, 0, 1, 1});
    expect_colour(read(box_, "bgcolor"), {0, 0, 1, 1});
    // The name is the one already in use, but setting it again still discards the local blue and
    // returns bgcolor to the inherited state.
    object_attr_setsym(box_, gensym("style"), gensym("warm"));
    EXPECT_EQ(object_attr_getinherited(box_, gensym("bgcolor")), 1);
    expect_colour(read(box_, "bgcolor"), {1, 0.5, 0, 1});
}

TEST_F(Styles, TheInheritedValueSetAgainStaysInherited)
{
    set(box_, "bgcolor", k_global_bg);
    // The box is given exactly the colour it would have inherited, so nothing is recorded as
    // local. Black, set next, differs and is.
    EXPECT_EQ(object_attr_getinherited(box_, gensym("bgcolor")), 1);
    set(box_, "bgcolor", {0, 0, 0, 1});
    EXPECT_EQ(object_attr_getinherited(box_, gensym("bgcolor")), 0);
}

TEST_F(Styles, ParentStylesAndWhereTheyEnd)
{
    // Parents resolve in the library and factory tables, not the patcher's.
    style_store(nullptr, gensym("base"), style_with("base", "bgcolor", {0.2, 0.2, 0.2, 1}));
    // The pointer is kept after storing because the table holds this same object: changing
    // child->parent further down alters what the box resolves.
    t_style *child = style_with("child", "fontsize", {9});
    child->parent = gensym("base");
    style_store(patcher_, gensym("child"), child);
    object_attr_setsym(box_, gensym("style"), gensym("child"));
    EXPECT_EQ(read(box_, "fontsize"), std::vector<double>{9});
    // fontsize stops at "child", which flags it; bgcolor is not flagged there and is taken from
    // "base".
    expect_colour(read(box_, "bgcolor"), {0.2, 0.2, 0.2, 1});
    EXPECT_EQ(object_attr_getsym(box_, gensym("parentstyle")), gensym("base"));

    // A parent found nowhere ("global" included) hands over to the patcher.
    for (const char *parent : {"nosuchstyle", "global"}) {
        SCOPED_TRACE(parent);
        child->parent = gensym(parent);
        set(patcher_, "bgcolor", {0.3, 0.3, 0.3, 1});
        expect_colour(read(box_, "bgcolor"), {0.3, 0.3, 0.3, 1});
        // Returning the patcher's colour to inherited removes it from the chain, so the same
        // lookup now goes one step further, to the global style.
        object_attr_setinherited(patcher_, gensym("bgcolor"), 1, 0);
        expect_colour(read(box_, "bgcolor"), k_global_bg);
    }

    // Styles that name each other end the lookup instead of looping.
    t_style *a = style_with("loopa", nullptr, {});
    t_style *b = style_with("loopb", nullptr, {});
    a->parent = gensym("loopb");
    b->parent = gensym("loopa");
    style_store(nullptr, gensym("loopa"), a);
    style_store(nullptr, gensym("loopb"), b);
    // The chain is now child, loopa, loopb, loopa and so on, with no style that flags bgcolor.
    child->parent = gensym("loopa");
    long n = 0;
    t_atom *av = nullptr;
    // The getter is called directly, because read() would hide the result code and the count.
    // Unlike a missing parent, a loop does not fall back to the patcher or the global style: it
    // yields -1 and no atoms.
    EXPECT_EQ(object_style_getter(box_, object_attr_get(box_, gensym("bgcolor")), &n, &av), -1);
    EXPECT_EQ(n, 0);
}

TEST_F(Styles, PatcherStyleOverrideComesBeforeTheGlobalStyle)
{
    // The seam hands over a t_object, so the address of the style's ob member is used. This style
    // is stored in no table, so the test frees it.
    s_override = &style_with("override", "bgcolor", {0.9, 0.9, 0.9, 1})->ob;
    expect_colour(read(box_, "bgcolor"), {0.9, 0.9, 0.9, 1});
    object_free(s_override);
    s_override = nullptr;
}

TEST_F(Styles, MultiAndSingleClassStyles)
{
    // A second class under the same patcher, so that both boxes see the same styles and differ
    // only in class name.
    t_object *other = new_of(s_other_class);
    object_obex_store(other, gensym("#P"), patcher_);
    t_style *multi = style_with("multi", nullptr, {});
    inheritab_setflag(&multi->ob, gensym("bgcolor"), 1, 1, 0);
    // In a multi style the class key matters. The value is stored for "styletestbox" alone, so the
    // other class finds none and goes on to the global colour, although the attribute is flagged
    // for the whole style.
    multi->multi = 1;
    t_atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, 0.1 * (i + 1));
    style_setvalueof(multi, gensym("bgcolor"), gensym("styletestbox"), 4, av);
    style_store(patcher_, gensym("multi"), multi);
    object_attr_setsym(box_, gensym("style"), gensym("multi"));
    object_attr_setsym(other, gensym("style"), gensym("multi"));
    expect_colour(read(box_, "bgcolor"), {0.1, 0.2, 0.3, 0.4});
    expect_colour(read(other, "bgcolor"), k_global_bg);

    // A single-class style stored under another class key still supplies it.
    style_store(patcher_, gensym("single"), style_with("single", "bgcolor", {0.5, 0.5, 0.5, 1}, "someclass"));
    object_attr_setsym(other, gensym("style"), gensym("single"));
    expect_colour(read(other, "bgcolor"), {0.5, 0.5, 0.5, 1});
    object_free(other);
}

TEST_F(Styles, ValuesNoHolderSupplies)
{
    // bordercolor is a style colour the global style does not flag.
    t_kivclass *c =
        class_new("styleborderbox", as_method(box_new), nullptr, (long)sizeof(TestBox), nullptr, 0, 0);
    // The new attributes borrow the storage of bgcolor and accent. Any four doubles would do, as
    // the test looks at style lookup and not at the fields.
    class_addattr(c, attr_offset_array_new("bordercolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(TestBox, bgcolor)));
    class_addattr(c, attr_offset_array_new("undefinedcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(TestBox, accent)));
    class_attr_setstyle(c, "bordercolor");
    class_attr_setstyle(c, "undefinedcolor");
    class_register(gensym("box"), c);
    t_object *x = new_of(c);
    object_obex_store(x, gensym("#P"), patcher_);
    for (const char *attr : {"bordercolor", "undefinedcolor"}) {
        SCOPED_TRACE(attr);
        long n = 0;
        t_atom *av = nullptr;
        // Here the chain runs to its very end without an answer. The getter then reports -1 and
        // leaves the count at 0 and the pointer null, so there is nothing to free.
        EXPECT_EQ(object_style_getter(x, object_attr_get(x, gensym(attr)), &n, &av), -1);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(av, nullptr);
    }
    // Stored in the global style but not flagged: still no value.
    t_atom red[4];
    // Gives {1, 0, 0, 1}: the first component from i == 0 and the alpha from i == 3.
    for (int i = 0; i < 4; i++)
        atom_setfloat(red + i, i == 3 ? 1 : (i == 0));
    style_setdefaultvalue(gensym("bordercolor"), 4, red);
    long n = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(object_style_getter(x, object_attr_get(x, gensym("bordercolor")), &n, &av), -1);
    object_free(x);
}

TEST_F(Styles, DefaultStyleColours)
{
    t_atom green[4];
    // The comparison yields 1 for indices 1 and 3, so the atoms are {0, 1, 0, 1}.
    for (int i = 0; i < 4; i++)
        atom_setfloat(green + i, i == 1 || i == 3);
    style_setdefaultvalue(gensym("elementcolor"), 4, green);
    t_style *g = style_getglobal();
    t_atom out[4];
    t_atom *op = out;
    // Room for four atoms is offered in out, so the result lands there and nothing is freed. The
    // fill below is asked for with a count of 0 and a null pointer instead, and that array is
    // released after use.
    long n = 4;
    ASSERT_EQ(style_getvalueof(g, gensym("elementcolor"), gensym("elementcolor"), gensym("default"), &n, &op,
                               nullptr),
              0);
    EXPECT_EQ(atom_getfloat(out + 1), 1);

    // "gradient" with two colours and no angle.
    t_atom grad[9];
    // One symbol and eight numbers make the nine atoms: the type, then two colours of four
    // components each.
    atom_setsym(grad, gensym("gradient"));
    for (int i = 0; i < 8; i++)
        atom_setfloat(grad + 1 + i, 0.5);
    ASSERT_EQ(style_setdefaultvalue(gensym("bgfillcolor"), 9, grad), 0);
    long fn = 0;
    t_atom *fv = nullptr;
    ASSERT_EQ(style_getvalueof(g, gensym("bgfillcolor"), gensym("bgfillcolor"), gensym("default"), &fn, &fv,
                               nullptr),
              0);
    // A fill is returned as a single atom that holds a dictionary, not as a list of numbers. Only
    // the atom array is freed; the dictionary belongs to the style and is still read below.
    ASSERT_EQ(fn, 1);
    t_dictionary *fill = reinterpret_cast<t_dictionary *>(atom_getobj(fv));
    sysmem_freeptr(fv);
    double angle = 0, proportion = 0;
    dictionary_getfloat(fill, gensym("angle"), &angle);
    dictionary_getfloat(fill, gensym("proportion"), &proportion);
    // Neither value was in the nine atoms, so both were filled in when the list was turned into a
    // dictionary.
    EXPECT_EQ(angle, 270);
    EXPECT_DOUBLE_EQ(proportion, 0.39);
}

TEST_F(Styles, PlainColourReadingAFillGetsItsColour)
{
    // The box's bgcolor reads the global bgfillcolor through a stylemap.
    t_kivclass *c =
        class_new("stylefillreader", as_method(box_new), nullptr, (long)sizeof(TestBox), nullptr, 0, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(TestBox, bgcolor)));
    class_attr_setstyle(c, "bgcolor");
    // Points a four-component attribute at a style entry that is a dictionary, so the lookup has
    // to reduce the fill to one colour before the box can use it.
    class_attr_stylemap(c, "bgcolor", "bgfillcolor");
    class_register(gensym("box"), c);
    t_object *x = new_of(c);
    object_obex_store(x, gensym("#P"), patcher_);
    // The factory gradient's "color" is the bgcolor default.
    expect_colour(read(x, "bgcolor"), k_global_bg);
    object_free(x);
}

TEST_F(Styles, NamesHashesAndParentStyle)
{
    // Without an object there is no patcher to tie the name to, so the plain name comes back.
    EXPECT_EQ(style_hash(nullptr, gensym("warm")), gensym("warm"));
    t_symbol *key = style_hash(box_, gensym("warm"));
    EXPECT_NE(std::string(key->name).find("|||"), std::string::npos);
    void *context = nullptr;
    EXPECT_EQ(style_unhash(key, &context), gensym("warm"));
    // The box was passed in, but the key carries its patcher: boxes of one patcher share its
    // styles, so they must share the keys.
    EXPECT_EQ(context, patcher_);
    EXPECT_EQ(style_unhash(gensym("plain"), &context), gensym("plain"));
    // context still held the patcher from the call before; a plain name has to reset it, not leave
    // it alone.
    EXPECT_EQ(context, nullptr);

    EXPECT_EQ(object_attr_getsym(box_, gensym("parentstyle")), gensym(""));
    object_attr_setsym(box_, gensym("style"), gensym("nowhere"));
    // For a box whose style does not exist, the attribute reports the style's own name. With the
    // existing "child" style in the earlier test it reported that style's parent.
    EXPECT_EQ(object_attr_getsym(box_, gensym("parentstyle")), gensym("nowhere"));

    style_store(patcher_, gensym("b"), style_with("b", nullptr, {}));
    style_store(patcher_, gensym("a"), style_with("a", nullptr, {}));
    long n = 0;
    t_symbol **names = nullptr;
    ASSERT_EQ(style_getnames(box_, &n, &names), 0);
    ASSERT_EQ(n, 2);
    // Stored as "b" then "a", returned sorted. The array is the caller's to free, while the names
    // are symbols and are not.
    EXPECT_EQ(names[0], gensym("a"));
    EXPECT_EQ(names[1], gensym("b"));
    sysmem_freeptr(names);
}

TEST_F(Styles, EqualAndCopy)
{
    t_style *a = style_with("a", "bgcolor", {0.5, 0.5, 0.5, 1});
    t_style *b = style_with("b", "bgcolor", {0.5001, 0.5, 0.5, 1}); // the same at 8 bits
    EXPECT_TRUE(style_equal(a, b));
    t_style *c = style_with("c", "bgcolor", {0.6, 0.5, 0.5, 1});
    // Times 255, 0.5 gives 127.5 and 0.5001 gives about 127.53, which land on the same step; 0.6
    // gives 153 and counts as a different colour.
    EXPECT_FALSE(style_equal(a, c));
    t_style *d = style_new(gensym("d"));
    style_store(patcher_, gensym("cparent"), style_with("cparent", "fontsize", {30}));
    c->parent = gensym("cparent");
    // The copy is flattened: d receives the bgcolor of c and also the fontsize that c only has
    // through its parent. box_ supplies the patcher in which "cparent" is found.
    style_copy_internal(box_, c, d, 0);
    EXPECT_EQ(object_attr_getinherited(&d->ob, gensym("bgcolor")), 0);
    EXPECT_EQ(object_attr_getinherited(&d->ob, gensym("fontsize")), 0);
    t_atom v;
    t_atom *vp = &v;
    long n = 1;
    ASSERT_EQ(
        style_getvalueof(d, gensym("fontsize"), gensym("fontsize"), gensym("default"), &n, &vp, nullptr), 0);
    EXPECT_EQ(atom_getfloat(&v), 30);
    // None of these four went into a table, so the test still owns them. "cparent" was stored and
    // is left alone.
    for (t_style *s : {a, b, c, d})
        object_free(s);
}

TEST_F(Styles, ASetFromAnotherThreadCompletesOnTheMainThread)
{
    // join() makes sure the call has returned before the next check. The set is only queued, so
    // the box still shows the global colour until sched_dequeue runs it here. The atoms in set()
    // are gone by then, so the queued call must carry its own copy.
    std::thread([this] { set(box_, "bgcolor", {0, 0, 0, 1}); }).join();
    expect_colour(read(box_, "bgcolor"), k_global_bg);
    sched_dequeue();
    expect_colour(read(box_, "bgcolor"), {0, 0, 0, 1});
    EXPECT_EQ(object_attr_getinherited(box_, gensym("bgcolor")), 0);
}

} // namespace
