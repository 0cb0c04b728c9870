// A box's two rectangles and the one setter all changes pass through, with
// the size rules of the box; presentation on and off; default sizes; and the
// fonts of text boxes, whose height follows their text and whose width can
// follow a wanted number of lines.

#include "model/boxes/jbox_internal.h"

#include "kernel/prefs/style_generation.h"
#include "kiv_fontinfo.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

struct t_layout {
    double needwidth = 0, needheight = 0, minwidth = 0, minheight = 0;
    long lines = 0;
};

// Gives false for a box without a text field or when the measuring call fails. `out` is then left
// as it was, because the results are gathered in `l` and copied only at the end.
bool layout(t_jbox *b, double width, double height, t_layout &out)
{
    if (!b->textfield)
        return false;
    t_layout l;
    if (patcherseam_textfield_getlayoutinfo(b->textfield, width, height, &l.needwidth, &l.needheight,
                                            &l.lines, &l.minwidth, &l.minheight) != 0)
        return false;
    // Numbers that are not finite become 0 here, so the size arithmetic of the callers can't be
    // poisoned by a NaN. The two minimum values are also kept from going below 0.
    l.needwidth = jbox_finite(l.needwidth);
    l.needheight = jbox_finite(l.needheight);
    l.minwidth = std::max(0.0, jbox_finite(l.minwidth));
    l.minheight = std::max(0.0, jbox_finite(l.minheight));
    out = l;
    return true;
}

// The text measurement record kept across a font change.
struct t_textmeasures {
    double lines_patching;
    double lines_presentation;
    // Needed text width divided by the box width, as jbox_measuretext works it out. 0 stands for
    // "nothing measured" and makes jbox_fontfixwidth keep the width.
    double ratio_patching;
    double ratio_presentation;
    // Set only when the box was in presentation at measuring time. The presentation fields mean
    // nothing otherwise.
    char has_presentation;
};

// The message goes out through the patcher, so a box that is in no patcher yet tells nobody.
void notify(t_jbox *b, t_symbol *msg)
{
    if (b->patcher)
        patcherseam_boxnotify(b->patcher, &b->ob, msg);
}

bool is_number(const t_atom *a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

} // namespace

// ---------------------------------------------------------------- rectangles

t_kiv_err jbox_setrect_fromatoms(t_object *box, t_symbol *name, long argc, t_atom *argv)
{
    t_jbox *b = jbox_cast(box);
    t_rect *r = jbox_rectfor(b, name);
    if (!b || !argv || argc < 1)
        return -1;
    // A name that is not one of the box's rectangles counts as success with nothing done. Only a
    // missing box or missing atoms is an error.
    if (!r)
        return 0;
    // Starting from the stored values lets a short list change only its first fields: two atoms
    // move the box and keep its size. Atoms after the fourth are ignored.
    double v[4] = {r->x, r->y, r->width, r->height};
    // Atoms that are not numbers, or numbers that are not finite, leave
    // that value as it was.
    for (long i = 0; i < argc && i < 4; i++)
        if (is_number(argv + i) && std::isfinite(atom_getfloat(argv + i)))
            v[i] = atom_getfloat(argv + i);
    jbox_setrect(box, name, v[0], v[1], v[2], v[3]);
    return 0;
}

