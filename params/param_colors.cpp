// The host's default colours: the built-in table of 53 named colours, the
// current colours a host hands over (which win over the built-in ones), and
// class attributes registered to follow a colour as a named default or
// through the parameter style. One param_global record holds the tables.

#include "params/param_colors.h"

#include "kiv_objdefaults.h"
#include "kiv_style.h"
#include "params/param_object.h"

#include <cstdio>
#include <cstring>

using namespace params;

namespace
{

// text is empty in the table and is filled when the global instance is made. index must equal the
// row's position, because lookups by index use the position while a lookup by name returns this
// field.
struct t_tarn_color {
    t_atom_long index;
    const char *name;
    double red, green, blue, alpha;
    char text[64];
};

// Not const, because global_new writes the text column. The last row has no name, and loops stop
// at k_count before reaching it, as strcmp and gensym need a real string.
t_tarn_color g_tarn_default_colors[] = {
    {0, "surface_bg", 0.529412, 0.529412, 0.529412, 1.000000, ""},
    {1, "control_bg", 0.647059, 0.647059, 0.647059, 1.000000, ""},
    {2, "control_text_bg", 0.764706, 0.764706, 0.764706, 1.000000, ""},
    {3, "control_fg", 0.000000, 0.000000, 0.000000, 1.000000, ""},
    {4, "control_fg_on", 0.000000, 0.000000, 0.000000, 1.000000, ""},
    {5, "control_fg_off", 0.000000, 0.000000, 0.000000, 1.000000, ""},
    {6, "control_selection", 1.000000, 0.709804, 0.196078, 1.000000, ""},
    {7, "control_zombie", 0.764706, 0.764706, 0.764706, 1.000000, ""},
    {8, "value_arc", 0.427451, 0.843137, 1.000000, 1.000000, ""},
    {9, "value_bar", 0.427451, 0.843137, 1.000000, 1.000000, ""},
    {10, "active_automation", 1.000000, 0.345098, 0.298039, 1.000000, ""},
    {11, "inactive_automation", 0.784314, 0.784314, 0.784314, 1.000000, ""},
    {12, "macro_assigned", 0.000000, 0.854902, 0.282353, 1.000000, ""},
    {13, "contrast_frame", 0.313725, 0.313725, 0.313725, 1.000000, ""},
    {14, "key_assignment", 1.000000, 0.392157, 0.000000, 1.000000, ""},
    {15, "midi_assignment", 0.250980, 0.203922, 0.937255, 1.000000, ""},
    {16, "macro_assignment", 0.000000, 0.854902, 0.282353, 1.000000, ""},
    {17, "assignment_text_bg", 0.647059, 0.647059, 0.647059, 1.000000, ""},
    {18, "control_fg_zombie", 0.411765, 0.411765, 0.411765, 1.000000, ""},
    {19, "value_arc_zombie", 0.764706, 0.764706, 0.764706, 1.000000, ""},
    {20, "numbox_triangle", 0.427451, 0.843137, 1.000000, 1.000000, ""},
    {21, "macro_title", 0.647059, 0.647059, 0.647059, 1.000000, ""},
    {22, "selection", 0.780392, 0.929412, 1.000000, 1.000000, ""},
    {23, "led_bg", 0.352941, 0.352941, 0.352941, 1.000000, ""},
    {24, "meter_bg", 0.156863, 0.156863, 0.156863, 1.000000, ""},
    {25, "surface_frame", 0.352941, 0.352941, 0.352941, 1.000000, ""},
    {26, "control_fg_off_zombie", 0.352941, 0.352941, 0.352941, 1.000000, ""},
    {27, "control_fg_on_zombie", 0.352941, 0.352941, 0.352941, 1.000000, ""},
    {28, "focus_frame", 0.313725, 0.313725, 0.313725, 1.000000, ""},
    {29, "dial_triangle", 0.156863, 0.156863, 0.156863, 1.000000, ""},
    {30, "dial_fg", 0.156863, 0.156863, 0.156863, 1.000000, ""},
    {31, "dial_needle", 0.156863, 0.156863, 0.156863, 1.000000, ""},
    {32, "dial_fg_zombie", 0.411765, 0.411765, 0.411765, 1.000000, ""},
    {33, "dial_needle_zombie", 0.411765, 0.411765, 0.411765, 1.000000, ""},
    {34, "control_text_zombie", 0.352941, 0.352941, 0.352941, 1.000000, ""},
    {35, "control_text_selection", 0.000000, 0.000000, 0.000000, 1.000000, ""},
    {36, "control_fill_handle", 0.647059, 0.647059, 0.647059, 1.000000, ""},
    {37, "lcd_bg", 0.156863, 0.156863, 0.156863, 1.000000, ""},
    {38, "lcd_frame", 0.313725, 0.313725, 0.313725, 1.000000, ""},
    {39, "lcd_control_fg", 1.000000, 0.709804, 0.196078, 1.000000, ""},
    {40, "lcd_control_fg_alt", 0.427451, 0.843137, 1.000000, 1.000000, ""},
    {41, "lcd_control_fg_zombie", 0.549020, 0.549020, 0.549020, 1.000000, ""},
    {42, "freeze_color", 0.309804, 0.639216, 0.988235, 1.000000, ""},
    {43, "threshold_line_color", 0.427451, 0.843137, 1.000000, 1.000000, ""},
    {44, "gain_reduction_line_color", 1.000000, 0.709804, 0.196078, 1.000000, ""},
    {45, "input_curve_color", 1.000000, 1.000000, 1.000000, 0.149020, ""},
    {46, "input_curve_outline_color", 0.000000, 0.000000, 0.000000, 0.000000, ""},
    {47, "output_curve_color", 0.843137, 0.866667, 0.894118, 0.149020, ""},
    {48, "output_curve_outline_color", 0.929412, 0.941176, 0.956863, 1.000000, ""},
    {49, "spectrum_default_color", 0.392157, 0.392157, 0.392157, 1.000000, ""},
    {50, "spectrum_alternative_color", 0.290196, 0.631373, 1.000000, 1.000000, ""},
    {51, "spectrum_grid_lines", 0.623529, 0.623529, 0.623529, 0.333333, ""},
    {52, "display_scale_text", 1.000000, 1.000000, 1.000000, 0.400000, ""},
    {53, nullptr, 0, 0, 0, 0, ""},
};
// Must match the number of named rows: valid indexes run from 0 to 52. A new colour needs its row
// before the nameless one and this count raised.
constexpr long k_count = 53;

// Remembers which attribute of which class follows which colour, so that a later change of colours
// can be applied again. Bit 0 of flags picks the route taken in apply.
struct t_registration {
    t_symbol *classname;
    t_symbol *attrname;
    t_symbol *colorname;
    long flags;
};

// Values in both tables are plain memory blocks rather than objects, stored with
// CONTAINER_FLAG_MEMORY so that the table frees them with their entries.
struct t_param_global {
    t_object ob;
    t_hashtab *current;       // colour name to a t_jrgba block
    t_hashtab *registrations; // defaults key to a t_registration block
    t_object *defaults;
    t_object *style;
};

t_kivclass *s_class = nullptr;

// Makes the instance when there is none; null as long as param_global_init has not registered the
// class.
t_param_global *instance()
{
    return reinterpret_cast<t_param_global *>(param_global_new());
}

// Compares the text of the names, row by row. A null name matches nothing.
const t_tarn_color *builtin(t_symbol *name)
{
    for (long i = 0; i < k_count; ++i)
        if (name && std::strcmp(g_tarn_default_colors[i].name, name->name) == 0)
            return &g_tarn_default_colors[i];
    return nullptr;
}

// Reads the table through the symbol's binding rather than through the instance, so asking for a
// colour never creates one. When it returns false, c is left unwritten.
bool current_color(t_symbol *name, t_jrgba *c)
{
    auto *t = reinterpret_cast<t_hashtab *>(gensym("tarn_current_colors")->thing);
    t_object *v = nullptr;
    if (!t || !name || hashtab_lookup(t, name, &v) || !v)
        return false;
    *c = *reinterpret_cast<t_jrgba *>(v);
    return true;
}

void set_current(t_param_global *g, t_symbol *name, const t_jrgba &c)
{
    if (!g->current)
        return;
    // A name already present has its block overwritten in place, which keeps one block per name
    // and spares an allocation at each change.
    t_object *v = nullptr;
    if (hashtab_lookup(g->current, name, &v) == 0 && v) {
        *reinterpret_cast<t_jrgba *>(v) = c;
        return;
    }
    auto *block = static_cast<t_jrgba *>(sysmem_newptr(sizeof(t_jrgba)));
    if (!block)
        return;
    *block = c;
    // The table takes over the block here. Names outside the built-in table are stored as well, so
    // a host can add colours of its own.
    hashtab_storeflags(g->current, name, reinterpret_cast<t_object *>(block), CONTAINER_FLAG_MEMORY);
}

t_object *parameter_style(t_param_global *g)
{
    // Made on first need, so a session without style registrations never creates a style.
    if (!g->style) {
        g->style = reinterpret_cast<t_object *>(style_new(gensym("param_global_style")));
        if (g->style && object_attr_get(g->style, gensym("parentstyle")))
            object_attr_setsym(g->style, gensym("parentstyle"), gensym("global"));
    }
    return g->style;
}

void apply(t_param_global *g, const t_registration &r, const t_jrgba &c)
{
    // Registrations with bit 0 write the colour into the parameter style and are done; the others
    // go on to the defaults object.
    if (r.flags & 1) {
        t_object *style = parameter_style(g);
        if (!style)
            return;
        t_atom av[4];
        atom_setfloat(av, c.red);
        atom_setfloat(av + 1, c.green);
        atom_setfloat(av + 2, c.blue);
        atom_setfloat(av + 3, c.alpha);
        style_setvalueof(reinterpret_cast<t_style *>(style), r.attrname, gensym("default"), 4, av);
        if (object_attr_get(style, r.attrname))
            object_attr_setinherited(style, r.attrname, 0, 0);
        return;
    }
    if (!g->defaults)
        return;
    // The named default is declared first, because only then is the attribute under its key looked
    // for and given the four values.
    object_method(g->defaults, gensym("initnameddefault"), r.classname, r.attrname);
    const double rgba[4] = {c.red, c.green, c.blue, c.alpha};
    t_symbol *key = defaults_sym(r.classname, r.attrname);
    if (object_attr_get(g->defaults, key))
        object_attr_setdouble_array(g->defaults, key, 4, rgba);
}

void *global_new()
{
    auto *g = static_cast<t_param_global *>(object_alloc(s_class));
    if (!g)
        return nullptr;
    g->current = hashtab_new(0);
    g->registrations = hashtab_new(0);
    hashtab_flags(g->registrations, 4);
    g->defaults = static_cast<t_object *>(object_new(gensym("nobox"), gensym("defaults")));
    // From here on current_color can see the table. It is still empty, so lookups fall through to
    // the built-in colours until a host hands some over.
    gensym("tarn_current_colors")->thing = reinterpret_cast<t_object *>(g->current);
    for (long i = 0; i < k_count; ++i) {
        t_tarn_color &row = g_tarn_default_colors[i];
        // Four numbers of eight characters and three spaces make 35, well within the 64 of text.
        // Row 0 becomes "0.529412 0.529412 0.529412 1.000000".
        std::snprintf(row.text, sizeof row.text, "%0.6f %0.6f %0.6f %0.6f", row.red, row.green, row.blue,
                      row.alpha);
    }
    return g;
}

void global_free(t_param_global *g)
{
    if (g->registrations)
        object_free(g->registrations);
    if (g->current) {
        // The binding is cleared only if it still names this table, and before the table is freed,
        // so current_color never follows a dead pointer.
        if (gensym("tarn_current_colors")->thing == reinterpret_cast<t_object *>(g->current))
            gensym("tarn_current_colors")->thing = nullptr;
        object_free(g->current);
    }
    if (g->defaults)
        object_free(g->defaults);
    if (g->style)
        object_free(g->style);
}

void *global_getdefaults(t_param_global *g)
{
    return g->defaults;
}

// Null until a style registration has been applied: asking does not create the style.
void *global_getstyleoverride(t_param_global *g)
{
    return g->style;
}

void *global_index_to_colorname(t_param_global *g, long index)
{
    return param_global_index_to_colorname(&g->ob, index);
}

// The index travels in the pointer-sized return value, so -1 for an unknown name arrives as a cast
// pointer and the caller must convert it back to an integer.
void *global_colorname_to_index(t_param_global *g, t_symbol *name)
{
    return reinterpret_cast<void *>(intptr_t(param_global_colorname_to_index(&g->ob, name)));
}

} // namespace

