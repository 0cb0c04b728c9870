// The smallest boxes a patch is played with: a button that flashes and
// sends bang when it gets any message or a click; a number box (whole
// numbers) and a decimal number box that show their value, change it when
// dragged up or down or typed into in a locked patcher, send it on, keep it
// silently after "set" and hold it between their "min" and "max"; and an
// attribute box that shows and sets an attribute of the object it is
// connected to.
#include "kiv.h"
#include "kiv_atomtext.h"
#include "kiv_attrdecl.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jkeyboard.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_registry.h"
#include "kiv_translation.h"

#include "model/boxes/jbox_quickref.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"
#include "ui/windows/jpopupmenu.h"
#include "ui/windows/valueboxes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace
{

// The cast goes by way of a plain function pointer so that handlers with different parameter lists
// fit the one method type. The compiler checks no signature after this, so a handler's parameters
// must match the types it is registered with in valueboxes_initclass.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Set by valueboxes_initclass. box_make gives up on a null class, so no box can be made before
// that.
t_kivclass *s_button = nullptr;
t_kivclass *s_number = nullptr;
t_kivclass *s_flonum = nullptr;
t_kivclass *s_attrui = nullptr;

// Every box here: an inlet that is the box, one outlet, a background.
template <class T> T *box_make(t_kivclass *c, long argc, t_atom *argv, long flags)
{
    // T needs a t_jbox named b as its first member, because the same address serves as the object
    // and as T, and also a member out and an init().
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !c)
        return nullptr;
    auto *x = static_cast<T *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->b, flags, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->out = outlet_new(&x->b.ob, nullptr);
    jbox_iosetup(&x->b.ob, &x->b.ob);
    // The defaults go in before attr_dictionary_process applies the attributes given for this box;
    // the other way round they would overwrite them. The attribute box's own setter also runs in
    // that step and reads the target, which init() must have made null by then.
    x->init();
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

t_rect box_area(t_jbox *b, t_object *view)
{
    // Just the width and height are used. The origin is 0, 0 because painting and the mouse
    // handlers measure from the box's own corner.
    t_rect r{};
    if (!view || jbox_get_rect_for_view(&b->ob, view, &r) != 0)
        r = b->patching_rect;
    return {0, 0, r.width, r.height};
}

void fill_rect(t_jgraphics *g, const t_jrgba &c, double x, double y, double w, double h)
{
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_rectangle(g, x, y, w, h);
    jgraphics_fill(g);
}

// The box's drawing context with its background filled (r: its area), or
// null when there is nothing to draw into.
t_jgraphics *paint_background(t_jbox *b, t_object *view, const t_jrgba &bg, t_rect *r)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return nullptr;
    *r = box_area(b, view);
    fill_rect(g, bg, 0, 0, r->width, r->height);
    return g;
}

// One line of text in the box's font, centred in its height from the left.
void show_line(t_jgraphics *g, t_jbox *b, const t_jrgba &colour, double left, double height, const std::string &text)
{
    t_symbol *font = jbox_get_fontname(&b->ob);
    jgraphics_select_font_face(g, font ? font->name : "", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
    const double size = jbox_get_fontsize(&b->ob);
    jgraphics_set_font_size(g, size > 0 ? size : 12);
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(g, &e);
    jgraphics_set_source_jrgba(g, &colour);
    // The baseline is the top gap plus the ascent: in a box 22 high, a font of height 14 and
    // ascent 11 gives (22 - 14) / 2 + 11 = 15.
    jgraphics_move_to(g, left, (height - e.height) / 2 + e.ascent);
    jgraphics_show_text(g, text.c_str());
}

void add_colour(t_kivclass *c, const char *name, long offset, const char *label, const char *value)
{
    // The field at this offset must be four doubles in a row, as in t_jrgba. The default text
    // passed in repeats the colour that init() sets, so the two have to be changed together.
    class_addattr(c, attr_offset_array_new(name, sym("float64"), 4, 0, nullptr, fm(jgraphics_attr_setrgba), 0,
                                           offset));
    class_attr_addattr_parse(c, name, "style", sym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, name, "save", sym("long"), 0, "1");
    class_attr_addattr_parse(c, name, "paint", sym("long"), 0, "1");
    class_attr_addattr_format(c, name, "label", sym("symbol"), 0, "s", gensym_tr(label));
    class_attr_addattr_format(c, name, "category", sym("symbol"), 0, "s", gensym_tr("Color"));
    class_attr_addattr_parse(c, name, "default", sym("float64"), 0, value);
}

t_kivclass *make(const char *name, method mnew, method mfree, long size, const char *rect)
{
    t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    // The text holds x, y, width and height: "0. 0. 24. 24." makes a new button 24 by 24.
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, rect);
    return c;
}

