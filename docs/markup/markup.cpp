/*
 * Keeps a box's source text and turns it into hypertext in a JUCE component by running a new
 * "layout" object over it. Messages and the text attribute store their text through settext, and
 * markup_layout then parses the whole of it again. The component is known only between
 * newpatcherview and freepatcherview; text that arrives without one is kept and laid out when a
 * view comes. A link's target goes to markup_action, which evaluates it, sends it to a receiver or
 * hands it to the listener or the outlet. markup_initclass has to run before the first box is
 * made.
 */
#include "docs/markup/markup.h"

#include "docs/view/MarkupComponent.h"
#include "docs/view/layout.h"
#include "graphics/jgraphics_juce.h"
#include "model/document/jpatcher_paste.h"

#include <cstring>
#include <expat.h>
#include <string>

namespace
{

template <class F> method fm(F f)
{
    // The cast drops the function's type, so the argument types given at registration must fit the
    // real parameters; the compiler no longer checks them.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Null until markup_initclass has run; until then markup_new makes no box.
t_kivclass *s_class = nullptr;

char *copy_block(const char *text)
{
    const size_t n = text ? std::strlen(text) : 0;
    // One byte more for the terminator, so a null or empty text still gives a valid block of one
    // byte. The caller owns it and releases it with sysmem_freeptr; a failed allocation gives
    // null.
    auto *p = static_cast<char *>(sysmem_newptr(long(n + 1)));
    if (p) {
        if (n)
            std::memcpy(p, text, n);
        p[n] = 0;
    }
    return p;
}

void settext(t_markup *x, const char *text)
{
    // Copied before the old text is freed, so text may point into x->text itself, and a failed
    // allocation leaves the old text in place.
    char *p = copy_block(text);
    if (!p)
        return;
    if (x->text)
        sysmem_freeptr(x->text);
    x->text = p;
}

// The atoms as message text; flags as atom_gettext takes them.
std::string atoms_text(long argc, t_atom *argv, long flags)
{
    long size = 0;
    char *t = nullptr;
    // With size 0 and a null pointer atom_gettext allocates the text itself, hence the free below.
    // No atoms and a failed conversion both end as an empty string.
    if (argc <= 0 || atom_gettext(argc, argv, &size, &t, flags) != 0 || !t)
        return {};
    std::string out = t;
    sysmem_freeptr(t);
    return out;
}

void markup_layout(t_markup *x)
{
    // Normal while no view is open: the text is already stored, and markup_newpatcherview calls
    // this again.
    if (!x->component || !x->text)
        return;
    auto *lay = static_cast<t_layout *>(object_new(sym("nobox"), sym("layout")));
    if (!lay)
        return;
    t_object *l = &lay->ob;
    // Component, colours, font and link style go in before the parse, because the text is built
    // with them. The layout object lives for one run only and is freed on both ways out.
    object_method(l, sym("setcomponent"), x->component);
    x->component->setBackgroundColor(juce_color_from_jrgba(&x->bgcolor));
    object_method(l, sym("setjustification"), t_atom_long(x->justification));
    t_symbol *face = jbox_get_fontname(&x->b.ob);
    const t_atom_long size = t_atom_long(jbox_get_fontsize(&x->b.ob));
    object_method(l, sym("setinitialfont"), face, size, &x->textcolor);
    object_method(l, sym("setlinkstyle"), t_atom_long(x->linkbold), t_atom_long(x->linkunderline),
                  &x->linkcolor);
    // The layout works with the box's own element table, so elements defined or removed since the
    // last run take effect here.
    object_method(l, sym("initparsing"), x->text, x->elements);
    const bool ok = object_method(l, sym("parse")) != nullptr;
    x->component->resized();
    if (ok) {
        object_free(l);
        jbox_redraw(&x->b.ob);
        return;
    }
    // The parser and the wrapped text are reached through the layout, so both messages have to be
    // made before it is freed.
    const long line = lay->parser ? long(XML_GetCurrentLineNumber(lay->parser)) : 0;
    const char *why = lay->parser ? XML_ErrorString(XML_GetErrorCode(lay->parser)) : "";
    object_error(&x->b.ob, "parsing error at line %ld: %s", line, why ? why : "");
    object_error(&x->b.ob, "text: %s", lay->wrapped ? lay->wrapped : "");
    object_free(l);
}

// ---------------------------------------------------------------- text messages

void markup_set(t_markup *x, t_symbol *, long argc, t_atom *argv)
{
    // Without arguments the joined text is empty, so a bare "set" clears the box.
    settext(x, atoms_text(argc, argv, 0).c_str());
    markup_layout(x);
}

void markup_appendset(t_markup *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc <= 0)
        return;
    // The stored text and the new atoms are joined by one space, "one" and "two" giving "one two".
    // No layout follows, so a long text can be collected in several messages and shown by one
    // bang.
    const std::string joined =
        std::string(x->text ? x->text : "") + " " + atoms_text(argc, argv, gettext_raw);
    settext(x, joined.c_str());
}

void markup_append(t_markup *x, t_symbol *s, long argc, t_atom *argv)
{
    if (argc <= 0)
        return;
    markup_appendset(x, s, argc, argv);
    markup_layout(x);
}

void markup_prepend2(t_markup *x, const char *text)
{
    std::string joined = text ? text : "";
    // The space is added only when there is text to separate: "a" before "b" gives "a b", before
    // an empty text just "a".
    if (x->text && *x->text)
        joined += std::string(" ") + x->text;
    settext(x, joined.c_str());
    markup_layout(x);
}

void markup_prepend(t_markup *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc > 0)
        markup_prepend2(x, atoms_text(argc, argv, gettext_raw).c_str());
}