void param_global_init(void)
{
    // The class is registered once; later calls do nothing.
    if (s_class)
        return;
    s_class =
        class_new("param_global", fn(global_new), fn(global_free), long(sizeof(t_param_global)), nullptr, 0);
    const params::t_method_entry k[] = {{fn(param_global_colors_changed), "colors_changed"},
                                        {fn(global_index_to_colorname), "index_to_colorname"},
                                        {fn(global_colorname_to_index), "colorname_to_index"},
                                        {fn(global_getdefaults), "getdefaults"},
                                        {fn(global_getstyleoverride), "getstyleoverride"}};
    params::add_cant_methods(s_class, k, sizeof k / sizeof k[0]);
    class_register(gensym("nobox"), s_class);
}

// The symbol's binding holds the single instance. Called before param_global_init, it returns null
// and leaves the binding empty, so a later call can still succeed.
t_object *param_global_new(void)
{
    t_symbol *bound = gensym("param_global_instance");
    if (!bound->thing && s_class)
        bound->thing = static_cast<t_object *>(object_new(gensym("nobox"), gensym("param_global")));
    return bound->thing;
}

void param_global_free(void)
{
    // The tables only: the defaults object and the style belong to layers
    // that may be gone by now.
    auto *g = reinterpret_cast<t_param_global *>(gensym("param_global_instance")->thing);
    // Unbound first: a colour asked for during the rest of shutdown then finds the built-in value
    // instead of a freed table.
    gensym("tarn_current_colors")->thing = nullptr;
    if (!g)
        return;
    if (g->registrations)
        object_free(g->registrations);
    if (g->current)
        object_free(g->current);
    // The object itself stays bound, so its pointers are cleared. A later global_free then does
    // not free the tables twice, and registering or changing colours returns early.
    g->registrations = nullptr;
    g->current = nullptr;
}

