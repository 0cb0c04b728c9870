// Small text boxes the program's own windows are built from (the comment is
// the patcher model's own): a message box that sends its text when banged or clicked
// (the parts after a semicolon go to the receiver each one names), and a
// text button that bangs its outlet when clicked and tells its clients it
// was pressed. They draw only their backgrounds; the text is their text
// field's, drawn by the view.
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jgraphics.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"
#include "ui/windows/textboxes.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace
{

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

struct t_textbox {
    t_jbox b;
    t_jrgba bgcolor;
    t_jrgba selectioncolor;
    void *out;
    char pressed;
};

t_kivclass *s_message = nullptr;
t_kivclass *s_textbutton = nullptr;

void *textbox_make(t_kivclass *c, long argc, t_atom *argv, t_jrgba bg, bool outlet)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !c)
        return nullptr;
    auto *x = static_cast<t_textbox *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_TEXTFIELD | JBOX_FLAG_NODRAWBORDER, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->bgcolor = bg;
    x->selectioncolor = {0.55, 0.55, 0.55, 1};
    x->out = outlet ? outlet_new(&x->b.ob, nullptr) : nullptr;
    x->pressed = 0;
    // Its own first inlet and outlet are the box's.
    jbox_iosetup(&x->b.ob, &x->b.ob);
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

// Messages are edited in an unlocked patcher as object boxes are, and their
// text sits inside the box as an object box's does: without the margins a
// box sized to its text (a dropped one asks for that) was exactly the text,
// and showed as bare text on the canvas.
void *asMessage(void *box, long argc, t_atom *argv)
{
    auto *x = static_cast<t_textbox *>(box);
    if (!x || !x->b.textfield)
        return box;
    object_attr_setchar(x->b.textfield, sym("editwhenunlocked"), 1);
    double margins[4] = {4, 4, 4, 4};
    object_attr_setdouble_array(x->b.textfield, sym("textmargins"), 4, margins);
    // The box was fitted to its text before it had margins.
    t_atom_long fixwidth = 0;
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (d && dictionary_getlong(d, sym("fixwidth"), &fixwidth) == 0 && fixwidth &&
        !(x->b.textstate & JBOX_TEXTSTATE_DEFERRED))
        jbox_bfixwidth(&x->b.ob, nullptr, 0, nullptr);
    return box;
}

void *message_new(t_symbol *, long argc, t_atom *argv)
{
    return asMessage(textbox_make(s_message, argc, argv, {0.87, 0.87, 0.87, 1}, true), argc, argv);
}

void *textbutton_new(t_symbol *, long argc, t_atom *argv)
{
    return textbox_make(s_textbutton, argc, argv, {0.5, 0.5, 0.5, 1}, true);
}

void textbox_free(t_textbox *x)
{
    jbox_free(&x->b);
}

void textbox_paint(t_textbox *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        return;
    const t_jrgba &fill = x->pressed ? x->selectioncolor : x->bgcolor;
    if (fill.alpha <= 0)
        return;
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    // A message box's grey is close to the canvas's own: its frame is what
    // sets it apart from a comment.
    if (object_class(&x->b.ob) == s_message) {
        const t_jrgba frame{fill.red * 0.55, fill.green * 0.55, fill.blue * 0.55, fill.alpha};
        jgraphics_set_source_jrgba(g, &frame);
        jgraphics_set_line_width(g, 1);
        jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
        jgraphics_stroke(g);
    }
}

// ---------------------------------------------------------------- message

std::string boxText(t_textbox *x)
{
    long size = 0;
    char *text = nullptr;
    object_method(x->b.textfield, sym("gettextptr"), &text, &size);
    return text ? std::string(text, size_t(size > 0 ? size : 0)).c_str() : std::string();
}

// The atoms of the box's text; false when it has none.
struct t_parsed {
    long ac = 0;
    t_atom *av = nullptr;
    ~t_parsed() { sysmem_freeptr(av); }
};

bool parse(t_textbox *x, t_parsed &p)
{
    const std::string text = boxText(x);
    return !text.empty() && atom_setparse(&p.ac, &p.av, text.c_str()) == 0 && p.av && p.ac > 0;
}