// The order is: clean the numbers, let jbox_checksize correct the size, store, then notify. What
// gets stored can therefore differ from what was asked for, and callers that need the final size
// must read the rectangle again.
void jbox_setrect(t_object *box, t_symbol *name, double x, double y, double width, double height)
{
    t_jbox *b = jbox_cast(box);
    t_rect *stored = jbox_rectfor(b, name);
    if (!stored)
        return;
    const t_jbox_syms &s = jbox_syms();
    // A rectangle is never stored with a size that is not a finite,
    // non-negative number, whatever the state of measuring.
    t_rect r = {jbox_finite(x, stored->x), jbox_finite(y, stored->y), std::max(0.0, jbox_finite(width)),
                std::max(0.0, jbox_finite(height))};
    jbox_checksize(box, name, &r);
    // Cleaned a second time because jbox_checksize may have brought in new values from the class's
    // own method or from the limit attributes. A maximum width of -1, for instance, would leave -1
    // here, which becomes 0.
    r.width = std::max(0.0, jbox_finite(r.width));
    r.height = std::max(0.0, jbox_finite(r.height));
    // Compared after the size check, so a request that is corrected back to the present rectangle
    // causes no notification or redraw.
    if (r.x == stored->x && r.y == stored->y && r.width == stored->width && r.height == stored->height)
        return;
    *stored = r;
    const bool patching = name == s.patching_rect;
    if (patching)
        jbox_io(box);
    notify(b, name);
    t_jpatcher *p = jbox_patcher(box);
    // The rest matters only for a patching change inside a patcher that itself sits in a box:
    // moving a jinlet or joutlet there has to be passed on to the matching inlet or outlet of that
    // parent box.
    if (!patching || !p || !p->box)
        return;
    t_object *parentbox = p->box;
    t_symbol *cname = object_classname(box);
    t_object *io = nullptr;
    if (cname == s.jinlet && jinlet_get_inlet(box, &io) == 0 && io)
        jbox_moveinlet(parentbox, io);
    else if (cname == s.joutlet && joutlet_get_outlet(box, &io) == 0 && io)
        jbox_moveoutlet(parentbox, io);
    patcherseam_box_redrawkind(box, 2);
    // Peers are left alone while the patcher is being freed.
    if (!p->freeing)
        patcherseam_box_redrawpeers(box);
}

// Corrects `rect` in place and stores nothing. The steps run from general to specific: the class's
// own method, the minimum, the maximum, then the text. A later step overrides an earlier one.
void jbox_checksize(t_object *box, t_symbol *name, t_rect *rect)
{
    t_jbox *b = jbox_cast(box);
    t_rect *stored = jbox_rectfor(b, name);
    if (!stored || !rect)
        return;
    const t_jbox_syms &s = jbox_syms();
    // While the deferred bit is set, the size is taken as given. jbox_validaterects also does
    // nothing in that state.
    if (b->textstate & JBOX_TEXTSTATE_DEFERRED)
        return;
    // A pure move of a ready box is not checked.
    if ((b->textstate & JBOX_TEXTSTATE_READY) && !(b->textstate & JBOX_TEXTSTATE_VALIDATING) &&
        stored->width > 0 && stored->height > 0 && stored->width == rect->width &&
        stored->height == rect->height)
        return;
    // An empty presentation rectangle is the normal state of a box outside presentation. Without
    // this exit the minimum size would blow it up again.
    if (name == s.presentation_rect && rect->width == 0 && rect->height == 0 && !b->presentation)
        return;
    // The class's method may change the rectangle itself. A result of 0 means the size is settled
    // and skips all the limits below; any other result lets them apply.
    if (method fn = zgetfn(box, s.oksize)) {
        const auto r = jbox_fn<t_atom_long (*)(t_object *, t_rect *, t_symbol *)>(fn)(box, rect, name);
        if (r == 0)
            return;
    }
    long ac = 0;
    t_atom *av = nullptr;
    // The values come back in memory that this function has to free, which is done even when there
    // are too few of them. A minimum that is not finite counts as 0 and so has no effect.
    if (object_attr_attr_getvalueof(box, s.patching_size, s.min, &ac, &av) == 0 && ac >= 2 && av) {
        rect->width = std::max(rect->width, jbox_finite(atom_getfloat(av), 0));
        rect->height = std::max(rect->height, jbox_finite(atom_getfloat(av + 1), 0));
    }
    if (av)
        sysmem_freeptr(av);
    ac = 0;
    av = nullptr;
    // Applied after the minimum, so the maximum wins when the two conflict: a minimum width of 50
    // with a maximum of 40 gives 40.
    if (object_attr_attr_getvalueof(box, s.patching_size, s.max, &ac, &av) == 0 && ac >= 2 && av) {
        const double mw = atom_getfloat(av), mh = atom_getfloat(av + 1);
        if (std::isfinite(mw))
            rect->width = std::min(rect->width, mw);
        if (std::isfinite(mh))
            rect->height = std::min(rect->height, mh);
    }
    if (av)
        sysmem_freeptr(av);
    if (b->textfield && !b->growboth) {
        t_layout l;
        if (!layout(b, rect->width, rect->height, l))
            return;
        // A wider box may wrap into fewer lines, so the layout is measured again before its height
        // is used.
        if (l.minwidth > rect->width) {
            rect->width = l.minwidth;
            if (!layout(b, rect->width, rect->height, l))
                return;
        }
        // The height is replaced, not just raised: if 100 was asked for and the text needs 22 with
        // a minimum of 18, the box becomes 22 high.
        rect->height = std::max(l.needheight, l.minheight);
    }
}