// Return enters what a box has typed, Escape drops it: whether the key was
// one of them.
template <class T> bool typed_enter_or_drop(T *x, long keycode, void (*enter)(T *))
{
    // Return counts as handled even with nothing typed, since the enter functions then do nothing.
    // Escape is handled only while something is typed; otherwise the caller goes on to look at the
    // key.
    if (keycode == JKEY_RETURN || keycode == JKEY_ENTER) {
        enter(x);
        return true;
    }
    if (keycode == JKEY_ESC && x->typing) {
        x->typing = 0;
        jbox_redraw(&x->b.ob);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- button

struct t_button {
    t_jbox b;
    void *out;
    // Null until button_new has made it, which happens after box_make, so code that may run
    // earlier has to test it.
    t_clock *clock;
    t_atom_long blinktime;
    t_jrgba bgcolor, color, blinkcolor;
    char lit;
    void init()
    {
        clock = nullptr;
        blinktime = 150;
        bgcolor = {0.2, 0.2, 0.2, 1};
        color = {0.55, 0.55, 0.55, 1};
        blinkcolor = {0.95, 0.75, 0.2, 1};
        lit = 0;
    }
};

// The clock's callback: it ends the flash that button_bang began.
void button_unlight(t_button *x)
{
    x->lit = 0;
    jbox_redraw(&x->b.ob);
}

void *button_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = box_make<t_button>(s_button, argc, argv, JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH);
    if (x)
        x->clock = clock_new(x, fm(button_unlight));
    return x;
}

void button_free(t_button *x)
{
    if (x->clock) {
        // The clock holds a pointer to this box, so it is stopped and freed before jbox_free; a
        // flash still running would otherwise call button_unlight on a box that is gone.
        clock_unset(x->clock);
        object_free(x->clock);
    }
    jbox_free(&x->b);
}

void button_bang(t_button *x)
{
    x->lit = 1;
    jbox_redraw(&x->b.ob);
    // A blink time of 0 or less is raised to 1 ms, so the light still goes out by way of the
    // clock.
    if (x->clock)
        clock_fdelay(x->clock, double(std::max<t_atom_long>(x->blinktime, 1)));
    outlet_bang(x->out);
}

// The message's name and arguments are ignored: an int 0 flashes the button just as an int 1 does.
void button_anything(t_button *x, t_symbol *, long, t_atom *)
{
    button_bang(x);
}

void button_mousedown(t_button *x, t_object *, t_pt, long)
{
    button_bang(x);
}

void button_paint(t_button *x, t_object *view)
{
    t_rect r{};
    t_jgraphics *g = paint_background(&x->b, view, x->bgcolor, &r);
    if (!g)
        return;
    const double d = std::max(2.0, std::min(r.width, r.height) * 0.75);
    const double cx = r.width / 2, cy = r.height / 2;
    if (x->lit) {
        jgraphics_set_source_jrgba(g, &x->blinkcolor);
        jgraphics_ellipse(g, cx - d / 2, cy - d / 2, d, d);
        jgraphics_fill(g);
    }
    // Drawn after the flash, so the outline stays on top of the filled circle.
    jgraphics_set_source_jrgba(g, &x->color);
    jgraphics_set_line_width(g, std::max(1.0, d / 12));
    jgraphics_ellipse(g, cx - d / 2, cy - d / 2, d, d);
    jgraphics_stroke(g);
}

void button_assist(t_button *, void *, long m, long, char *s)
{
    std::snprintf(s, 512, "%s", str_tr(m == 1 ? "Any Message Flashes the Button" : "bang When Clicked or Flashed"));
}

// ---------------------------------------------------------------- number boxes

struct t_number {
    t_jbox b;
    void *out;
    // A double in both kinds of box; number_clip is what keeps it whole in a number box.
    double value;
    // Each limit is an array of at most one element with its own count, so "no limit" (count 0)
    // differs from a limit of 0 (count 1).
    double min[1], max[1];
    t_atom_long mincount, maxcount;
    t_jrgba bgcolor, textcolor, tricolor;
    char isfloat;
    char typing;        // digits typed and not yet entered
    // Room for 63 characters and the terminator. The text is not wiped after it is entered, so it
    // means something only while typing is set.
    char typed[64];
    double dragfrom;    // the value when the press began
    double dragy;       // and the height of the press
    double dragstep;    // 1, or 0.01 on a decimal box's fraction
    void init()
    {
        value = 0;
        min[0] = max[0] = 0;
        mincount = maxcount = 0;
        bgcolor = {0.2, 0.2, 0.2, 1};
        textcolor = {0.92, 0.92, 0.92, 1};
        tricolor = {0.6, 0.6, 0.6, 1};
        // Both kinds share this struct, and the object's class tells them apart. That is why
        // s_flonum has to be set before the first decimal box is made.
        isfloat = object_class(&b.ob) == s_flonum ? 1 : 0;
        typing = 0;
        typed[0] = 0;
        dragfrom = dragy = 0;
        dragstep = 1;
    }
};

double number_clip(const t_number *x, double v)
{
    // Truncation is towards zero: 2.7 becomes 2 and -2.7 becomes -2.
    if (!x->isfloat)
        v = std::trunc(v);
    // In a number box the limits are rounded inwards so that the result stays whole and within
    // them: a minimum of 1.5 acts as 2, a maximum of 3.7 as 3.
    if (x->mincount > 0)
        v = std::max(v, x->isfloat ? x->min[0] : std::ceil(x->min[0]));
    // Applied last, so the maximum wins when the two cross: with a minimum of 10 and a maximum of
    // 5, every value becomes 5.
    if (x->maxcount > 0)
        v = std::min(v, x->isfloat ? x->max[0] : std::floor(x->max[0]));
    return v;
}

std::string number_text(const t_number *x)
{
    char buf[64];
    if (x->isfloat) {
        std::snprintf(buf, sizeof buf, "%.3f", x->value);
        // Trailing zeros say nothing; one digit after the point stays.
        std::string s(buf);
        // 3.140 becomes 3.14 and 2.000 becomes 2.0. This shortens the display only: 0.0004 reads
        // 0.0, but number_output sends it unrounded.
        while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.')
            s.pop_back();
        return s;
    }
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(x->value));
    return buf;
}

void number_output(t_number *x)
{
    if (x->isfloat)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, static_cast<t_atom_long>(x->value));
}

void number_setvalue(t_number *x, double v, bool output)
{
    // NaN and infinity become 0 before the limits apply, so with a minimum of 5 the box then holds
    // 5. The redraw and the notification follow even if the value is the same as before.
    x->value = number_clip(x, std::isfinite(v) ? v : 0);
    jbox_redraw(&x->b.ob);
    // Whoever watches the box's value (a player's position, a parameter)
    // hears of each change, sent on or not.
    object_notify(&x->b.ob, gensym("modified"), nullptr);
    // Sent last, when the new value is stored and announced, so a patch that loops back into this
    // box finds it already in place.
    if (output)
        number_output(x);
}

t_kiv_err number_getvalueof(t_number *x, long *ac, t_atom **av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    if (x->isfloat)
        atom_setfloat(*av, x->value);
    else
        atom_setlong(*av, static_cast<t_atom_long>(x->value));
    *ac = 1;
    return KIV_ERR_NONE;
}

