// print: every message it receives as one console row under the object's
// name, optionally prefixed with the logical time and the time since the
// previous row.
#include "objects/objects.h"
#include "objects/objects_seams.h"

#include "kiv_dictobj.h"
#include "kiv_translation.h"

#include <cstddef>
#include <string>

namespace objects
{
namespace
{

// Turns each incoming message into text and posts it as a console row. The handlers for bang,
// numbers, lists and other messages build a string and hand it to post_text, which adds the time
// prefix, posts the row and shows the text in the bubble. atoms_text renders arrays of atoms, and
// the float precision setting steers both it and print_float. print_new fixes the name first and
// then applies attributes, so print_setpopup can run during construction.
t_kivclass *s_print_class;

// The values index the floatprecision menu, so they must keep the order of the enumvals string,
// regular low high, in print_initclass.
enum { PRECISION_REGULAR = 0, PRECISION_LOW = 1, PRECISION_HIGH = 2 };

struct t_print {
    t_object ob;
    t_atom name;
    char popup;
    char time;
    char deltatime;
    t_atom_long floatprecision;
    // Logical time of the last row that carried a prefix; rows posted with time and deltatime both
    // off leave it alone.
    double previous;
    // The bubble beside the box while popup is on; null without the
    // data views.
    t_object *bubble;
};

// The bubble shows the text without its time prefix.
void post_text(t_print *x, const std::string &text)
{
    std::string line;
    if (x->time || x->deltatime) {
        double t = 0;
        clock_getftime(&t);
        char prefix[128];
        // With both on, a row at 1250 ms that follows one at 1000 ms starts with 1250.0 ms 250.0
        // ms; with one on, just that figure appears.
        if (x->time && x->deltatime)
            std::snprintf(prefix, sizeof prefix, "%.1f ms %.1f ms - ", t, t - x->previous);
        else
            std::snprintf(prefix, sizeof prefix, "%.1f ms - ", x->time ? t : t - x->previous);
        x->previous = t;
        line = prefix;
    }
    line += text;
    object_poststring(&x->ob, 0, 7, line.data());
    if (x->popup && x->bubble)
        objects_popup_show(x->bubble, &x->ob, text.c_str());
}

// The text is copied out so that the buffer from atom_gettext can be freed here. A failed
// conversion gives an empty string, and the caller still posts a row.
std::string atoms_text(t_print *x, long argc, t_atom *argv)
{
    long flags = gettext_raw;
    if (x->floatprecision == PRECISION_LOW)
        flags |= gettext_shortfloat;
    else if (x->floatprecision == PRECISION_HIGH)
        flags |= gettext_longfloat;
    long size = 0;
    char *text = nullptr;
    std::string out;
    if (atom_gettext(argc, argv, &size, &text, flags) == 0 && text) {
        out = text;
        sysmem_freeptr(text);
    }
    return out;
}

void print_bang(t_print *x)
{
    post_text(x, "bang");
}

void print_int(t_print *x, t_atom_long n)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
    post_text(x, buf);
}

void print_float(t_print *x, double f)
{
    // Large enough for the longest case: the greatest double in %.12f takes 309 digits, a point
    // and 12 decimals, plus sign and terminator, 324 bytes.
    char buf[512];
    // 3.14159 prints as 3.14 at low, 3.141590000000 at high and 3.141590 otherwise, also for a
    // stored value outside the enum.
    const char *fmt = x->floatprecision == PRECISION_LOW    ? "%.2f"
                      : x->floatprecision == PRECISION_HIGH ? "%.12f"
                                                            : "%f";
    std::snprintf(buf, sizeof buf, fmt, f);
    post_text(x, buf);
}

void print_list(t_print *x, t_symbol *, long argc, t_atom *argv)
{
    post_text(x, atoms_text(x, argc, argv));
}

void print_anything(t_print *x, t_symbol *s, long argc, t_atom *argv)
{
    std::string text = s->name;
    if (argc > 0)
        text += " " + atoms_text(x, argc, argv);
    post_text(x, text);
}

void print_dictionary(t_print *x, t_symbol *name)
{
    post_text(x, std::string("dictionary ") + name->name);
    // The heading row above is posted even when no dictionary has this name. The find retains, so
    // a success needs the matching release once the contents are posted.
    if (struct _dictionary *d = dictobj_findregistered_retain(name)) {
        object_postdictionary(&x->ob, d);
        dictobj_release(d);
    }
}

void print_postname(t_print *x, t_symbol **out)
{
    if (!out)
        return;
    // A box without a name argument holds the symbol print and reports an empty name; so does one
    // explicitly named print.
    if (x->name.type == A_SYM) {
        *out = x->name.value.w_sym == gensym("print") ? gensym("") : x->name.value.w_sym;
        return;
    }
    char buf[64];
    if (x->name.type == A_LONG)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(x->name.value.w_long));
    else
        std::snprintf(buf, sizeof buf, "%g", x->name.value.w_float);
    *out = gensym(buf);
}