void jbox_validaterects(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b || (b->textstate & JBOX_TEXTSTATE_DEFERRED))
        return;
    const t_jbox_syms &s = jbox_syms();
    // Setting a rectangle to its present size would count as a pure move and go unchecked. This
    // bit switches that shortcut off for the two calls below, and must be cleared afterwards.
    b->textstate |= JBOX_TEXTSTATE_VALIDATING;
    const t_rect p = b->patching_rect;
    jbox_setrect(box, s.patching_rect, p.x, p.y, p.width, p.height);
    if (b->presentation) {
        const t_rect q = b->presentation_rect;
        jbox_setrect(box, s.presentation_rect, q.x, q.y, q.width, q.height);
    }
    b->textstate &= ~JBOX_TEXTSTATE_VALIDATING;
}

void jbox_getrect(t_object *box, t_symbol *name, t_rect *out)
{
    t_rect *r = jbox_rectfor(jbox_cast(box), name);
    if (r && out)
        *out = *r;
}

void jbox_setpresentation(t_object *box, long flag)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    // Reduced to 0 or 1 before it is narrowed to a char; a flag of 256 could otherwise turn into
    // 0.
    const char want = flag ? 1 : 0;
    if (b->presentation == want)
        return;
    const t_jbox_syms &s = jbox_syms();
    // Must be set before the rectangle: jbox_checksize lets an all-zero presentation rectangle
    // through only when this flag is already off.
    b->presentation = want;
    if (want) {
        // A box entering presentation starts at its patching position and size.
        const t_rect p = b->patching_rect;
        jbox_setrect(box, s.presentation_rect, p.x, p.y, p.width, p.height);
    } else {
        jbox_setrect(box, s.presentation_rect, 0, 0, 0, 0);
    }
    notify(b, s.presentation);
}

// Picks a rectangle name from a message's arguments: a view gives the one it currently shows, a
// symbol is returned as it is, and anything else means the patching rectangle. The symbol is not
// checked, so callers must still ask jbox_rectfor. `viewout` is written only for an object
// argument and has to be initialised by the caller.
t_symbol *jbox_whichviewrect(t_symbol *, long argc, t_atom *argv, t_object **viewout)
{
    const t_jbox_syms &s = jbox_syms();
    if (argc < 1 || !argv)
        return s.patching_rect;
    if (atom_gettype(argv) == A_OBJ) {
        t_object *view = static_cast<t_object *>(atom_getobj(argv));
        if (viewout)
            *viewout = view;
        return (view && object_attr_getlong(view, s.presentation)) ? s.presentation_rect : s.patching_rect;
    }
    if (atom_gettype(argv) == A_SYM) {
        t_symbol *n = atom_getsym(argv);
        return (n && *n->name) ? n : s.patching_rect;
    }
    return s.patching_rect;
}

