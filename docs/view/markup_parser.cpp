/*
 * Runs a markup text through Expat and reports it to the output callbacks as styled pieces of text
 * and links. markup_initparsing wraps the text in a root tag and resets the state; markup_parse
 * then feeds it whole, and the handlers do the work. Plain text gathers in pending until the next
 * tag, while text inside an anchor, a link or a caller's element gathers in collected until that
 * tag ends. Nested b, i and u tags are counted, and font tags form a stack over the initial font.
 */
#include "docs/view/layout.h"

#include "kiv_memory.h"
#include "kiv_symbols.h"
#include "kiv_translation.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

namespace
{

// Appends as much of s as fits in a buffer of LAYOUT_BUFSIZE bytes, whole
// UTF-8 characters only, so that a cut text stays valid UTF-8.
void append_bounded(char *buf, const char *s, size_t n)
{
    size_t len = std::strlen(buf);
    size_t room = LAYOUT_BUFSIZE - 1 - len;
    if (n > room) {
        n = room;
        // s[n] is the first byte left out; while it is a continuation byte, the cut lies inside a
        // character. With room for 2 bytes, "aé" (61 C3 A9) is first cut at A9, steps back to C3
        // and keeps "a".
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buf + len, s, n);
    buf[len + n] = 0;
}

void append_bounded(char *buf, const char *s)
{
    append_bounded(buf, s, std::strlen(s));
}

void set_bounded(char *buf, const char *s)
{
    buf[0] = 0;
    append_bounded(buf, s);
}

bool color_given(const t_jrgba &c)
{
    return c.red != 0 || c.green != 0 || c.blue != 0 || c.alpha != 0;
}

// Interns the tag name with ASCII letters lowered, so B and b give one symbol and end_tag can
// compare pointers. Names in the elements table need lower case to be found. A name longer than
// 511 bytes is cut.
t_symbol *tag_symbol(const XML_Char *name)
{
    char buf[512];
    size_t i = 0;
    for (; name[i] && i < sizeof buf - 1; ++i) {
        char c = name[i];
        buf[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    buf[i] = 0;
    return gensym(buf);
}

t_fonttag *font_at(t_layout *x, t_atom_long i)
{
    return static_cast<t_fonttag *>(linklist_getindex(x->fonts, i));
}

t_fonttag *pop_font(t_layout *x)
{
    t_atom_long last = linklist_getsize(x->fonts) - 1;
    t_fonttag *t = font_at(x, last);
    linklist_chuckindex(x->fonts, last);
    return t;
}

// Walks from the innermost font outwards until both face and size are found, so a tag that gives
// one inherits the other. With a font of size 18 and inside it one that has just a face, the
// result is that face at 18. What no record gives stays null or -1.
t_markup_style current_style(t_layout *x, bool linkmode)
{
    t_markup_style st{};
    st.face = nullptr;
    st.size = -1;
    for (t_atom_long i = x->fonts ? linklist_getsize(x->fonts) : 0; --i >= 0 && (!st.face || st.size < 0);) {
        t_fonttag *t = font_at(x, i);
        if (!st.face && t->face && t->face->name[0])
            st.face = t->face;
        if (st.size < 0 && t->size != -1)
            st.size = t->size;
    }
    st.bold = linkmode ? x->linkbold != 0 : x->bold != 0;
    st.italic = x->italic != 0;
    st.underline = linkmode ? x->linkunderline != 0 : x->underline != 0;
    return st;
}

t_jrgba current_colour(t_layout *x, bool linkmode)
{
    // An open element decides the colour alone: its own, or the link colour when it has none,
    // whatever fonts surround it.
    if (x->element)
        return x->element->hascolor ? x->element->color : x->linkcolor;
    if (linkmode)
        return x->linkcolor;
    for (t_atom_long i = x->fonts ? linklist_getsize(x->fonts) : 0; --i >= 0;) {
        t_fonttag *t = font_at(x, i);
        if (color_given(t->color))
            return t->color;
    }
    return t_jrgba{0, 0, 0, 0};
}

// A piece of text in the current font (normal or link mode) and colour.
void emit_text(t_layout *x, const char *text, bool linkfont, bool linkcolour)
{
    if (!x->out.text)
        return;
    t_markup_style st = current_style(x, linkfont);
    st.color = current_colour(x, linkcolour);
    x->out.text(x->out.ctx, text, &st);
}

// Both tag handlers call this before they touch the style state, so waiting text goes out in the
// style it was written in.
void flush_pending(t_layout *x)
{
    if (!x->pending[0])
        return;
    emit_text(x, x->pending, false, false);
    x->pending[0] = 0;
}

void append_link(t_layout *x, bool linkfont)
{
    if (!x->out.link)
        return;
    t_markup_style st = current_style(x, linkfont);
    st.color = current_colour(x, true);
    x->out.link(x->out.ctx, x->collected, x->target, x->title, &st);
}

void start_tag(void *data, const XML_Char *name, const XML_Char **atts)
{
    auto *x = static_cast<t_layout *>(data);
    flush_pending(x);
    t_symbol *tag = tag_symbol(name);
    const char *t = tag->name;
    if (!std::strcmp(t, "b")) {
        ++x->bold;
    } else if (!std::strcmp(t, "i")) {
        ++x->italic;
    } else if (!std::strcmp(t, "u")) {
        ++x->underline;
    } else if (!std::strcmp(t, "a")) {
        ++x->anchors;
        x->collected[0] = x->target[0] = x->title[0] = 0;
        for (const XML_Char **a = atts; a[0]; a += 2) {
            if (!strcasecmp(a[0], "href"))
                set_bounded(x->target, a[1]);
            else if (!std::strcmp(a[0], "title"))
                set_bounded(x->title, a[1]);
        }
    } else if (!std::strcmp(t, "font")) {
        auto *f = static_cast<t_fonttag *>(sysmem_newptr(sizeof(t_fonttag)));
        if (!f)
            return;
        *f = t_fonttag{gensym(""), -1, {0, 0, 0, 0}};
        for (const XML_Char **a = atts; a[0]; a += 2) {
            if (!std::strcmp(a[0], "face"))
                f->face = gensym(a[1]);
            else if (!std::strcmp(a[0], "size")) {
                // Beyond any useful point size a value is only a way to
                // overflow: clamp it.
                long v = std::strtol(a[1], nullptr, 10);
                // -1 keeps its meaning of not given; other negatives become 0, so "-5" gives 0 and
                // "20000" gives 10000.
                f->size = v == -1 ? -1 : int32_t(v < 0 ? 0 : v > 10000 ? 10000 : v);
            } else if (!std::strcmp(a[0], "color"))
                layout_hexcolorstring2jrgba(a[1], &f->color);
        }
        linklist_append(x->fonts, f);
    } else if (!std::strcmp(t, "link")) {
        ++x->links;
        // The target becomes a message of attribute names and values, such as "link name foo " for
        // a name attribute of foo, when mayquote leaves the value as it is.
        set_bounded(x->target, "link ");
        for (const XML_Char **a = atts; a[0]; a += 2) {
            append_bounded(x->target, a[0]);
            append_bounded(x->target, " ");
            append_bounded(x->target, mayquote(a[1]));
            append_bounded(x->target, " ");
        }
        x->collected[0] = x->title[0] = 0;
    } else if (x->elements && !x->element) {
        // Reached when no element is open, so elements do not nest: a tag of the table inside
        // another one just adds its text to the outer one.
        t_object *found = nullptr;
        if (hashtab_lookup(x->elements, tag, &found) == 0 && found) {
            auto *e = reinterpret_cast<t_element *>(found);
            x->collected[0] = x->title[0] = 0;
            x->element = e;
            x->bold += e->bold != 0;
            x->italic += e->italic != 0;
            x->underline += e->underline != 0;
        }
    }
}

void end_tag(void *data, const XML_Char *name)
{
    auto *x = static_cast<t_layout *>(data);
    flush_pending(x);
    t_symbol *tag = tag_symbol(name);
    const char *t = tag->name;
    if (!std::strcmp(t, "b")) {
        --x->bold;
    } else if (!std::strcmp(t, "i")) {
        --x->italic;
    } else if (!std::strcmp(t, "u")) {
        --x->underline;
    } else if (!std::strcmp(t, "a")) {
        if (x->anchors > 0) {
            --x->anchors;
            append_link(x, true);
        }
    } else if (!std::strcmp(t, "br")) {
        emit_text(x, "\r", false, false);
    } else if (!std::strcmp(t, "font")) {
        // The bottom record is the initial font, which stays so that text after the last closing
        // tag still has it to fall back on.
        if (linklist_getsize(x->fonts) > 1)
            sysmem_freeptr(pop_font(x));
    } else if (!std::strcmp(t, "link")) {
        if (x->links > 0) {
            --x->links;
            x->title[0] = 0;
            append_link(x, true);
        }
    } else if (x->element && tag == x->element->name) {
        t_element *e = x->element;
        if (e->link) {
            // The collected text stands in for the format's first "%s" as
            // plain text: a format is never handed to printf, so other
            // conversions in it are kept as written.
            std::string format = e->format ? e->format->name : "%s";
            // The format "help %s" and the collected text "dict" give the target "help dict";
            // without a "%s" the format is the whole target, and a null format gives the collected
            // text alone.
            size_t at = format.find("%s");
            std::string target = at == std::string::npos
                                     ? format
                                     : format.substr(0, at) + x->collected + format.substr(at + 2);
            set_bounded(x->target, target.c_str());
            x->title[0] = 0;
            // false picks the normal bold and underline counts, which include the element's own
            // flags, in place of the link style.
            append_link(x, false);
        } else {
            std::string text = x->collected;
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            emit_text(x, text.c_str(), false, false);
        }
        x->bold -= e->bold != 0;
        x->italic -= e->italic != 0;
        x->underline -= e->underline != 0;
        x->element = nullptr;
    }
}

// Folds white space within the call to single blanks and appends the result to the buffer in use.
// s has no terminator, so len bounds the reads. Expat may split one text over several calls, hence
// the appending.
void character_data(void *data, const XML_Char *s, int len)
{
    auto *x = static_cast<t_layout *>(data);
    // Expat hands over valid UTF-8: decode it enough to find the white
    // space characters beyond ASCII.
    std::string collapsed;
    bool inspace = false;
    for (int i = 0; i < len;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte, and each further byte adds six. E2 80
        // 83 goes 2, 0x80, 0x2003, an em space.
        wint_t code = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n && i + k < len; ++k)
            code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (std::iswspace(code)) {
            if (!inspace)
                collapsed += ' ';
            inspace = true;
        } else {
            collapsed.append(s + i, size_t(std::min(n, len - i)));
            inspace = false;
        }
        i += n;
    }
    bool collecting = x->anchors > 0 || x->links > 0 || x->element;
    append_bounded(collecting ? x->collected : x->pending, collapsed.c_str());
}

void free_fonts(t_layout *x)
{
    if (!x->fonts)
        return;
    while (linklist_getsize(x->fonts) > 0)
        sysmem_freeptr(pop_font(x));
    object_free(x->fonts);
    x->fonts = nullptr;
}

void free_parse(t_layout *x)
{
    if (x->parser)
        XML_ParserFree(x->parser);
    x->parser = nullptr;
    if (x->wrapped)
        sysmem_freeptr(x->wrapped);
    x->wrapped = nullptr;
}

} // namespace

void markup_init(t_layout *x)
{
    x->justification = 0;
    x->fonts = nullptr;
    x->parser = nullptr;
    x->wrapped = nullptr;
    x->component = nullptr;
    x->out = t_markup_output{};
    x->initface = gensym("");
    x->initsize = 12;
    x->initcolor = t_jrgba{0, 0, 0, 1};
    x->linkbold = x->linkunderline = 0;
    x->linkcolor = t_jrgba{0, 0, 1, 1};
    x->bold = x->italic = x->underline = x->anchors = x->links = 0;
    x->target[0] = x->collected[0] = x->pending[0] = x->title[0] = 0;
    x->element = nullptr;
    x->elements = nullptr;
}

void markup_free(t_layout *x)
{
    free_fonts(x);
    free_parse(x);
}

void markup_initparsing(t_layout *x, const char *text, t_hashtab *elements)
{
    free_parse(x);
    free_fonts(x);
    if (!text)
        text = "";
    x->parser = XML_ParserCreate(nullptr);
    if (x->parser) {
        XML_SetUserData(x->parser, x);
        XML_SetElementHandler(x->parser, start_tag, end_tag);
        XML_SetCharacterDataHandler(x->parser, character_data);
    }
    size_t n = std::strlen(text);
    x->wrapped = static_cast<char *>(sysmem_newptr(long(n + 16)));
    if (x->wrapped) {
        // The root tag lets the text hold several tags side by side, which XML does not allow at
        // the top level, and its end tag flushes the last pending text. The wrapping needs 12
        // bytes more than n, the copied terminator included: "hi" gives 13 characters and a zero.
        std::memcpy(x->wrapped, "<foo>", 5);
        std::memcpy(x->wrapped + 5, text, n);
        std::memcpy(x->wrapped + 5 + n, "</foo>", 7);
    }
    x->target[0] = x->collected[0] = x->pending[0] = x->title[0] = 0;
    x->bold = x->italic = x->underline = x->anchors = x->links = 0;
    x->element = nullptr;
    x->fonts = linklist_new();
    if (auto *f = static_cast<t_fonttag *>(sysmem_newptr(sizeof(t_fonttag)))) {
        *f = t_fonttag{x->initface, x->initsize, x->initcolor};
        linklist_append(x->fonts, f);
    }
    x->elements = elements;
}

t_atom_long markup_parse(t_layout *x)
{
    if (!x->parser || !x->wrapped)
        return 0;
    // The last argument marks the buffer as final, so unclosed tags count as errors, and another
    // parse needs a new markup_initparsing. Pieces sent before an error stay in the output.
    return XML_Parse(x->parser, x->wrapped, int(std::strlen(x->wrapped)), 1) == XML_STATUS_OK ? 1 : 0;
}

t_element *element_new(t_symbol *name, t_symbol *format, t_atom_long link, t_atom_long bold,
                       t_atom_long italic, t_atom_long underline, t_jrgba color)
{
    auto *e = static_cast<t_element *>(sysmem_newptr(sizeof(t_element)));
    if (!e)
        return nullptr;
    e->name = name;
    e->format = format;
    e->link = link;
    e->bold = bold;
    e->underline = underline;
    e->italic = italic;
    e->color = color;
    e->hascolor = color_given(color) ? 1 : 0;
    return e;
}

// Bad input still leaves a colour: "red" has three characters and gives opaque black, which
// through its alpha of 1 counts as given and hides the colours of outer fonts. A character that is
// no hex digit counts as 0.
void layout_hexcolorstring2jrgba(const char *text, t_jrgba *color)
{
    if (!color)
        return;
    *color = t_jrgba{0, 0, 0, 1};
    if (!text)
        return;
    if (*text == '#')
        ++text;
    if (std::strlen(text) != 6)
        return;
    auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : 0;
    };
    double *parts[3] = {&color->red, &color->green, &color->blue};
    // For "FF8000" red is (15*16+15)/255 = 1, green (8*16+0)/255, about 0.502, and blue 0.
    for (int i = 0; i < 3; ++i)
        *parts[i] = (digit(text[2 * i]) * 16 + digit(text[2 * i + 1])) / 255.0;
}