long tarn_default_color_count(void)
{
    return k_count;
}

t_symbol *tarn_default_color_symbol(long index)
{
    return index >= 0 && index < k_count ? gensym(g_tarn_default_colors[index].name) : gensym("");
}

const char *tarn_default_color_rgbastring(long index)
{
    if (index < 0 || index >= k_count)
        return "";
    // Making the instance is what fills the text column. The text always shows the built-in
    // colour, even where tarn_default_color_rgba gives a current one.
    param_global_new();
    return g_tarn_default_colors[index].text;
}

void tarn_default_color_rgba(t_jrgba *c, long index)
{
    if (!c)
        return;
    *c = {0, 0, 0, 0};
    if (index < 0 || index >= k_count)
        return;
    param_global_new();
    object_parameter_color_get(nullptr, gensym(g_tarn_default_colors[index].name), c);
}

// c is filled whenever it is not null: even an unknown name gives opaque black with -1, so callers
// that ignore the result still have a usable colour. A null c gives -2.
long object_parameter_color_get(t_object *, t_symbol *name, t_jrgba *c)
{
    if (!c)
        return -2;
    if (current_color(name, c))
        return 0;
    if (const t_tarn_color *row = builtin(name)) {
        *c = {row->red, row->green, row->blue, row->alpha};
        return 0;
    }
    *c = {0, 0, 0, 1.0};
    return -1;
}