t_kiv_err number_setvalueof(t_number *x, long ac, t_atom *av)
{
    // Anything but a number is ignored, and the call still reports success. A number is sent on as
    // if it had come in at the inlet.
    if (ac > 0 && av && (atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT))
        number_setvalue(x, atom_getfloat(av), true);
    return KIV_ERR_NONE;
}

void *number_new(t_symbol *, long argc, t_atom *argv)
{
    return box_make<t_number>(s_number, argc, argv, JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_CANHILITE);
}

void *flonum_new(t_symbol *, long argc, t_atom *argv)
{
    return box_make<t_number>(s_flonum, argc, argv, JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_CANHILITE);
}

void number_free(t_number *x)
{
    jbox_free(&x->b);
}

void number_int(t_number *x, t_atom_long n)
{
    number_setvalue(x, double(n), true);
}

void number_float(t_number *x, double f)
{
    number_setvalue(x, f, true);
}

void number_bang(t_number *x)
{
    number_output(x);
}

void number_list(t_number *x, t_symbol *, long argc, t_atom *argv)
{
    // Only the first item counts. A list that starts with a symbol neither changes the value nor
    // sends anything.
    if (argc > 0 && argv && (atom_gettype(argv) == A_LONG || atom_gettype(argv) == A_FLOAT))
        number_setvalue(x, atom_getfloat(argv), true);
}

void number_set(t_number *x, double f)
{
    number_setvalue(x, f, false);
}

// Limits that change keep the value inside them, silently.
t_kiv_err number_setlimit(t_number *x, t_object *attr, long argc, t_atom *argv)
{
    // One setter serves both attributes and goes by the attribute's name; a name other than "min"
    // is taken as "max".
    auto *name = static_cast<t_symbol *>(object_method(attr, sym("getname")));
    // Without a number the limit is taken away: its count goes to 0 and number_clip skips it.
    const bool isnumber = argc > 0 && argv && (atom_gettype(argv) == A_LONG || atom_gettype(argv) == A_FLOAT);
    double *slot = name == sym("min") ? x->min : x->max;
    t_atom_long *count = name == sym("min") ? &x->mincount : &x->maxcount;
    *count = isnumber ? 1 : 0;
    *slot = isnumber ? atom_getfloat(argv) : 0;
    x->value = number_clip(x, x->value);
    jbox_redraw(&x->b.ob);
    return 0;
}

void number_paint(t_number *x, t_object *view)
{
    t_rect r{};
    t_jgraphics *g = paint_background(&x->b, view, x->bgcolor, &r);
    if (!g)
        return;
    // The triangle that marks a number box.
    const double t = std::min(r.height * 0.5, 8.0);
    // In a box 22 high t is 8 (half of 22, capped), so the corners lie at y 7 and 15, the tip at x
    // 8.4, and the text starts at 12. number_mousedown works out the same text start, so the two
    // have to be changed together.
    jgraphics_set_source_jrgba(g, &x->tricolor);
    jgraphics_move_to(g, 2, r.height / 2 - t / 2);
    jgraphics_line_to(g, 2 + t * 0.8, r.height / 2);
    jgraphics_line_to(g, 2, r.height / 2 + t / 2);
    jgraphics_close_path(g);
    jgraphics_fill(g);
    show_line(g, &x->b, x->textcolor, 4 + t, r.height, x->typing ? std::string(x->typed) + "_" : number_text(x));
}

// A press on a decimal box right of its point drags hundredths.
void number_mousedown(t_number *x, t_object *view, t_pt pt, long)
{
    // The drag is always counted from this value and height, so number_mousedrag gives the same
    // result for the same pointer position, however many moves came before.
    x->dragfrom = x->value;
    x->dragy = pt.y;
    x->dragstep = 1;
    // A press drops typed text without entering it, unlike losing the focus.
    if (x->typing) {
        x->typing = 0;
        jbox_redraw(&x->b.ob);
    }
    if (!x->isfloat)
        return;
    t_jgraphics *g = view ? patcherseam_view_get_jgraphics(view) : nullptr;
    const std::string text = number_text(x);
    // The point is included: "3.14" gives "3.".
    const std::string whole = text.substr(0, text.find('.') + 1);
    // Without a drawing context the width is estimated at 7 per character, so "12." counts as 21.
    double w = 7.0 * double(whole.size()), h = 0;
    if (g) {
        const double size = jbox_get_fontsize(&x->b.ob);
        jgraphics_set_font_size(g, size > 0 ? size : 12);
        jgraphics_text_measure(g, whole.c_str(), &w, &h);
    }
    const t_rect r = box_area(&x->b, view);
    const double left = 4 + std::min(r.height * 0.5, 8.0);
    // With a height of 22 the text starts at 12; if "12." is 21 wide, a press beyond x 33 drags
    // hundredths and one before it drags whole steps.
    if (pt.x > left + w)
        x->dragstep = 0.01;
}

void number_mousedrag(t_number *x, t_object *, t_pt pt, long)
{
    // y grows downwards, so moving up raises the value: from a press at y 100 to y 96 is 4 steps.
    const double v = x->dragfrom + std::round(x->dragy - pt.y) * x->dragstep;
    const double was = x->value;
    // Rounding to a multiple of the step keeps binary fractions from creeping into the value: 3.27
    // dragged up 4 steps of 0.01 gives 3.31.
    x->value = number_clip(x, x->isfloat ? std::round(v / x->dragstep) * x->dragstep : v);
    // Only a real change is sent, so moves within one step or against a limit stay quiet.
    if (x->value != was) {
        jbox_redraw(&x->b.ob);
        number_output(x);
    }
}

void number_enter(t_number *x)
{
    // Return and the loss of focus both lead here; once the first has entered the text, the second
    // finds nothing to do.
    if (!x->typing)
        return;
    // Cleared before the value is set, because number_paint shows the typed text as long as this
    // is on.
    x->typing = 0;
    char *end = nullptr;
    const double v = std::strtod(x->typed, &end);
    // strtod leaves end at the start when it finds no number, as with an empty text or a lone "-".
    // The old value then stays and is shown again.
    if (end != x->typed)
        number_setvalue(x, v, true);
    else
        jbox_redraw(&x->b.ob);
}