void print_dblclick(t_print *)
{
    objects_console_showstandalone();
}

// Offers a one-item menu. Both outputs are reset before the allocation so that a failure reads as
// an empty menu; on success the array passes to the caller, as nothing here frees it.
void print_enumerate(t_print *, long *count, t_symbol ***items)
{
    if (!count || !items)
        return;
    *count = 0;
    *items = nullptr;
    auto **out = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *))));
    if (!out)
        return;
    out[0] = gensym_tr("Show Output");
    *count = 1;
    *items = out;
}

void print_itemchosen(t_print *x, long)
{
    objects_console_showoutput(&x->ob);
}

void print_assist(t_print *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET && a == 0)
        assist_printf(s, " Anything to be Printed in Kiv Window");
}

// A setter is needed because the bubble must be made and freed along with the flag. Only a change
// of state acts: turning popup on twice keeps the one bubble.
t_kiv_err print_setpopup(t_print *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    const bool on = atom_as_long(argv[0]) != 0;
    if (on && !x->popup) {
        x->popup = 1;
        if (!x->bubble)
            x->bubble = objects_popup_new();
    } else if (!on && x->popup) {
        x->popup = 0;
        objects_popup_free(x->bubble);
        x->bubble = nullptr;
    }
    return 0;
}

void print_free(t_print *x)
{
    objects_popup_free(x->bubble);
    x->bubble = nullptr;
}

void *print_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_print *>(object_alloc(s_print_class));
    if (!x)
        return nullptr;
    // Counts the arguments before the first attribute: print foo @time 1 gives 1 and the name foo,
    // print @time 1 gives 0 and the name print. Further leading arguments are not used for the
    // name.
    const long leading = argc > 0 && argv ? attr_args_offset(short(argc), argv) : 0;
    if (leading > 0 && (argv[0].type == A_SYM || argv[0].type == A_LONG || argv[0].type == A_FLOAT))
        x->name = argv[0];
    else
        atom_setsym(&x->name, gensym("print"));
    if (argc > 0 && argv)
        attr_args_process(&x->ob, short(argc), argv);
    return x;
}

// Without a setter the attribute writes the char at offset directly, so the field behind it must
// be a char.
void add_onoff(t_kivclass *c, const char *name, long offset, const char *label, method setter = nullptr)
{
    t_symbol *ssym = gensym("symbol");
    class_addattr(c, attr_offset_new(name, gensym("char"), 0, nullptr, setter, offset));
    class_attr_addattr_parse(c, name, "style", ssym, 0, "onoff");
    class_attr_addattr_format(c, name, "label", ssym, 0, "s", gensym(label));
    class_attr_addattr_parse(c, name, "category", ssym, 0, "Behavior");
    class_attr_addattr_parse(c, name, "basic", gensym("long"), 0, "1");
}

} // namespace

void print_initclass()
{
    t_kivclass *c =
        class_new("print", fn(print_new), fn(print_free), long(sizeof(t_print)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(print_bang), "bang", 0);
    class_addmethod(c, fn(print_int), "int", A_LONG, 0);
    class_addmethod(c, fn(print_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(print_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(print_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(print_dictionary), "dictionary", A_SYM, 0);
    class_addmethod(c, fn(print_postname), "postname", A_CANT, 0);
    class_addmethod(c, fn(print_dblclick), "dblclick", A_CANT, 0);
    class_addmethod(c, fn(print_enumerate), "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, fn(print_itemchosen), "objectspecific_itemchosen", A_CANT, 0);
    class_addmethod(c, fn(print_assist), "assist", A_CANT, 0);

    add_onoff(c, "popup", long(offsetof(t_print, popup)), "Popup When Message Received", fn(print_setpopup));
    add_onoff(c, "time", long(offsetof(t_print, time)), "Print Message Time");
    add_onoff(c, "deltatime", long(offsetof(t_print, deltatime)), "Print Time Between Messages");

    t_symbol *ssym = gensym("symbol");
    class_addattr(c, attr_offset_new("floatprecision", gensym("long"), 0, nullptr, nullptr,
                                     long(offsetof(t_print, floatprecision))));
    class_attr_addattr_parse(c, "floatprecision", "style", ssym, 0, "enumindex");
    class_attr_addattr_parse(c, "floatprecision", "enumvals", gensym("atom"), 0, "regular low high");
    class_attr_addattr_format(c, "floatprecision", "label", ssym, 0, "s",
                              gensym("Float Precision"));
    class_attr_addattr_parse(c, "floatprecision", "category", ssym, 0, "Behavior");
    class_attr_addattr_parse(c, "floatprecision", "basic", gensym("long"), 0, "1");
    s_print_class = register_box(c);
}

} // namespace objects