void jbox_set_to_defaultsize(t_object *box, t_symbol *sel, long argc, t_atom *argv)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    const t_jbox_syms &s = jbox_syms();
    t_dictionary *proto = dictionary_prototypefromclass(object_class(box));
    t_symbol *name = jbox_whichviewrect(sel, argc, argv, nullptr);
    t_rect *r = jbox_rectfor(b, name);
    if (!proto || !r)
        return;
    // Takes only width and height, the third and fourth atoms. A zero or non-finite size counts as
    // absent, so the search goes on to the next key.
    auto read = [&](t_symbol *key, double *w, double *h) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(proto, key, &ac, &av) != 0 || ac < 4 || !av)
            return false;
        *w = atom_getfloat(av + 2);
        *h = atom_getfloat(av + 3);
        return std::isfinite(*w) && std::isfinite(*h) && *w != 0 && *h != 0;
    };
    double w = 0, h = 0;
    // The keys are tried in order: the rectangle's own name, then the patching rectangle if
    // presentation was asked for, then the plain `rect`. With none usable the box keeps its size.
    if (!read(name, &w, &h) && !(name == s.presentation_rect && read(s.patching_rect, &w, &h)) &&
        !read(s.rect, &w, &h))
        return;
    jbox_setrect(box, name, r->x, r->y, w, h);
}

// The comparisons are strict, so rectangles that merely touch do not intersect: a box covering x 0
// to 10 and a rectangle starting at x 10 give 0.
long jbox_intersectsrect(t_object *box, t_symbol *name, const t_rect *rect)
{
    const t_rect *r = jbox_rectfor(jbox_cast(box), name);
    if (!r || !rect)
        return 0;
    return (rect->x < r->x + r->width && r->x < rect->x + rect->width && rect->y < r->y + r->height &&
            r->y < rect->y + rect->height)
               ? 1
               : 0;
}

// Left and top edges belong to the box, right and bottom edges do not. A box at x 10 with width 20
// takes points from 10 up to but not including 30, so a point on the border of two adjoining boxes
// hits just one.
long jbox_intersectspt(t_object *box, t_symbol *name, const t_pt *pt)
{
    const t_rect *r = jbox_rectfor(jbox_cast(box), name);
    if (!r || !pt)
        return 0;
    return (pt->x >= r->x && pt->x < r->x + r->width && pt->y >= r->y && pt->y < r->y + r->height) ? 1 : 0;
}

// ---------------------------------------------------------------- text boxes

void jbox_settext(t_object *box, const char *text)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    patcherseam_textfield_settext(b->textfield, text);
    if (b->useimagebuffer)
        patcherseam_box_redrawkind(box, 2);
}

// Looks for a width at which the text breaks into `linecount` lines. A count of 0 asks for a
// single line only if that does not widen the box too much. Text fields that use an ellipsis are
// left alone.
void jbox_reline(t_object *box, t_symbol *name, long linecount)
{
    t_jbox *b = jbox_cast(box);
    t_rect *rp = jbox_rectfor(b, name);
    if (!rp || !b->textfield || patcherseam_textfield_useellipsis(b->textfield))
        return;
    const long target = linecount > 0 ? linecount : 1;
    const t_rect r = *rp;
    t_layout l;
    if (!layout(b, r.width, r.height, l))
        return;
    // No search is made when there is nothing to count, when there are more than 30 lines, or when
    // the count is already right. The box then only grows to hold its text and never shrinks.
    if (l.lines == 0 || l.lines > 30 || l.lines == target) {
        if (l.needheight > r.height || l.needwidth > r.width) {
            rp->width = std::max(r.width, l.needwidth);
            rp->height = std::max(r.height, l.needheight);
        }
        return;
    }
    if (linecount == 0) {
        t_layout one;
        // A width of 40000 measures the text practically unwrapped. The result is accepted only
        // below 1.2 times the present width plus 100, so a box 100 wide may become just under 220
        // wide.
        if (layout(b, 40000, r.height, one) && one.needwidth < 1.2 * r.width + 100)
            jbox_setrect(box, name, r.x, r.y, one.needwidth, r.height);
        return;
    }
    // Too many lines means the box must get wider, too few means narrower.
    const double step = l.lines > target ? 2 : -2;
    double w = std::max(l.minwidth, r.width);
    double needheight = l.needheight;
    for (;;) {
        w += step;
        t_layout q;
        if (!layout(b, w, r.height, q)) {
            w = std::max(l.minwidth, r.width);
            break;
        }
        needheight = q.needheight;
        if (q.lines == target)
            break;
        // These bounds end the search when no width gives exactly the wanted count. The box then
        // goes back to the width the search started from.
        if (w > 4800 || w < l.minwidth) {
            w = std::max(l.minwidth, r.width);
            break;
        }
    }
    jbox_setrect(box, name, r.x, r.y, w, needheight);
    notify(b, jbox_syms().textchanged);
}