void markup_bang(t_markup *x)
{
    // Shows what appendset has collected, or applies changed element definitions to the same text.
    markup_layout(x);
}

void markup_define_element(t_markup *x, t_symbol *, long argc, t_atom *argv)
{
    // Six arguments are required: the element's name, a symbol and four on/off numbers. A seventh
    // may give a colour as a hex string.
    if (argc < 6) {
        object_error(&x->b.ob, "not enough arguments for define_element");
        return;
    }
    t_symbol *name = atom_getsym(argv);
    t_jrgba color{0, 0, 0, 0};
    if (argc > 6) {
        t_symbol *c = atom_getsym(argv + 6);
        layout_hexcolorstring2jrgba(c ? c->name : "", &color);
    }
    t_element *e =
        element_new(name, atom_getsym(argv + 1), atom_getlong(argv + 2) != 0, atom_getlong(argv + 3) != 0,
                    atom_getlong(argv + 4) != 0, atom_getlong(argv + 5) != 0, color);
    if (!e)
        return;
    // Without a seventh argument the colour is only the zero filler from above, so the element is
    // marked as having none.
    if (argc <= 6)
        e->hascolor = 0;
    // The flag tells the table that the entry is a plain memory block, not an object, which
    // decides how it is released when the table is freed.
    hashtab_storeflags(x->elements, name, reinterpret_cast<t_object *>(e), CONTAINER_FLAG_MEMORY);
}

void markup_undefine_element(t_markup *x, t_symbol *name)
{
    hashtab_delete(x->elements, name);
}

void markup_escapedtext(t_markup *, const char *in, char **out)
{
    // The new block passes to the caller, who must release it with sysmem_freeptr.
    if (out)
        *out = markup_escapedtext_util(in);
}

void markup_getattrtext(t_markup *x, t_symbol *name, void *, long *len, char **text)
{
    // Other attribute names leave len and text untouched. For "text" the caller gets the box's own
    // buffer, not a copy: it must not free it, and the pointer goes stale at the next settext.
    if (name != sym("text") || !len || !text)
        return;
    static char empty[1] = "";
    *text = x->text ? x->text : empty;
    *len = long(std::strlen(*text));
}

// ---------------------------------------------------------------- links

// A listener set without a message to hear hears nothing (and is not sent
// a message without a name).
void listen(t_markup *x, void *first, void *second)
{
    if (x->listenermessage && *x->listenermessage->name)
        object_method(x->listener, x->listenermessage, first, second);
}