// One message of the box: out of the outlet before the first semicolon,
// else to the receiver that the part began with.
void send_one(t_textbox *x, t_object *to, t_atom *part, long n)
{
    if (n <= 0)
        return;
    if (!to) {
        if (!x->out)
            return;
        if (atom_gettype(part) == A_SYM)
            outlet_anything(x->out, atom_getsym(part), short(n - 1), part + 1);
        else
            outlet_list(x->out, sym("list"), short(n), part);
    } else if (atom_gettype(part) == A_SYM) {
        object_method_typed(to, atom_getsym(part), n - 1, part + 1, nullptr);
    } else {
        object_method_typed(to, sym("list"), n, part, nullptr);
    }
}

// Sends the text with "$1".."$9" replaced by the atoms that came in (args[1]
// is "$1"; a number with nothing for it gives 0). Commas part messages to
// the same place; each semicolon starts a part whose first atom names the
// receiver of its messages.
void message_send(t_textbox *x, long argc, t_atom *args)
{
    t_parsed p;
    if (!parse(x, p))
        return;
    for (long i = 0; i < p.ac; i++)
        atom_replacearg(p.av + i, argc, args, '$', 0, 0);
    t_object *to = nullptr;
    bool named = false;         // after a semicolon
    bool wantsReceiver = false; // the atom after the semicolon names the receiver
    long start = 0;
    for (long i = 0; i <= p.ac; i++) {
        const long type = i < p.ac ? atom_gettype(p.av + i) : long(A_SEMI);
        if (wantsReceiver && type != A_SEMI) {
            wantsReceiver = false;
            t_object *r = type == A_SYM ? atom_getsym(p.av + i)->thing : nullptr;
            to = r && !object_isnogood(r) ? r : nullptr;
            start = i + 1;
            if (!to && type == A_SYM)
                object_error(&x->b.ob, "%s: no such object", atom_getsym(p.av + i)->name);
            continue;
        }
        if (type != A_SEMI && type != A_COMMA)
            continue;
        if (!named || to)
            send_one(x, to, p.av + start, i - start);
        if (type == A_SEMI) {
            named = wantsReceiver = true;
            to = nullptr;
        }
        start = i + 1;
    }
}

void message_bang(t_textbox *x)
{
    message_send(x, 0, nullptr);
}

// What came in becomes "$1".."$9": a number, a list, or a message whose
// selector is "$1".
void message_anything(t_textbox *x, t_symbol *s, long argc, t_atom *argv)
{
    const bool list = s == sym("list") || s == sym("int") || s == sym("float");
    const long n = std::min<long>(argc + (list ? 0 : 1), 9);
    t_atom args[10];
    atom_setlong(args, 0);
    long k = 1;
    if (!list)
        atom_setsym(args + k++, s);
    for (long i = 0; k <= n; i++)
        args[k++] = argv[i];
    message_send(x, n + 1, args);
}

void message_int(t_textbox *x, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    message_anything(x, sym("int"), 1, &a);
}

void message_float(t_textbox *x, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    message_anything(x, sym("float"), 1, &a);
}

// "set", "append" and "prepend" change the text and send nothing.
void message_settext(t_textbox *x, long ac, t_atom *av)
{
    char *text = nullptr;
    long size = 0;
    if (ac > 0 && atom_gettext(ac, av, &size, &text, 0) == 0 && text)
        jbox_settext(&x->b.ob, text);
    else
        jbox_settext(&x->b.ob, "");
    sysmem_freeptr(text);
    jbox_redraw(&x->b.ob);
}

void message_set(t_textbox *x, t_symbol *, long argc, t_atom *argv)
{
    message_settext(x, argc, argv);
}

void message_join(t_textbox *x, long argc, t_atom *argv, bool atEnd)
{
    t_parsed p;
    parse(x, p);
    std::vector<t_atom> all;
    all.reserve(size_t(p.ac + argc));
    if (atEnd)
        all.insert(all.end(), p.av, p.av + p.ac);
    all.insert(all.end(), argv, argv + argc);
    if (!atEnd)
        all.insert(all.end(), p.av, p.av + p.ac);
    message_settext(x, long(all.size()), all.data());
}

