/*
 * Keeps a list of topics, draws the chosen one and lets the user pick another from a pop-up. A
 * mouse press opens the pop-up and returns at once; the answer comes later through a callback,
 * which goes by the same function as a choice made from code. That function updates the name,
 * redraws and then notifies. Since the box may be freed while the pop-up is open, a set of live
 * boxes decides whether an answer is still used.
 */
#include "docs/lessons/lessontopicmenu.h"

#include "kiv_jpopupmenu.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"
#include "ui/windows/jpopupmenu.h"

#include <set>
#include <vector>

namespace
{

struct t_lessontopicmenu {
    t_jbox b;
    // Held by pointer because object_alloc runs no C++ constructors; topicmenu_new creates the
    // vector and topicmenu_free deletes it.
    std::vector<t_symbol *> *items;
    t_symbol *activename;
};

t_kivclass *s_class = nullptr;
// The menus alive: a pop-up's late answer reaches only those.
std::set<t_lessontopicmenu *> s_alive;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void *topicmenu_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_lessontopicmenu *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_NODRAWBORDER, argc, argv);
    x->b.heldobject = &x->b.ob;
    // The list and the name must exist before the attributes are processed, as "activename" may be
    // among them and would otherwise be overwritten.
    x->items = new std::vector<t_symbol *>();
    x->activename = sym("");
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    s_alive.insert(x);
    return x;
}

void topicmenu_free(t_lessontopicmenu *x)
{
    // Taken out first, so a pop-up answer that comes from now on is dropped.
    s_alive.erase(x);
    delete x->items;
    x->items = nullptr;
    jbox_free(&x->b);
}

// The chosen name stays. With "B" chosen, a clear followed by appending "A" finds "B" no longer
// listed and makes "A" the choice; appending "B" afterwards does not bring it back.
void topicmenu_clear(t_lessontopicmenu *x)
{
    x->items->clear();
    jbox_redraw(&x->b.ob);
}

void topicmenu_append(t_lessontopicmenu *x, t_symbol *s)
{
    if (!s)
        return;
    x->items->push_back(s);
    // The first item stands chosen until another is.
    bool listed = false;
    for (t_symbol *i : *x->items)
        listed = listed || i == x->activename;
    // Sends no "modified": listeners hear of a choice made through choose, not of this default.
    if (!listed)
        x->activename = x->items->front();
    jbox_redraw(&x->b.ob);
}

void choose(t_lessontopicmenu *x, long index)
{
    // The list may have become shorter while the pop-up was open, so the index is checked against
    // its present size.
    if (index < 0 || size_t(index) >= x->items->size())
        return;
    t_symbol *chosen = (*x->items)[size_t(index)];
    if (chosen == x->activename)
        return;
    x->activename = chosen;
    jbox_redraw(&x->b.ob);
    // Sent after the name has been stored, so a listener that reads "activename" gets the new
    // topic. Choosing the current topic again sends nothing.
    object_notify(&x->b.ob, sym("modified"), nullptr);
}

void topicmenu_paint(t_lessontopicmenu *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    t_jrgba bg{0.95, 0.95, 0.95, 1}, frame{0.6, 0.6, 0.6, 1}, text{0.1, 0.1, 0.1, 1}, off;
    jcolor_getcolor(sym("patcherbrowser_results_textcolor"), &text, &off);
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &frame);
    jgraphics_set_line_width(g, 1);
    // The half-pixel inset centres the line of width 1 on whole pixels, which keeps the frame
    // sharp and inside the box.
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
    jgraphics_set_source_jrgba(g, &text);
    jgraphics_select_font_face(g, systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL,
                               JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(g, 12);
    double w = 0, h = 0;
    jgraphics_text_measure(g, x->activename->name, &w, &h);
    jgraphics_move_to(g, 6, (r.height + h) / 2 - 3);
    jgraphics_show_text(g, x->activename->name);
    // The pop-up's arrow.
    jgraphics_move_to(g, r.width - 15, r.height / 2 - 2);
    jgraphics_line_to(g, r.width - 7, r.height / 2 - 2);
    jgraphics_line_to(g, r.width - 11, r.height / 2 + 3);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

void chosen(void *owner, long id)
{
    auto *x = static_cast<t_lessontopicmenu *>(owner);
    // Membership is tested by pointer value before anything in x is read. Ids start at 1, so id 1
    // is item 0, and an id of 0 or less changes nothing.
    if (s_alive.count(x) && id > 0)
        choose(x, id - 1);
}

void topicmenu_mousedown(t_lessontopicmenu *x, t_object *view, t_pt, long)
{
    if (x->items->empty())
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    long selected = 0;
    for (size_t i = 0; i < x->items->size(); i++) {
        const bool on = (*x->items)[i] == x->activename;
        if (on)
            selected = long(i) + 1;
        jpopupmenu_additem(menu, long(i) + 1, (*x->items)[i]->name, nullptr, on ? 1 : 0, 0, nullptr);
    }
    t_rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    long sx = 0, sy = 0, ex = 0, ey = 0;
    // Both corners are converted, so the size on screen follows the view's scaling. Corners at
    // (100, 50) and (300, 70) give a rectangle 200 wide and 20 high.
    patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy);
    patcherview_canvas_to_screen(view, r.x + r.width, r.y + r.height, &ex, &ey);
    const t_rect screen{double(sx), double(sy), double(ex - sx), double(ey - sy)};
    jpopupmenu_popup_belowrect_async(menu, screen, selected, chosen, x);
}

} // namespace

void lessontopicmenu_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("lessontopicmenu", M(topicmenu_new), M(topicmenu_free),
                              sizeof(t_lessontopicmenu), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, M(topicmenu_paint), "paint", A_CANT, 0);
    class_addmethod(c, M(topicmenu_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, M(topicmenu_clear), "clear", 0);
    class_addmethod(c, M(topicmenu_append), "append", A_SYM, 0);
    class_addattr(c, attr_offset_new("activename", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_lessontopicmenu, activename))));
    class_register(sym("box"), c);
    s_class = c;
}

void lessontopicmenu_choose(t_object *box, long index)
{
    // The class name is checked before the cast, so a box of another class, or null, is ignored.
    if (box && object_classname(box) == sym("lessontopicmenu"))
        choose(reinterpret_cast<t_lessontopicmenu *>(box), index);
}

long lessontopicmenu_count(t_object *box)
{
    return (box && object_classname(box) == sym("lessontopicmenu"))
               ? long(reinterpret_cast<t_lessontopicmenu *>(box)->items->size())
               : 0;
}