// Unlike tarn_default_color_symbol, which gives the empty symbol, an index out of range gives null
// here.
t_symbol *param_global_index_to_colorname(t_object *, long index)
{
    return index >= 0 && index < k_count ? gensym(g_tarn_default_colors[index].name) : nullptr;
}

long param_global_colorname_to_index(t_object *, t_symbol *name)
{
    const t_tarn_color *row = builtin(name);
    return row ? long(row->index) : -1;
}

void class_parameter_register_default_color(t_kivclass *c, t_symbol *attrname, t_symbol *colorname)
{
    class_parameter_register_default_color_flags(c, attrname, colorname, 0);
}

void class_parameter_register_default_color_flags(t_kivclass *c, t_symbol *attrname, t_symbol *colorname,
                                                  long flags)
{
    t_param_global *g = instance();
    if (!g || !g->registrations || !c || !attrname || !colorname)
        return;
    auto *r = static_cast<t_registration *>(sysmem_newptr(sizeof(t_registration)));
    if (!r)
        return;
    *r = {gensym(c->name->name), attrname, colorname, flags};
    t_symbol *key = defaults_sym(r->classname, attrname);
    // Registering the same class and attribute again replaces the former entry. Deleting it first
    // lets the table free the old block, so one registration per key remains.
    hashtab_delete(g->registrations, key);
    hashtab_storeflags(g->registrations, key, reinterpret_cast<t_object *>(r), CONTAINER_FLAG_MEMORY);
    t_jrgba col;
    // The style route applies a colour at once, the built-in one if the host gave none. The named
    // default is only declared, and gets a value here just when a current colour exists.
    if (flags & 1) {
        object_parameter_color_get(nullptr, colorname, &col);
        apply(g, *r, col);
    } else if (g->defaults) {
        object_method(g->defaults, gensym("initnameddefault"), r->classname, attrname);
        if (current_color(colorname, &col))
            apply(g, *r, col);
    }
}