void markup_action(t_markup *x, const char *target)
{
    const char *t = target ? target : "";
    long ac = 0;
    t_atom *av = nullptr;
    // evaluatehref wins over preservehref; with neither, the target is parsed into a message.
    if (x->evaluatehref) {
        atom_setparse(&ac, &av, t);
        // Only the third atom counts here: if it is a symbol, its text is parsed again and run as
        // a message. A target with fewer than three atoms does nothing.
        if (ac >= 3) {
            t_symbol *third = atom_gettype(av + 2) == A_SYM ? atom_getsym(av + 2) : sym("");
            long mc = 0;
            t_atom *mv = nullptr;
            atom_setparse(&mc, &mv, third->name);
            if (mc > 0)
                if (t_atombuf *buf = atombuf_new(mc, mv)) {
                    atombuf_eval(buf, 0, nullptr, nullptr);
                    atombuf_free(buf);
                }
            if (mv)
                sysmem_freeptr(mv);
        }
    } else if (x->preservehref) {
        // The target stays whole, spaces included. The listener gets it as a C string with a null
        // second argument, while the parsed branch below passes a count and atoms, so a listener
        // must be written for the mode in use.
        if (x->listener)
            listen(x, const_cast<char *>(t), nullptr);
        else
            outlet_anything(x->outlet, sym(t), 0, nullptr);
    } else {
        atom_setparse(&ac, &av, t);
        if (ac > 0) {
            // A leading semicolon addresses a named receiver. "; foo set 1 2" parses to five
            // atoms: foo is looked up, and gets the message set with the last two. If nothing is
            // bound to the name, nothing is sent.
            if (atom_gettype(av) == A_SEMI) {
                if (ac >= 3 && atom_gettype(av + 1) == A_SYM && atom_gettype(av + 2) == A_SYM) {
                    t_object *r = atom_getsym(av + 1)->thing;
                    if (r)
                        object_method_typed(r, atom_getsym(av + 2), ac - 3, av + 3, nullptr);
                }
            } else if (x->listener) {
                // The number of atoms travels in a pointer-sized argument; it is not an address.
                // The atoms are freed at the end of this call, so a listener has to copy what it
                // wants to keep.
                listen(x, reinterpret_cast<void *>(ac), av);
            } else {
                outlet_atoms(x->outlet, short(ac), av);
            }
        }
    }
    // Reached from each branch; atom_setparse allocated the atoms, and av is still null where
    // nothing was parsed.
    if (av)
        sysmem_freeptr(av);
}

void markup_test(t_markup *x)
{
    if (!x->component)
        return;
    HypertextComponent *h = x->component->getLayout();
    // Fills the component directly and leaves x->text alone, so the stored source does not match
    // what is shown until the next layout.
    h->clear();
    const juce::Font plain("Arial", 13.0f, juce::Font::plain), bold("Arial", 13.0f, juce::Font::bold);
    h->appendText("foo", plain, juce::Colours::black);
    h->appendText("bar", bold, juce::Colours::black);
    h->appendText("bas", plain, juce::Colours::black);
    x->component->resized();
}

void markup_assist(t_markup *, void *, long io, long, char *s)
{
    std::strcpy(s, io == 1 ? "Messages to Set or Modify Text" : "Output When Link Clicked");
}

// ---------------------------------------------------------------- views

void markup_newpatcherview(t_markup *x, t_object *view)
{
    // A view that cannot hold a component is left alone, and the box then goes on without one.
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    auto *c = new MarkupComponent(&x->b.ob, !x->noviewport);
    c->setVisible(true);
    c->setBorderSize(int(x->border));
    // Set before the layout below, which does nothing without a component. There is one pointer
    // only, so a further view takes the place of the earlier one here.
    x->component = c;
    object_method(view, sym("setcontainedcomponent"), x, c);
    if (x->text)
        markup_layout(x);
}

void markup_freepatcherview(t_markup *x, t_object *)
{
    // The box only forgets the component and does not delete it. From here on layouts are skipped
    // until another view comes.
    x->component = nullptr;
}