void jbox_bfixwidth(t_object *box, t_symbol *sel, long argc, t_atom *argv)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !b->textfield)
        return;
    const t_jbox_syms &s = jbox_syms();
    t_object *view = nullptr;
    t_symbol *name = jbox_whichviewrect(sel, argc, argv, &view);
    if (!jbox_rectfor(b, name))
        return;
    if (name == s.presentation_rect &&
        (!b->presentation || !(b->presentation_rect.width > 0 && b->presentation_rect.height > 0)))
        return;
    // Without a view to measure against, the width is capped at 600.
    const double maxwidth = view ? patcherseam_maxonscreenwidth(box, view) : 600;
    patcherseam_textfield_sizeboxtofittext(b->textfield, name, jbox_iowidth(box), maxwidth);
    notify(b, s.textchanged);
}

// A negative count means that no line count was asked for, while 0 is a real request to
// jbox_reline. The width fit comes first, so that a line count has the last word on the patching
// width.
void jbox_applylinecounts(t_jbox *b, t_atom_long fixwidth, t_atom_long linecount, t_atom_long plinecount)
{
    const t_jbox_syms &s = jbox_syms();
    if (fixwidth)
        jbox_bfixwidth(&b->ob, nullptr, 0, nullptr);
    if (!b->growboth && linecount >= 0)
        jbox_reline(&b->ob, s.patching_rect, static_cast<long>(linecount));
    if (b->presentation && plinecount >= 0)
        jbox_reline(&b->ob, s.presentation_rect, static_cast<long>(plinecount));
}

// On failure the outputs are not touched, so callers set them beforehand. The ratio is the part of
// the box width the text needs: 80 in a box of 100 gives 0.8.
void jbox_measuretext(t_object *box, t_symbol *name, long *linesout, double *ratioout)
{
    t_jbox *b = jbox_cast(box);
    const t_rect *r = jbox_rectfor(b, name);
    t_layout l;
    if (!r || !layout(b, r->width, r->height, l))
        return;
    if (linesout)
        *linesout = l.lines;
    if (ratioout)
        *ratioout = r->width > 0 ? l.needwidth / r->width : 0;
}

// Restores the look of a text box after a font change: first the line count, then the share of the
// width that the text filled.
void jbox_fontfixwidth(t_object *box, t_symbol *name, long linecount, double ratio)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !b->textfield || !jbox_rectfor(b, name))
        return;
    jbox_reline(box, name, linecount);
    // Read again, since jbox_reline may just have changed the rectangle.
    const t_rect r = *jbox_rectfor(b, name);
    t_layout l;
    if (!layout(b, r.width, r.height, l))
        return;
    double w = r.width;
    // The inverse of the ratio taken before the change: with 0.8 kept and 96 now needed, the width
    // becomes 120.
    if (ratio != 0 && std::isfinite(ratio))
        w = std::ceil(l.needwidth / ratio);
    if (patcherseam_textfield_isediting(b->textfield))
        object_method(b->textfield, jbox_syms().textchanged);
    jbox_setrect(box, name, r.x, r.y, w, r.height);
}

