/*
 * Puts the markup parser behind a kernel object whose output is a MarkupComponent's hypertext. The
 * parser reports its pieces through the callbacks in t_markup_output; the functions here convert
 * face, size, styles and colour to toolkit types and append the result. A caller sets the
 * component, then the initial font and link style, calls initparsing to empty the hypertext and
 * prepare the parser, and then parse. layout_initclass has to run first, because layout_new
 * allocates from the class it stores.
 */
#include "docs/view/layout.h"

#include "docs/view/MarkupComponent.h"
#include "graphics/jgraphics_juce.h"
#include "kiv_class.h"
#include "kiv_symbols.h"

namespace
{

t_kivclass *s_class = nullptr;

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

HypertextComponent *hypertext(t_layout *x)
{
    // Without a component this gives null, and the callbacks then drop their pieces while the
    // parse itself still runs.
    return x->component ? x->component->getLayout() : nullptr;
}

juce::Font toolkit_font(const t_markup_style *st)
{
    int style = juce::Font::plain;
    if (st->bold)
        style |= juce::Font::bold;
    if (st->italic)
        style |= juce::Font::italic;
    if (st->underline)
        style |= juce::Font::underlined;
    juce::Font f(st->face ? juce::String::fromUTF8(st->face->name)
                          : juce::Font::getDefaultSansSerifFontName(),
                 12.0f, style);
    // A negative size means that no size was given and becomes 12 points; withPointHeight replaces
    // the 12.0f height set above.
    return f.withPointHeight(float(st->size < 0 ? 12 : st->size));
}

void component_text(void *ctx, const char *text, const t_markup_style *st)
{
    if (HypertextComponent *h = hypertext(static_cast<t_layout *>(ctx)))
        h->appendText(juce::String::fromUTF8(text), toolkit_font(st), juce_color_from_jrgba(&st->color));
}

void component_link(void *ctx, const char *text, const char *url, const char *title, const t_markup_style *st)
{
    if (HypertextComponent *h = hypertext(static_cast<t_layout *>(ctx)))
        h->appendLink(juce::String::fromUTF8(text), juce::String::fromUTF8(url),
                      juce::String::fromUTF8(title), toolkit_font(st), juce_color_from_jrgba(&st->color));
}

void *layout_new(void)
{
    auto *x = static_cast<t_layout *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    markup_init(x);
    // markup_init clears the whole output record, so the callbacks have to be filled in after it.
    x->out.ctx = x;
    x->out.text = component_text;
    x->out.link = component_link;
    return x;
}
void layout_free(t_layout *x)
{
    markup_free(x);
}

void layout_setcomponent(t_layout *x, MarkupComponent *c)
{
    // Borrowed pointer: layout_free does not delete the component, and a caller passes null before
    // deleting it while the layout lives on.
    x->component = c;
}

void layout_setjustification(t_layout *x, t_atom_long code)
{
    x->justification = code;
    // Reaches just the component attached at this moment, so setcomponent comes first; a code
    // other than 1 or 2 gives left.
    if (HypertextComponent *h = hypertext(x))
        h->setJustification(code == 1   ? juce::Justification::centred
                            : code == 2 ? juce::Justification::right
                                        : juce::Justification::left);
}

void layout_setinitialfont(t_layout *x, t_symbol *face, t_atom_long size, const t_jrgba *color)
{
    // initparsing copies these into the bottom font record, so a change made after it waits for
    // the next parse.
    x->initface = face ? face : gensym("");
    x->initsize = int32_t(size);
    if (color)
        x->initcolor = *color;
}

void layout_setlinkstyle(t_layout *x, t_atom_long bold, t_atom_long underline, const t_jrgba *color)
{
    x->linkbold = bold;
    x->linkunderline = underline;
    if (color)
        x->linkcolor = *color;
}

void layout_initparsing(t_layout *x, const char *text, t_hashtab *elements)
{
    markup_initparsing(x, text, elements);
    if (x->component) {
        if (juce::Viewport *v = x->component->getViewport())
            v->setViewPosition(0, 0);
        x->component->getLayout()->clear();
    }
}

t_atom_long layout_parse(t_layout *x)
{
    return markup_parse(x);
}

void layout_setbgcolor(t_layout *x, const t_jrgba *color)
{
    if (x->component && color)
        x->component->setBackgroundColor(juce_color_from_jrgba(color));
}

} // namespace

void layout_initclass(void)
{
    if (s_class)
        return;
    if (t_kivclass *existing = class_findbyname(gensym("nobox"), gensym("layout"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("layout", fm(layout_new), fm(layout_free), sizeof(t_layout), nullptr, 0);
    class_addmethod(c, fm(layout_setcomponent), "setcomponent", A_CANT, 0);
    class_addmethod(c, fm(layout_setjustification), "setjustification", A_CANT, 0);
    class_addmethod(c, fm(layout_setinitialfont), "setinitialfont", A_CANT, 0);
    class_addmethod(c, fm(layout_setlinkstyle), "setlinkstyle", A_CANT, 0);
    class_addmethod(c, fm(layout_setbgcolor), "setbgcolor", A_CANT, 0);
    class_addmethod(c, fm(layout_initparsing), "initparsing", A_CANT, 0);
    class_addmethod(c, fm(layout_parse), "parse", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}