void markup_nothing(t_markup *, t_object *) {}

t_kiv_err markup_notify(t_markup *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    // Only the box's own attributes count, and of these the ones marked "paint" in
    // markup_initclass. "text" is left out because text_set has already laid the text out; without
    // this test each change would be parsed twice.
    if (msg == sym("attr_modified") && sender == x && data) {
        t_symbol *name = static_cast<t_symbol *>(object_method(data, sym("getname")));
        if (name && name != sym("text") && object_attr_attr_getlong(&x->b.ob, name, sym("paint")))
            markup_layout(x);
    }
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

// ---------------------------------------------------------------- accessors

t_kiv_err text_get(t_markup *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // The box keeps its answer: a reader (the document being saved) copies
    // the string and does not free what a getter hands out.
    if (x->textstring)
        object_free(x->textstring);
    // The string lasts until the next read or until the box is freed, so an atom from an earlier
    // read must not be used after a new one.
    x->textstring = reinterpret_cast<t_object *>(string_new(x->text ? x->text : ""));
    atom_setobj(*argv, x->textstring);
    return 0;
}

t_kiv_err text_set(t_markup *x, void *, long argc, t_atom *argv)
{
    // The text comes in three forms: a string object, a single symbol, or a list of atoms that is
    // joined into text.
    if (argc > 0 && argv && atom_gettype(argv) == A_OBJ) {
        auto *so = static_cast<t_object *>(atom_getobj(argv));
        // The pointer still belongs to the string object; settext makes the box's own copy.
        const char *p = so ? static_cast<const char *>(object_method(so, sym("getptr"))) : nullptr;
        settext(x, p ? p : "");
    } else if (argc == 1 && argv && atom_gettype(argv) == A_SYM) {
        settext(x, atom_getsym(argv)->name);
    } else {
        const std::string t = atoms_text(argc, argv, 0);
        // Unlike the "set" message, an empty list leaves the old text. An empty string object or
        // an empty symbol does clear it.
        if (!t.empty())
            settext(x, t.c_str());
    }
    markup_layout(x);
    return 0;
}

t_kiv_err border_set(t_markup *x, void *, long argc, t_atom *argv)
{
    // Stored even without a view; markup_newpatcherview passes it to the component it makes.
    if (argc > 0 && argv)
        x->border = int32_t(atom_getlong(argv));
    if (x->component)
        x->component->setBorderSize(int(x->border));
    markup_layout(x);
    return 0;
}

t_kiv_err justification_set(t_markup *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv)
        x->justification = int32_t(atom_getlong(argv));
    if (x->component)
        x->component->getLayout()->setJustification(x->justification == 1   ? juce::Justification::centred
                                                    : x->justification == 2 ? juce::Justification::right
                                                                            : juce::Justification::left);
    return 0;
}

// ---------------------------------------------------------------- life

void *markup_new(t_symbol *, long argc, t_atom *argv)
{
    // The box is built from a dictionary of saved attributes; without one there is no object.
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_markup *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->outlet = outlet_new(x, nullptr);
    x->text = nullptr;
    x->noviewport = 0;
    // The table, the null text and the default colours must be in place before the attributes are
    // processed: text_set frees any old text, and saved values are meant to replace the defaults.
    x->elements = hashtab_new(0);
    x->textcolor = {0, 0, 0, 1};
    x->linkcolor = {0, 0, 1, 1};
    x->linkunderline = 1;
    attr_dictionary_process(&x->b.ob, d);
    // Comes last, when the box's fields and attributes are complete.
    jbox_ready(&x->b);
    return x;
}

void markupbox_free(t_markup *x)
{
    if (x->elements)
        object_free(x->elements);
    // The fields are cleared as they are freed, so that a call that still reaches the box meets
    // null rather than a dead pointer.
    x->elements = nullptr;
    jbox_free(&x->b);
    if (x->text)
        sysmem_freeptr(x->text);
    x->text = nullptr;
    if (x->textstring)
        object_free(x->textstring);
    x->textstring = nullptr;
}