// Must run while the old font is still in place. The record it leaves on the box is picked up by
// jbox_updatesizeafterfontchanges.
void jbox_prepareforfontchanges(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    const t_jbox_syms &s = jbox_syms();
    if (!b || !(b->textstate & JBOX_TEXTSTATE_READY) || !zgetfn(box, s.measuretext))
        return;
    // Cleared memory, so `has_presentation` stays 0 unless it is set below.
    auto *m = static_cast<t_textmeasures *>(sysmem_newptrclear(sizeof(t_textmeasures)));
    if (!m)
        return;
    long lines = 0;
    double ratio = 0;
    jbox_measuretext(box, s.patching_rect, &lines, &ratio);
    m->lines_patching = static_cast<double>(lines);
    m->ratio_patching = ratio;
    if (b->presentation) {
        lines = 0;
        ratio = 0;
        jbox_measuretext(box, s.presentation_rect, &lines, &ratio);
        m->lines_presentation = static_cast<double>(lines);
        m->ratio_presentation = ratio;
        m->has_presentation = 1;
    }
    object_obex_storeflags(box, s.boxtextmeasurements, reinterpret_cast<t_object *>(m),
                           CONTAINER_FLAG_MEMORY);
}

void jbox_updatesizeafterfontchanges(t_object *box)
{
    const t_jbox_syms &s = jbox_syms();
    t_object *o = nullptr;
    if (!box || object_obex_lookup(box, s.boxtextmeasurements, &o) != 0 || !o)
        return;
    // Copied, taken off the box and freed before any method is called. Each record is thus used
    // once, and it is also released when the class has no method to apply it.
    const t_textmeasures m = *reinterpret_cast<t_textmeasures *>(o);
    object_obex_chuck(box, s.boxtextmeasurements);
    sysmem_freeptr(o);
    method fn = zgetfn(box, s.fontfixwidth);
    if (!fn)
        return;
    auto call = jbox_fn<void (*)(t_object *, t_symbol *, long, double)>(fn);
    call(box, s.patching_rect, static_cast<long>(m.lines_patching), m.ratio_patching);
    if (m.has_presentation)
        call(box, s.presentation_rect, static_cast<long>(m.lines_presentation), m.ratio_presentation);
}

void jbox_fontchanged(t_object *box, t_symbol *attrname)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    // The font affects the text's height, so both rectangles go through the size check again even
    // though their numbers have not changed.
    jbox_validaterects(box);
    if (attrname == jbox_syms().textjustification)
        jbox_settextjustification(box, b->textjustification);
    patcherseam_box_redrawkind(box, 2);
}

void jbox_updatefont(t_object *box, t_symbol *attrname, t_symbol *fontname, long fontface, long justification,
                     double fontsize)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    // The order matters: measure with the old font, change the fields, refit from the
    // measurements, then validate and redraw.
    jbox_prepareforfontchanges(box);
    style_generation_bump();
    if (fontname)
        b->fontname = fontname;
    // Values out of range fall back to 0 rather than to the previous setting, unlike the name and
    // the size, which are kept when the argument is unusable.
    b->fontface = static_cast<char>(fontface >= 0 && fontface <= 3 ? fontface : 0);
    b->textjustification = static_cast<char>(justification == 1 || justification == 2 ? justification : 0);
    if (std::isfinite(fontsize) && fontsize > 0)
        b->fontsize = fontsize;
    // The box now has a value of its own, so the attribute must no longer count as inherited.
    if (attrname && object_attr_getinherited(box, attrname))
        object_attr_setinherited(box, attrname, 0, 0);
    jbox_updatesizeafterfontchanges(box);
    jbox_fontchanged(box, attrname);
}