// Digits, a sign and (in a decimal box) a point are gathered and shown;
// Return enters them, Escape drops them, the arrows step the value.
long number_key(t_number *x, t_object *, long keycode, long, long textcharacter)
{
    const size_t n = std::strlen(x->typed);
    if (typed_enter_or_drop(x, keycode, number_enter))
        return 1;
    if (keycode == JKEY_UPARROW || keycode == JKEY_DOWNARROW) {
        // The step is 1 in a decimal box too. At a limit the value stays put but is still sent.
        number_setvalue(x, x->value + (keycode == JKEY_UPARROW ? 1 : -1), true);
        return 1;
    }
    if (keycode == JKEY_BACKSPACE || keycode == JKEY_DELETE) {
        if (!x->typing)
            return 0;
        // Deleting the last character leaves typing on with an empty text, so a sign may be typed
        // again.
        if (n > 0)
            x->typed[n - 1] = 0;
        jbox_redraw(&x->b.ob);
        return 1;
    }
    const char c = char(textcharacter);
    const bool digit = c >= '0' && c <= '9';
    // A sign is taken only as the first character. The typing flag is tested before the text
    // because the buffer may still hold the previous entry.
    const bool sign = c == '-' && (!x->typing || n == 0);
    const bool point = c == '.' && x->isfloat && (!x->typing || !std::strchr(x->typed, '.'));
    if (!digit && !sign && !point)
        return 0;
    if (!x->typing) {
        x->typing = 1;
        x->typed[0] = 0;
    }
    const size_t m = std::strlen(x->typed);
    // Once 63 characters are in, further ones are dropped, though the key still counts as handled.
    if (m + 1 < sizeof x->typed) {
        x->typed[m] = c;
        x->typed[m + 1] = 0;
    }
    jbox_redraw(&x->b.ob);
    return 1;
}

// Leaving the box enters what was typed, as Return would.
void number_focuslost(t_number *x, t_object *)
{
    number_enter(x);
}

void number_assist(t_number *x, void *, long m, long, char *s)
{
    std::snprintf(s, 512, "%s",
                  str_tr(m == 1 ? "Number In, set Without Output" : x->isfloat ? "Decimal Number Out" : "Number Out"));
}

// ---------------------------------------------------------------- attribute box

// The attribute box shows the attribute of the object its outlet is
// connected to, follows that attribute's changes and sets it; its name part
// offers the object's attributes.
struct t_attrui {
    t_jbox b;
    void *out;
    t_symbol *attr;
    // Not owned. attrui_notify sets it to null when the object reports that it is being freed, so
    // it must be tested before use.
    t_object *target; // the connected object, attached to while it lasts
    // How many of the values are in use, 0 to 16; longer attributes are cut to what the array
    // holds.
    long count;
    t_atom values[16];
    t_jrgba bgcolor, textcolor;
    char typing; // text typed and not yet entered
    std::string typed;
    double dragfrom, dragy;
    char dragging;
    void init()
    {
        attr = sym("");
        target = nullptr;
        count = 0;
        bgcolor = {0.25, 0.25, 0.25, 1};
        textcolor = {0.92, 0.92, 0.92, 1};
        typing = 0;
        dragfrom = dragy = 0;
        dragging = 0;
    }
};

// The boxes alive: a menu answers after its box may have gone.
std::set<t_attrui *> &attrui_alive()
{
    // attrui_new adds a box and attrui_free removes it. The menu callbacks look a pointer up here
    // before they use it.
    static std::set<t_attrui *> alive;
    return alive;
}

// The name part's width: the rest shows the values.
double attrui_split(const t_rect &r)
{
    // A box 150 wide gives floor(67.5) = 67 to the name; one 60 wide would give 27 and gets 40.
    // Painting and the press both use this, so what is seen and what is hit agree.
    return std::max(40.0, std::floor(r.width * 0.45));
}

// The attribute's values as they are in the object now.
void attrui_read(t_attrui *x)
{
    // Without a target or an attribute name, the values last shown stay.
    if (!x->target || !x->attr || !*x->attr->name)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x->target, x->attr, &ac, &av) == 0 && av) {
        x->count = std::min<long>(ac, long(std::size(x->values)));
        std::copy(av, av + x->count, x->values);
    }
    // The array belongs to this call once it is returned; the box keeps its own copy of the atoms.
    if (av)
        sysmem_freeptr(av);
    jbox_redraw(&x->b.ob);
}

void attrui_settarget(t_attrui *x, t_object *target)
{
    // Returning early for the same object avoids attaching to it a second time.
    if (target == x->target)
        return;
    if (x->target)
        object_detach_byptr(&x->b.ob, x->target);
    x->target = target;
    if (target)
        object_attach_byptr_register(&x->b.ob, target, gensym("box"));
    // Does nothing when the target is now null, so the last values stay in view; the redraw below
    // covers that case.
    attrui_read(x);
    jbox_redraw(&x->b.ob);
}

// The object at the end of the first cord from the outlet, leaving out
// one that is going.
t_object *attrui_connected(t_attrui *x, t_object *going)
{
    t_object *patcher = jbox_get_patcher(&x->b.ob);
    // Goes through the patcher's cords in order and takes the first from outlet 0 that has a box
    // at its end. The cord being removed has to be passed over because it may still be in the
    // list. The result is the object that the box holds, or the box itself when it holds none.
    for (t_object *l = patcher ? jpatcher_get_firstline(patcher) : nullptr; l; l = jpatchline_get_nextline(l))
        if (l != going && jpatchline_get_box1(l) == &x->b.ob && jpatchline_get_outletnum(l) == 0)
            if (t_object *box = jpatchline_get_box2(l))
                return jbox_get_object(box) ? jbox_get_object(box) : box;
    return nullptr;
}