void attr(t_kivclass *c, const char *name, const char *key, const char *type, const char *value)
{
    // The value is written as text and parsed into the given type: "0. 0. 200. 200." becomes four
    // floats.
    class_attr_addattr_parse(c, name, key, sym(type), 0, value);
}

// Label and category of an attribute, translated.
void shown(t_kivclass *c, const char *name, const char *label, const char *category)
{
    class_attr_addattr_format(c, name, "label", sym("symbol"), 0, "s", gensym_tr(label));
    class_attr_addattr_format(c, name, "category", sym("symbol"), 0, "s", gensym_tr(category));
}

} // namespace

char *markup_escapedtext_util(const char *text)
{
    const char *t = text ? text : "";
    // Nothing to escape is the short way out, but the result is still a new block, so the caller
    // frees it in both cases.
    if (!std::strpbrk(t, "&<>"))
        return copy_block(t);
    std::string out;
    // The ampersand has to go first, because each replacement begins with one: done later, this
    // pass would escape the replacements for < and > again. Text that is already escaped gets
    // escaped a second time.
    for (const char *p = t; *p; ++p)
        out += *p == '&' ? "&#0038;" : std::string(1, *p);
    std::string lt;
    for (char ch : out)
        lt += ch == '<' ? "&#0060;" : std::string(1, ch);
    std::string gt;
    for (char ch : lt)
        gt += ch == '>' ? "&#0062;" : std::string(1, ch);
    return copy_block(gt.c_str());
}