void jbox_setfontsize(t_object *box, double size)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !std::isfinite(size) || size <= 0)
        return;
    const t_jbox_syms &s = jbox_syms();
    // The size is converted only when the patcher has a file version attribute and its value is 0.
    // A missing attribute does not count as version 0.
    if (b->patcher && object_attr_get(b->patcher, s.fileversion) &&
        object_attr_getlong(b->patcher, s.fileversion) == 0) {
        const double ratio = patcherseam_font_heightratio(b->fontname, size);
        // For example, a size of 12 with a height ratio of 1.25 becomes 12.8. An unusable ratio
        // leaves the size as it is, but the lower bound of 4 still applies.
        if (std::isfinite(ratio) && ratio > 0)
            size = size * 1.333333333333 / ratio;
        size = std::max(4.0, size);
    }
    jbox_updatefont(box, s.fontsize, b->fontname, b->fontface, b->textjustification, size);
}

void jbox_settextjustification(t_object *box, long kind)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    b->textjustification = static_cast<char>(kind == 2 ? 2 : kind == 1 ? 1 : 0);
    if (!b->textfield)
        return;
    // The box's 0, 1 and 2 become the text field's flags 1, 4 and 2.
    const long low = b->textjustification == 1 ? 4 : b->textjustification == 2 ? 2 : 1;
    // Only the low three bits are replaced; the other flags of the field survive. A field at 0x11
    // given kind 1 ends at 0x14.
    patcherseam_textfield_setjustification(
        b->textfield, (patcherseam_textfield_getjustification(b->textfield) & 0xF8) | low);
    if (patcherseam_textfield_isediting(b->textfield))
        object_method(b->textfield, jbox_syms().textchanged);
}

void jbox_bfont(t_object *box, double size, long fontnumber)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    // The range is checked before the cast, since a number such as 65537 could otherwise wrap
    // round to a different font. An unknown or empty name keeps the present font.
    t_symbol *name =
        (fontnumber >= SHRT_MIN && fontnumber <= SHRT_MAX) ? fontinfo_getname(static_cast<short>(fontnumber)) : nullptr;
    if (name && *name->name)
        b->fontname = name;
    if (std::isfinite(size) && size > 0)
        b->fontsize = size;
    style_generation_bump();
    const t_jbox_syms &s = jbox_syms();
    // A class with its own `fontchanged` method takes over completely; jbox_fontchanged is only
    // the fallback.
    if (method fn = zgetfn(box, sym("fontchanged")))
        jbox_fn<void (*)(t_object *, t_symbol *)>(fn)(box, s.fontsize);
    else
        jbox_fontchanged(box, s.fontsize);
}

void jbox_setrect_scalefontsize(t_object *box, t_symbol *name, const t_rect *rect)
{
    t_jbox *b = jbox_cast(box);
    t_rect *r = jbox_rectfor(b, name);
    if (!r || !rect)
        return;
    if (!b->textfield || b->growboth) {
        jbox_set_rect_for_sym(box, name, rect);
        return;
    }
    t_layout l;
    // Counted before the font changes, so that the last step can bring the text back to the same
    // number of lines.
    const long lines = layout(b, r->width, r->height, l) ? l.lines : 0;
    if (r->height > 0 && std::isfinite(rect->height) && rect->height > 0) {
        // The font follows the height: size 12 in a box 20 high that is set to 30 high becomes 18.
        const double scaled = b->fontsize * rect->height / r->height;
        // Through the font change, so that the attribute (no longer the
        // style's) and the text field take the new size too.
        if (std::isfinite(scaled) && scaled > 0)
            jbox_updatefont(box, jbox_syms().fontsize, b->fontname, b->fontface, b->textjustification,
                            scaled);
    }
    jbox_set_rect_for_sym(box, name, rect);
    jbox_reline(box, name, lines);
}