void attrui_patchlineupdate(t_attrui *x, t_object *line, long kind, t_object *src, long outlet, t_object *dst,
                            long)
{
    if (src != &x->b.ob || outlet != 0)
        return;
    // A new cord counts only while there is no target, so a second connection does not take over.
    // When a cord goes, the remaining ones are searched; if the same object is still found,
    // attrui_settarget changes nothing.
    if (kind == 1 && !x->target)
        attrui_settarget(x, dst);
    else if (kind == 0)
        attrui_settarget(x, attrui_connected(x, line));
}

void *attrui_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = box_make<t_attrui>(s_attrui, argc, argv, JBOX_FLAG_NODRAWBORDER);
    if (x) {
        // object_alloc runs no C++ constructor, so the string is built in place here and destroyed
        // by hand in attrui_free. It does not exist yet while box_make runs, so init() and the
        // attribute setter must not touch it.
        new (&x->typed) std::string();
        attrui_alive().insert(x);
    }
    return x;
}

void attrui_free(t_attrui *x)
{
    // Taken out first, so a menu that answers from now on finds no box.
    attrui_alive().erase(x);
    if (x->target)
        object_detach_byptr(&x->b.ob, x->target);
    x->typed.~basic_string();
    jbox_free(&x->b);
}

t_kiv_err attrui_notify(t_attrui *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // Messages from other senders, the box's own included, are passed over.
    if (!x->target || sender != x->target)
        return 0;
    // The target is going away by itself, so the pointer is just dropped. Attribute changes are
    // matched by symbol, which works by pointer because gensym gives one symbol per name.
    if (msg == sym("free"))
        x->target = nullptr;
    else if (msg == sym("attr_modified") && data &&
             object_method(data, sym("getname")) == static_cast<void *>(x->attr))
        attrui_read(x);
    return 0;
}

void attrui_send(t_attrui *x)
{
    // The attribute's name is the message and the values are its arguments, such as "blinktime
    // 200". With no attribute chosen nothing is sent.
    if (x->attr && *x->attr->name)
        outlet_anything(x->out, x->attr, short(x->count), x->values);
}

// Whatever arrives are the attribute's new values.
void attrui_anything(t_attrui *x, t_symbol *s, long argc, t_atom *argv)
{
    long n = 0;
    // A message that is not one of these type names is itself the first value: "red 3" stores red
    // and 3, while "list 1 2" stores 1 and 2. Items beyond 16 are dropped.
    if (s && s != sym("list") && s != sym("int") && s != sym("float") && s != sym("bang"))
        atom_setsym(x->values + n++, s);
    for (long i = 0; i < argc && n < long(std::size(x->values)); i++)
        x->values[n++] = argv[i];
    // A bang brings no values, so the count stays and the present values are sent again.
    if (s != sym("bang"))
        x->count = n;
    jbox_redraw(&x->b.ob);
    attrui_send(x);
}

void attrui_int(t_attrui *x, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    attrui_anything(x, sym("int"), 1, &a);
}

void attrui_float(t_attrui *x, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    attrui_anything(x, sym("float"), 1, &a);
}

void attrui_bang(t_attrui *x)
{
    attrui_anything(x, sym("bang"), 0, nullptr);
}

// The attribute's attribute of that name as atoms (none when it has none).
std::vector<t_atom> attrui_attrattr(t_attrui *x, const char *name)
{
    std::vector<t_atom> out;
    long ac = 0;
    t_atom *av = nullptr;
    // Without a target the result is empty, so the style reads as none and the attribute is not
    // treated as enumerated.
    if (x->target && object_attr_attr_getvalueof(x->target, x->attr, sym(name), &ac, &av) == 0 && av)
        out.assign(av, av + ac);
    if (av)
        sysmem_freeptr(av);
    return out;
}

t_symbol *attrui_style(t_attrui *x)
{
    const std::vector<t_atom> style = attrui_attrattr(x, "style");
    return !style.empty() && atom_gettype(style.data()) == A_SYM ? atom_getsym(style.data()) : sym("");
}

// The values an enumerated attribute takes ("enumindex": their place is
// the value; "enum": the value itself), or none.
std::vector<t_atom> attrui_enumvals(t_attrui *x)
{
    t_symbol *style = attrui_style(x);
    // The empty result is how attrui_mousedown learns that the attribute is not an enumeration.
    if (style != sym("enumindex") && style != sym("enum"))
        return {};
    return attrui_attrattr(x, "enumvals");
}

std::string atom_text(const t_atom *a)
{
    long size = 0;
    char *text = nullptr;
    std::string out;
    if (atom_gettext(1, const_cast<t_atom *>(a), &size, &text, 0) == 0 && text)
        out = text;
    if (text)
        sysmem_freeptr(text);
    return out;
}

void attrui_paint(t_attrui *x, t_object *view)
{
    t_rect r{};
    t_jgraphics *g = paint_background(&x->b, view, x->bgcolor, &r);
    if (!g)
        return;
    const double split = attrui_split(r);
    // The name part is the background at 70 percent brightness with the same alpha.
    const t_jrgba name_bg{x->bgcolor.red * 0.7, x->bgcolor.green * 0.7, x->bgcolor.blue * 0.7,
                          x->bgcolor.alpha};
    fill_rect(g, name_bg, 0, 0, split, r.height);
    show_line(g, &x->b, x->textcolor, 4, r.height,
              x->attr && *x->attr->name ? x->attr->name : str_tr("(no attribute)"));
    std::string text;
    // Text being typed goes before the stored values, with "_" standing as its cursor.
    if (x->typing) {
        text = x->typed + "_";
    } else if (x->count > 0) {
        long size = 0;
        char *values = nullptr;
        if (atom_gettext(x->count, x->values, &size, &values, 0) == 0 && values)
            text = values;
        if (values)
            sysmem_freeptr(values);
        // An enumerated attribute's value by its place shows its name.
        const std::vector<t_atom> vals =
            attrui_style(x) == sym("enumindex") ? attrui_enumvals(x) : std::vector<t_atom>{};
        // Only a whole number can be a place in the list; -1 stands for anything else. With the
        // names off, low and high, a value of 2 shows "high", while 5 lies outside and stays "5".
        const t_atom_long at = atom_gettype(x->values) == A_LONG ? atom_getlong(x->values) : -1;
        if (at >= 0 && size_t(at) < vals.size())
            text = atom_text(&vals[size_t(at)]);
    }
    show_line(g, &x->b, x->textcolor, split + 4, r.height, text);
}