void markup_initclass(void)
{
    // Further calls do nothing, so callers need not keep track.
    if (s_class)
        return;
    // markup_layout creates a "layout" object by name, so that class must exist before a box can
    // show text.
    layout_initclass();
    // A class already registered under this name is taken over instead of being registered twice.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("markup"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c =
        class_new("markup", fm(markup_new), fm(markupbox_free), long(sizeof(t_markup)), nullptr, A_GIMME, 0);
    // Makes the class hand its constructor a dictionary, which markup_new insists on.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // Gives the box its font attributes; markup_layout reads the name and size from them.
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, fm(markup_set), "set", A_GIMME, 0);
    class_addmethod(c, fm(markup_append), "append", A_GIMME, 0);
    class_addmethod(c, fm(markup_appendset), "appendset", A_GIMME, 0);
    class_addmethod(c, fm(markup_prepend), "prepend", A_GIMME, 0);
    // A_CANT marks methods with raw C arguments, here a char pointer. They can be called from code
    // but not by a message in a patcher.
    class_addmethod(c, fm(markup_prepend2), "prepend2", A_CANT, 0);
    class_addmethod(c, fm(markup_bang), "bang", 0);
    class_addmethod(c, fm(markup_define_element), "define_element", A_GIMME, 0);
    class_addmethod(c, fm(markup_undefine_element), "undefine_element", A_SYM, 0);
    class_addmethod(c, fm(markup_escapedtext), "escapedtext", A_CANT, 0);
    class_addmethod(c, fm(markup_getattrtext), "getattrtext", A_CANT, 0);
    class_addmethod(c, fm(markup_action), "action", A_CANT, 0);
    class_addmethod(c, fm(markup_test), "__test", 0);
    class_addmethod(c, fm(markup_assist), "assist", A_CANT, 0);
    class_addmethod(c, fm(markup_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(markup_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(markup_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(markup_nothing), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(markup_nothing), "patcherview_invis", A_CANT, 0);

    attr(c, "patching_rect", "default", "float64", "0. 0. 200. 200.");

    class_addattr(c, attr_offset_new("border", sym("long"), 0, nullptr, fm(border_set),
                                     long(offsetof(t_markup, border))));
    shown(c, "border", "Border Size", "Appearance");
    attr(c, "border", "save", "long", "1");
    attr(c, "border", "paint", "long", "1");

    // Both accessors are given, so the offset of 0 is not used: text is read and written only
    // through text_get and text_set.
    class_addattr(c, attr_offset_new("text", sym("atom"), 0, fm(text_get), fm(text_set), 0));
    shown(c, "text", "Source Text", "Text");
    attr(c, "text", "style", "symbol", "text_large_stringobject");
    for (const char *k : {"save", "paint", "basic"})
        attr(c, "text", k, "long", "1");

    struct Colour {
        const char *name, *label, *def;
        size_t offset;
    };
    for (const Colour &k :
         {Colour{"bgcolor", "Background Color", "0. 0. 0. 0.", offsetof(t_markup, bgcolor)},
          Colour{"textcolor", "Text Color", "0. 0. 0. 1.", offsetof(t_markup, textcolor)},
          Colour{"linkcolor", "Link Color", "0. 0. 1. 1.", offsetof(t_markup, linkcolor)}}) {
        // Each colour is an array of four doubles at its offset, in the order red, green, blue,
        // alpha.
        class_addattr(c, attr_offset_array_new(k.name, sym("float64"), 4, 0, nullptr,
                                               fm(jgraphics_attr_setrgba), 0, long(k.offset)));
        shown(c, k.name, k.label, "Color");
        attr(c, k.name, "style", "symbol", "rgba");
        attr(c, k.name, "default", "float64", k.def);
        for (const char *f : {"save", "paint", "basic"})
            attr(c, k.name, f, "long", "1");
    }

    // The listener is an object pointer, meaningful only while the program runs, so it is hidden
    // and not marked for saving.
    class_addattr(c, attr_offset_new("listener", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_markup, listener))));
    attr(c, "listener", "invisible", "long", "1");
    class_addattr(c, attr_offset_new("listenermessage", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_markup, listenermessage))));
    attr(c, "listenermessage", "invisible", "long", "1");

    struct Flag {
        const char *name, *label, *def;
        size_t offset;
        bool paint;
    };
    // The last field marks what changes the look. The two link styles need a new layout, which
    // markup_notify starts for "paint" attributes; the two href modes are read only when a link is
    // followed.
    for (const Flag &k :
         {Flag{"linkunderline", "Underline Links", "1", offsetof(t_markup, linkunderline), true},
          Flag{"linkbold", "Links in Boldface", "0", offsetof(t_markup, linkbold), true},
          Flag{"preservehref", "Output HREFs as Symbols", "0", offsetof(t_markup, preservehref), false},
          Flag{"evaluatehref", "Evaluate HREFs as Messages", "0", offsetof(t_markup, evaluatehref), false}}) {
        // Without accessors the value is read and written straight at the offset, so these fields
        // must have the size of a char.
        class_addattr(c, attr_offset_new(k.name, sym("char"), 0, nullptr, nullptr, long(k.offset)));
        shown(c, k.name, k.label, "Text");
        attr(c, k.name, "style", "symbol", "onoff");
        attr(c, k.name, "default", "char", k.def);
        attr(c, k.name, "save", "long", "1");
        if (k.paint)
            attr(c, k.name, "paint", "long", "1");
    }

    class_addattr(c, attr_offset_new("justification", sym("long"), 0, nullptr, fm(justification_set),
                                     long(offsetof(t_markup, justification))));
    shown(c, "justification", "Justification", "Text");
    attr(c, "justification", "style", "symbol", "enumindex");
    // The position in this list is the stored number: left 0, center 1, right 2. Reordering it
    // would change the meaning of saved boxes.
    class_attr_addattr_format(c, "justification", "enumvals", sym("atom"), 0, "sss", gensym_tr("left"),
                              gensym_tr("center"), gensym_tr("right"));
    attr(c, "justification", "default", "long", "0");
    attr(c, "justification", "save", "long", "1");
    attr(c, "justification", "paint", "long", "1");

    // Read when a view's component is made, so a change shows only in the next view.
    class_addattr(c, attr_offset_new("noviewport", sym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_markup, noviewport))));
    attr(c, "noviewport", "save", "long", "1");
    attr(c, "noviewport", "invisible", "long", "1");

    class_register(sym("box"), c);
    // Set last, so that s_class is non-null only for a class that is complete and registered.
    s_class = c;
}