// Works in two steps: the dictionary's colours go into the current table, then every registration
// is applied from that table. Colours from earlier calls stay, so a dictionary holding only
// "led_bg" changes that one and the others are applied again unchanged.
void param_global_colors_changed(t_object *global, t_dictionary *d)
{
    auto *g = reinterpret_cast<t_param_global *>(global ? global : param_global_new());
    if (!g || !g->current || !g->registrations || !d)
        return;
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    for (long i = 0; i < n; ++i) {
        // The default of -1 marks an entry that could not be read as a colour: real components are
        // not negative, so testing red is enough to skip it.
        t_jrgba c{}, def{-1, -1, -1, -1};
        if (dictionary_getdefjrgba(d, keys[i], &c, &def) == 0 && c.red >= 0)
            set_current(g, keys[i], c);
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    // All changes to the defaults are made inside one transaction. The loop below skips entries
    // with continue and must not return, or the matching end would be missed.
    if (g->defaults)
        defaults_update_transaction_begin(g->defaults);
    t_atom_long rn = 0;
    t_symbol **rkeys = nullptr;
    hashtab_getkeys(g->registrations, &rn, &rkeys);
    for (t_atom_long i = 0; i < rn; ++i) {
        t_object *v = nullptr;
        if (hashtab_lookup(g->registrations, rkeys[i], &v) || !v)
            continue;
        const auto &r = *reinterpret_cast<t_registration *>(v);
        // A registration of a name outside the built-in table is passed over here, even when the
        // dictionary holds that name.
        if (!builtin(r.colorname))
            continue;
        t_jrgba c;
        // The built-in value is not used as a substitute: without a current colour the attribute
        // keeps what it had and the name is posted.
        if (!current_color(r.colorname, &c)) {
            cpost("missing colorname in ColorsChanged(): %s\n", r.colorname->name);
            continue;
        }
        apply(g, r, c);
    }
    if (rkeys)
        sysmem_freeptr(rkeys);
    if (g->defaults)
        defaults_update_transaction_end(g->defaults);
}

// Hands the built-in colours over just as a host would, replacing any current colours of those
// names. Afterwards every built-in name has a current colour, so later named-default registrations
// get their value at once.
void param_global_initializecolors(void)
{
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    for (long i = 0; i < k_count; ++i) {
        const t_tarn_color &row = g_tarn_default_colors[i];
        t_atom av[4];
        atom_setfloat(av, row.red);
        atom_setfloat(av + 1, row.green);
        atom_setfloat(av + 2, row.blue);
        atom_setfloat(av + 3, row.alpha);
        dictionary_appendatoms(d, gensym(row.name), 4, av);
    }
    param_global_colors_changed(param_global_new(), d);
    // The colours were copied into the current table, so the dictionary is no longer needed and is
    // freed here.
    object_free(d);
}