t_kiv_err attrui_setattr(t_attrui *x, t_object *, long argc, t_atom *argv)
{
    // Anything but a symbol clears the choice of attribute.
    x->attr = argc > 0 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : sym("");
    // The values and the typed text belonged to the attribute shown before. If there is a target,
    // attrui_read fills in the new ones; otherwise the value part stays empty.
    x->count = 0;
    x->typing = 0;
    attrui_read(x);
    jbox_redraw(&x->b.ob);
    return 0;
}

// New values from the user: shown, and sent on to set the attribute.
void attrui_enter(t_attrui *x, long argc, t_atom *argv)
{
    // Copies into the box's own array, so the caller hands in atoms from elsewhere and never
    // x->values itself; attrui_mousedrag makes a copy for that reason.
    x->count = std::min<long>(argc, long(std::size(x->values)));
    std::copy(argv, argv + x->count, x->values);
    jbox_redraw(&x->b.ob);
    // The box does not set the attribute directly: the message from the outlet does it at the
    // connected object.
    attrui_send(x);
}

// A menu of the box shown below it without waiting; done gets the choice.
void attrui_popup(t_attrui *x, t_object *view, t_jpopupmenu *menu, long current, void (*done)(void *, long))
{
    t_rect box{};
    if (!view || jbox_get_rect_for_view(&x->b.ob, view, &box) != 0)
        box = x->b.patching_rect;
    long left = 0, top = 0, right = 0, bottom = 0;
    if (view) {
        // Both corners are converted and the size on the screen is their difference, not the width
        // and height on the canvas.
        patcherview_canvas_to_screen(view, box.x, box.y, &left, &top);
        patcherview_canvas_to_screen(view, box.x + box.width, box.y + box.height, &right, &bottom);
    }
    // Returns before a choice is made. The box goes along as a bare pointer and may be freed in
    // the meantime, so the done function has to check attrui_alive first.
    jpopupmenu_popup_belowrect_async(
        menu, {double(left), double(top), double(right - left), double(bottom - top)}, current, done, x);
}

// An attribute picked from the menu is the one shown from then on.
void attrui_chosen(void *owner, long chosen)
{
    auto *x = static_cast<t_attrui *>(owner);
    // Item numbers start at 1, so 0 or less means that nothing was picked. The pointer is looked
    // up before anything is read through it.
    if (chosen <= 0 || !attrui_alive().count(x))
        return;
    // The names are fetched again because the target may have changed while the menu was open; a
    // number beyond the present list is ignored.
    const std::vector<std::string> names = jbox_quickref_attributenames(x->target);
    // Goes through the attribute, so attrui_setattr runs, clears the old values and reads the new
    // ones.
    if (size_t(chosen) <= names.size())
        object_attr_setsym(&x->b.ob, sym("attr"), gensym(names[size_t(chosen) - 1].c_str()));
}

void attrui_menu(t_attrui *x, t_object *view)
{
    const std::vector<std::string> names = jbox_quickref_attributenames(x->target);
    if (names.empty())
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    long current = 0;
    for (size_t i = 0; i < names.size(); i++) {
        const bool now = x->attr && names[i] == x->attr->name;
        if (now)
            current = long(i + 1);
        jpopupmenu_additem(menu, long(i + 1), names[i].c_str(), nullptr, now ? 1 : 0, 0, nullptr);
    }
    attrui_popup(x, view, menu, current, attrui_chosen);
}

// A value picked from the menu of an enumerated attribute.
void attrui_valuechosen(void *owner, long chosen)
{
    auto *x = static_cast<t_attrui *>(owner);
    if (chosen <= 0 || !attrui_alive().count(x))
        return;
    const std::vector<t_atom> vals = attrui_enumvals(x);
    // The list is fetched afresh here too, and may be shorter than the one the menu showed.
    if (size_t(chosen) > vals.size())
        return;
    t_atom a = vals[size_t(chosen) - 1];
    // Picking the third item sends 2 for "enumindex", where places count from 0, and the item
    // itself for "enum".
    if (attrui_style(x) == sym("enumindex"))
        atom_setlong(&a, chosen - 1);
    attrui_enter(x, 1, &a);
}

// The menu of an enumerated attribute's values, the current one checked.
void attrui_valuemenu(t_attrui *x, t_object *view, const std::vector<t_atom> &vals)
{
    const bool byindex = attrui_style(x) == sym("enumindex");
    const std::string now = x->count > 0 ? atom_text(x->values) : "";
    t_jpopupmenu *menu = jpopupmenu_create();
    long current = 0;
    for (size_t i = 0; i < vals.size(); i++) {
        const std::string text = atom_text(&vals[i]);
        // The count is tested first because the first atom means nothing while no value is held.
        // By place the number is compared; otherwise the texts are, so the atoms need not have the
        // same type.
        const bool checked = x->count > 0 && (byindex ? atom_getlong(x->values) == long(i) : text == now);
        if (checked)
            current = long(i + 1);
        jpopupmenu_additem(menu, long(i + 1), text.c_str(), nullptr, checked ? 1 : 0, 0, nullptr);
    }
    attrui_popup(x, view, menu, current, attrui_valuechosen);
}