void message_append(t_textbox *x, t_symbol *, long argc, t_atom *argv)
{
    message_join(x, argc, argv, true);
}

void message_prepend(t_textbox *x, t_symbol *, long argc, t_atom *argv)
{
    message_join(x, argc, argv, false);
}

void message_mousedown(t_textbox *x, t_object *, t_pt, long)
{
    x->pressed = 1;
    jbox_redraw(&x->b.ob);
    message_send(x, 0, nullptr);
}

void textbox_mouseup(t_textbox *x, t_object *, t_pt, long)
{
    x->pressed = 0;
    jbox_redraw(&x->b.ob);
}

// ---------------------------------------------------------------- text button

void textbutton_mousedown(t_textbox *x, t_object *view, t_pt, long)
{
    x->pressed = 1;
    jbox_redraw(&x->b.ob);
    object_notify(&x->b.ob, sym("mousedown"), view);
}

// A release over the button is a click.
void textbutton_mouseup(t_textbox *x, t_object *view, t_pt pt, long)
{
    const bool was = x->pressed != 0;
    x->pressed = 0;
    jbox_redraw(&x->b.ob);
    t_rect r{};
    if (was && jbox_get_rect_for_view(&x->b.ob, view, &r) == 0 && pt.x >= 0 && pt.y >= 0 && pt.x <= r.width &&
        pt.y <= r.height && x->out)
        outlet_bang(x->out);
}

t_kivclass *make(const char *name, method mnew, bool inlet)
{
    t_kivclass *c = class_new(name, mnew, fm(textbox_free), sizeof(t_textbox), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_TEXT | JBOX_FEATURE_TEXTJUSTIFY);
    c->noinlet = inlet ? 0 : 1;
    class_addmethod(c, fm(textbox_paint), "paint", A_CANT, 0);
    class_addattr(c,
                  attr_offset_array_new("bgcolor", sym("float64"), 4, 0, nullptr, fm(jgraphics_attr_setrgba),
                                        0, long(offsetof(t_textbox, bgcolor))));
    class_attr_addattr_parse(c, "bgcolor", "style", sym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "bgcolor", "save", sym("long"), 0, "1");
    return c;
}

} // namespace

void textboxes_initclass(void)
{
    // A program that has these classes already (a second start-up in one
    // process) keeps them.
    if (s_message || class_findbyname(sym("box"), sym("message"))) {
        s_message = class_findbyname(sym("box"), sym("message"));
        s_textbutton = class_findbyname(sym("box"), sym("textbutton"));
        return;
    }
    t_kivclass *c = make("message", fm(message_new), true);
    class_addmethod(c, fm(message_bang), "bang", 0);
    class_addmethod(c, fm(message_int), "int", A_LONG, 0);
    class_addmethod(c, fm(message_float), "float", A_FLOAT, 0);
    class_addmethod(c, fm(message_anything), "list", A_GIMME, 0);
    class_addmethod(c, fm(message_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fm(message_set), "set", A_GIMME, 0);
    class_addmethod(c, fm(message_append), "append", A_GIMME, 0);
    class_addmethod(c, fm(message_prepend), "prepend", A_GIMME, 0);
    class_addmethod(c, fm(message_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, fm(textbox_mouseup), "mouseup", A_CANT, 0);
    class_register(sym("box"), c);
    s_message = c;

    c = make("textbutton", fm(textbutton_new), false);
    class_addmethod(c, fm(textbutton_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, fm(textbutton_mouseup), "mouseup", A_CANT, 0);
    class_addattr(c, attr_offset_array_new("selectioncolor", sym("float64"), 4, 0, nullptr,
                                           fm(jgraphics_attr_setrgba), 0,
                                           long(offsetof(t_textbox, selectioncolor))));
    class_attr_addattr_parse(c, "selectioncolor", "style", sym("symbol"), 0, "rgba");
    class_register(sym("box"), c);
    s_textbutton = c;
}