// A press on the name opens the menu of the object's attributes; on the
// value of an enumerated attribute the menu of its values; on an on/off
// value it switches it; on a number it begins a drag.
void attrui_mousedown(t_attrui *x, t_object *view, t_pt pt, long)
{
    // Cleared on every press, so that a drag begun earlier cannot go on after a press that opens a
    // menu or flips a switch.
    x->dragging = 0;
    if (x->typing) {
        x->typing = 0;
        jbox_redraw(&x->b.ob);
    }
    if (pt.x < attrui_split(box_area(&x->b, view))) {
        attrui_menu(x, view);
        return;
    }
    if (!x->target)
        return;
    // Comes before the test for a number: an "enumindex" value is a number as well and would
    // otherwise start a drag.
    if (const std::vector<t_atom> vals = attrui_enumvals(x); !vals.empty()) {
        attrui_valuemenu(x, view, vals);
        return;
    }
    if (x->count < 1 || (atom_gettype(x->values) != A_LONG && atom_gettype(x->values) != A_FLOAT))
        return;
    // Also has to come before the drag, since an on/off value is a number. Any value other than 0
    // switches to 0.
    if (attrui_style(x) == sym("onoff")) {
        t_atom a;
        atom_setlong(&a, atom_getlong(x->values) ? 0 : 1);
        attrui_enter(x, 1, &a);
        return;
    }
    x->dragging = 1;
    x->dragfrom = atom_getfloat(x->values);
    x->dragy = pt.y;
}

void attrui_mousedrag(t_attrui *x, t_object *, t_pt pt, long)
{
    if (!x->dragging || x->count < 1)
        return;
    // Each pixel is one whole step, counted from where the press began; upwards raises the value.
    const double v = x->dragfrom + std::round(x->dragy - pt.y);
    t_atom a = x->values[0];
    // The type is kept: a whole 5 dragged up 3 becomes 8, a decimal 0.5 becomes 3.5.
    if (atom_gettype(&a) == A_LONG)
        atom_setlong(&a, t_atom_long(v));
    else
        atom_setfloat(&a, v);
    if (atom_getfloat(&a) != atom_getfloat(x->values)) {
        // Only the first value is dragged, but all are sent: 10 20 30 dragged up 2 goes out as 12
        // 20 30.
        t_atom all[std::size(x->values)];
        std::copy(x->values, x->values + x->count, all);
        all[0] = a;
        attrui_enter(x, x->count, all);
    }
}

void attrui_typed_enter(t_attrui *x)
{
    if (!x->typing)
        return;
    // Cleared first, so that the redraw shows the values again instead of the typed text.
    x->typing = 0;
    long ac = 0;
    t_atom *av = nullptr;
    // "1 2 3" is parsed into three atoms and entered as three values. Empty text, or text that
    // cannot be parsed, leaves the old values standing.
    if (!x->typed.empty() && atom_setparse(&ac, &av, x->typed.c_str()) == 0 && ac > 0 && av)
        attrui_enter(x, ac, av);
    else
        jbox_redraw(&x->b.ob);
    if (av)
        sysmem_freeptr(av);
}

// Typed text takes the values' place; Return enters it, Escape drops it.
long attrui_key(t_attrui *x, t_object *, long keycode, long, long textcharacter)
{
    if (typed_enter_or_drop(x, keycode, attrui_typed_enter))
        return 1;
    if (keycode == JKEY_BACKSPACE || keycode == JKEY_DELETE) {
        if (!x->typing)
            return 0;
        // Emptying the text does not end typing; Return on an empty text then just brings the old
        // values back.
        if (!x->typed.empty())
            x->typed.pop_back();
        jbox_redraw(&x->b.ob);
        return 1;
    }
    // Takes printable ASCII only, space included, and only when an attribute has been chosen to
    // receive it.
    if (textcharacter < 32 || textcharacter > 126 || !x->attr || !*x->attr->name)
        return 0;
    if (!x->typing) {
        x->typing = 1;
        x->typed.clear();
    }
    // At 256 characters the text stops growing, but the key is still taken.
    if (x->typed.size() < 256)
        x->typed.push_back(char(textcharacter));
    jbox_redraw(&x->b.ob);
    return 1;
}

void attrui_focuslost(t_attrui *x, t_object *)
{
    attrui_typed_enter(x);
}

t_kiv_err attrui_getvalueof(t_attrui *x, long *ac, t_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_OUT_OF_MEM;
    *ac = 0;
    *av = nullptr;
    // Having no values is a success with a null array, so a caller must look at the count and not
    // just at the result.
    if (x->count == 0)
        return KIV_ERR_NONE;
    *av = static_cast<t_atom *>(sysmem_newptr(long(sizeof(t_atom)) * x->count));
    if (!*av)
        return KIV_ERR_OUT_OF_MEM;
    // The block handed out is a copy, so changes to it do not reach the box.
    std::copy(x->values, x->values + x->count, *av);
    *ac = x->count;
    return KIV_ERR_NONE;
}

void attrui_assist(t_attrui *, void *, long m, long, char *s)
{
    std::snprintf(s, 512, "%s",
                  str_tr(m == 1 ? "Attribute Values In" : "Connect to an Object to Set Its Attribute"));
}

void add_common(t_kivclass *c, method paint, method assist)
{
    class_addmethod(c, paint, "paint", A_CANT, 0);
    class_addmethod(c, assist, "assist", A_CANT, 0);
}

} // namespace

void valueboxes_initclass(void)
{
    // A program that has these classes already (a second start-up in one
    // process) keeps them.
    if (s_button || class_findbyname(sym("box"), sym("button"))) {
        s_button = class_findbyname(sym("box"), sym("button"));
        s_number = class_findbyname(sym("box"), sym("number"));
        s_flonum = class_findbyname(sym("box"), sym("flonum"));
        s_attrui = class_findbyname(sym("box"), sym("attrui"));
        return;
    }
    t_kivclass *c = make("button", fm(button_new), fm(button_free), sizeof(t_button), "0. 0. 24. 24.");
    add_common(c, fm(button_paint), fm(button_assist));
    class_addmethod(c, fm(button_bang), "bang", 0);
    // The four message kinds are declared with A_GIMME so that one handler with a single signature
    // can take them all.
    class_addmethod(c, fm(button_anything), "int", A_GIMME, 0);
    class_addmethod(c, fm(button_anything), "float", A_GIMME, 0);
    class_addmethod(c, fm(button_anything), "list", A_GIMME, 0);
    class_addmethod(c, fm(button_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fm(button_mousedown), "mousedown", A_CANT, 0);
    class_addattr(c, attr_offset_new("blinktime", sym("long"), 0, nullptr, nullptr,
                                     long(offsetof(t_button, blinktime))));
    class_attr_addattr_parse(c, "blinktime", "save", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "blinktime", "default", sym("long"), 0, "150");
    class_attr_addattr_format(c, "blinktime", "label", sym("symbol"), 0, "s", gensym_tr("Flash Time (ms)"));
    add_colour(c, "bgcolor", long(offsetof(t_button, bgcolor)), "Background Color", "0.2 0.2 0.2 1.");
    add_colour(c, "color", long(offsetof(t_button, color)), "Outline Color", "0.55 0.55 0.55 1.");
    add_colour(c, "blinkcolor", long(offsetof(t_button, blinkcolor)), "Flash Color", "0.95 0.75 0.2 1.");
    class_register(sym("box"), c);
    s_button = c;

    // Both number boxes use the same struct and handlers; they differ in the class name and in the
    // constructor, which picks the class that init() later reads.
    for (int k = 0; k < 2; ++k) {
        const bool isfloat = k == 1;
        c = make(isfloat ? "flonum" : "number", isfloat ? fm(flonum_new) : fm(number_new), fm(number_free),
                 sizeof(t_number), "0. 0. 50. 22.");
        add_common(c, fm(number_paint), fm(number_assist));
        class_addmethod(c, fm(number_int), "int", A_LONG, 0);
        class_addmethod(c, fm(number_float), "float", A_FLOAT, 0);
        class_addmethod(c, fm(number_bang), "bang", 0);
        class_addmethod(c, fm(number_list), "list", A_GIMME, 0);
        class_addmethod(c, fm(number_set), "set", A_FLOAT, 0);
        class_addmethod(c, fm(number_getvalueof), "getvalueof", A_CANT, 0);
        class_addmethod(c, fm(number_setvalueof), "setvalueof", A_CANT, 0);
        class_addmethod(c, fm(number_mousedown), "mousedown", A_CANT, 0);
        class_addmethod(c, fm(number_mousedrag), "mousedrag", A_CANT, 0);
        class_addmethod(c, fm(number_key), "key", A_CANT, 0);
        class_addmethod(c, fm(number_focuslost), "focuslost", A_CANT, 0);
        for (const char *limit : {"min", "max"}) {
            const long offset = long(std::strcmp(limit, "min") == 0 ? offsetof(t_number, min) : offsetof(t_number, max));
            const long count =
                long(std::strcmp(limit, "min") == 0 ? offsetof(t_number, mincount) : offsetof(t_number, maxcount));
            // The count is given by its own offset, which lets the attribute be empty.
            // number_setlimit keeps the count and the value in step and clips the present value.
            class_addattr(c, attr_offset_array_new(limit, sym("float64"), 1, 0, nullptr, fm(number_setlimit), count,
                                                   offset));
            class_attr_addattr_parse(c, limit, "save", sym("long"), 0, "1");
            class_attr_addattr_format(c, limit, "label", sym("symbol"), 0, "s",
                                      gensym_tr(std::strcmp(limit, "min") == 0 ? "Minimum" : "Maximum"));
        }
        add_colour(c, "bgcolor", long(offsetof(t_number, bgcolor)), "Background Color", "0.2 0.2 0.2 1.");
        add_colour(c, "textcolor", long(offsetof(t_number, textcolor)), "Text Color", "0.92 0.92 0.92 1.");
        add_colour(c, "tricolor", long(offsetof(t_number, tricolor)), "Triangle Color", "0.6 0.6 0.6 1.");
        class_register(sym("box"), c);
        (isfloat ? s_flonum : s_number) = c;
    }

    c = make("attrui", fm(attrui_new), fm(attrui_free), sizeof(t_attrui), "0. 0. 150. 22.");
    add_common(c, fm(attrui_paint), fm(attrui_assist));
    class_addmethod(c, fm(attrui_int), "int", A_LONG, 0);
    class_addmethod(c, fm(attrui_float), "float", A_FLOAT, 0);
    class_addmethod(c, fm(attrui_bang), "bang", 0);
    // Lists and other messages share a handler, which uses the symbol to tell whether the name is
    // itself a value.
    class_addmethod(c, fm(attrui_anything), "list", A_GIMME, 0);
    class_addmethod(c, fm(attrui_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fm(attrui_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(attrui_patchlineupdate), "patchlineupdate", A_CANT, 0);
    class_addmethod(c, fm(attrui_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, fm(attrui_mousedrag), "mousedrag", A_CANT, 0);
    class_addmethod(c, fm(attrui_key), "key", A_CANT, 0);
    class_addmethod(c, fm(attrui_focuslost), "focuslost", A_CANT, 0);
    class_addmethod(c, fm(attrui_getvalueof), "getvalueof", A_CANT, 0);
    // When a saved box is made, this setter runs inside box_make with no target yet; the values
    // are read once a cord gives the box one.
    class_addattr(c, attr_offset_new("attr", sym("symbol"), 0, nullptr, fm(attrui_setattr),
                                     long(offsetof(t_attrui, attr))));
    class_attr_addattr_parse(c, "attr", "save", sym("long"), 0, "1");
    class_attr_addattr_format(c, "attr", "label", sym("symbol"), 0, "s", gensym_tr("Attribute"));
    add_colour(c, "bgcolor", long(offsetof(t_attrui, bgcolor)), "Background Color", "0.25 0.25 0.25 1.");
    add_colour(c, "textcolor", long(offsetof(t_attrui, textcolor)), "Text Color", "0.92 0.92 0.92 1.");
    class_register(sym("box"), c);
    s_attrui = c;
}
