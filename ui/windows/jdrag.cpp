// The drag description: items, drop actions, the drop location, its text
// form and the boxes a drop creates.
#include "kiv_jdrag.h"

#include "kiv.h"
#include "kiv_undo.h"
#include "kiv_jkeyboard.h"
#include "model/undo/jpatcher_editops.h"
#include "model/periphery/jdrag_seams.h"
#include "ui/windows/has_display.h"
#include "ui/windows/helpers_startup.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// The source is a borrowed pointer. A null one is tolerated: it has empty text and makes the whole
// description fail a role match.
struct t_jdrag_item {
    t_object *source;
    long flags;
};

// A null receiver stands for the drop's target. `iterated` decides which payload is sent: `value`
// with a single message, or `extra` with one message per item.
struct t_jdrag_action {
    t_object *receiver;
    t_symbol *message;
    std::string label;
    t_atom_long value;
    t_symbol *extra;
    bool iterated;
};

// Held through a pointer because object_alloc runs no C++ constructors, so the vectors and strings
// need their own new and delete.
struct t_jdrag_state {
    std::vector<t_jdrag_item> items;
    std::vector<t_jdrag_action> actions;
    double x = 0, y = 0;
    // The drop point on the screen, as the view last told it.
    double globalx = 0, globaly = 0;
    // While true, boxx and boxy replace the drop point in place_for.
    bool boxlocation = false;
    double boxx = 0, boxy = 0;
    // The box under the pointer that took the drag, while it is there.
    t_object *targetbox = nullptr;
    // Backs the pointer jdrag_tostring returns, so it must live as long as the description.
    char text[32] = {0};
};

// `ob` has to stay the first member: the description is passed around as a t_object and cast back
// by as_drag.
struct _jdrag {
    t_object ob;
    t_jdrag_state *state;
    // Set by a receiver whose actions the user must choose among: the drop
    // menu shows without Option held.
    char forcemenu;
};

namespace
{

t_kivclass *s_class = nullptr;
// The one description jdrag_new hands out again and again; jdrag_destroy clears it so that the
// next call makes another.
t_jdrag *s_shared = nullptr;

// Every description alive, so that a text names one only while it exists.
std::set<const t_jdrag *> &live()
{
    static std::set<const t_jdrag *> s_live;
    return s_live;
}

// Only the pointer's type changes here, so a caller must still call it with the function's real
// arguments.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void *jdrag_construct(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_jdrag *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->state = new t_jdrag_state;
    x->forcemenu = 0;
    live().insert(x);
    return x;
}

void jdrag_destroy(t_jdrag *x)
{
    live().erase(x);
    if (s_shared == x)
        s_shared = nullptr;
    delete x->state;
    x->state = nullptr;
}

long jdrag_matchdragrole_method(t_jdrag *x, t_symbol *role, long flags)
{
    return jdrag_matchdragrole(x, role, flags);
}

void jdrag_setglobalcoords(t_jdrag *x, double sx, double sy)
{
    if (x && x->state) {
        x->state->globalx = sx;
        x->state->globaly = sy;
    }
}

// The pointer holds only until the item list changes, since adding an item may move the vector's
// storage.
t_jdrag_item *item_at(t_jdrag *drag, long index)
{
    if (!drag || !drag->state || index < 0 || index >= static_cast<long>(drag->state->items.size()))
        return nullptr;
    return &drag->state->items[static_cast<size_t>(index)];
}

// A missing item and an object without a "getname" method both give empty text; callers that must
// tell them apart test item_at first.
std::string item_text(t_jdrag *drag, long index)
{
    t_jdrag_item *it = item_at(drag, index);
    if (!it || !it->source || !zgetfn(it->source, gensym("getname")))
        return {};
    auto *s = static_cast<t_symbol *>(object_method(it->source, gensym("getname")));
    return s && s->name ? s->name : "";
}

// The place of the box made for item index.
void place_for(t_jdrag *drag, long index, double *x, double *y)
{
    t_jdrag_state *s = drag ? drag->state : nullptr;
    // Boxes cascade by 25 both ways: for a drop at 100, 60, item 2 lands at 150, 110. A negative
    // index counts as 0.
    const double step = 25.0 * static_cast<double>(index > 0 ? index : 0);
    if (s && s->boxlocation) {
        *x = s->boxx + step;
        *y = s->boxy + step;
    } else {
        *x = (s ? s->x : 0) + step;
        *y = (s ? s->y : 0) + step;
    }
}

} // namespace

extern "C" {

void jdrag_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("jdrag", fn(jdrag_construct), fn(jdrag_destroy), long(sizeof(t_jdrag)), nullptr,
                              A_GIMME, 0);
    class_addmethod(c, fn(jdrag_matchdragrole_method), "matchdragrole", A_CANT, 0);
    class_addmethod(c, fn(jdrag_setglobalcoords), "setglobalcoords", A_FLOAT, A_FLOAT, 0);
    // Exposed by its offset, so the attribute type must keep matching the field's char type.
    class_addattr(c, attr_offset_new("forcemenu", gensym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_jdrag, forcemenu))));
    class_register(gensym("nobox"), c);
    // Must be set before the first object_new, because jdrag_construct allocates from it.
    s_class = c;
}

t_jdrag *jdrag_new(void)
{
    jdrag_initclass();
    if (!s_shared)
        s_shared = static_cast<t_jdrag *>(object_new(gensym("nobox"), gensym("jdrag")));
    // Starting a drag wipes the previous one in place: items, actions, locations and target box
    // all go, yet the pointer stays the same. Anyone still holding the earlier description now
    // sees the new drag.
    if (s_shared && s_shared->state) {
        *s_shared->state = t_jdrag_state{};
        s_shared->forcemenu = 0;
    }
    return s_shared;
}

// Duplicates are kept, so an object added twice counts as two items and causes two sends of an
// iterated action.
void jdrag_addsource(t_jdrag *drag, t_object *source, long flags)
{
    if (drag && drag->state)
        drag->state->items.push_back({source, flags});
}

// The text belongs to the description; the next jdrag_new empties it, so copy it to keep it.
const char *jdrag_tostring(t_jdrag *drag)
{
    if (!drag || !drag->state)
        return "";
    std::snprintf(drag->state->text, sizeof drag->state->text, "%p", static_cast<void *>(drag));
    return drag->state->text;
}

t_jdrag *jdrag_fromstring(const char *text, long)
{
    if (!text || !*text)
        return nullptr;
    // The text is compared with the text of every live description; it is
    // never turned into an address itself.
    for (const t_jdrag *d : live()) {
        // Buffer size and format must match those in jdrag_tostring, or no text would be found
        // again.
        char mine[32];
        std::snprintf(mine, sizeof mine, "%p", static_cast<const void *>(d));
        if (std::strcmp(mine, text) == 0)
            return const_cast<t_jdrag *>(d);
    }
    return nullptr;
}

long jdrag_itemcount(t_jdrag *drag)
{
    return drag && drag->state ? static_cast<long>(drag->state->items.size()) : 0;
}

t_object *jdrag_getobject(t_jdrag *drag, long index)
{
    t_jdrag_item *it = item_at(drag, index);
    return it ? it->source : nullptr;
}

// One buffer serves all descriptions and is overwritten by the next call, so the caller must copy
// the result. Quotes are added only around text with a space: my file becomes "my file", while
// kick stays bare.
const char *jdrag_getitemstring(t_jdrag *drag, long index, long quote, long)
{
    static std::string s_buffer;
    s_buffer = item_text(drag, index);
    if (quote && s_buffer.find(' ') != std::string::npos)
        s_buffer = "\"" + s_buffer + "\"";
    return s_buffer.c_str();
}

// An item without text gives the empty symbol, not null.
t_symbol *jdrag_getitemsymbol(t_jdrag *drag, long index)
{
    return gensym(item_text(drag, index).c_str());
}

// All items must carry the role; one that differs, or an empty list, gives 0. Symbols are compared
// by pointer, which works because gensym returns the same symbol for the same name.
long jdrag_matchdragrole(t_jdrag *drag, t_symbol *role, long)
{
    if (!drag || !drag->state || !role || drag->state->items.empty())
        return 0;
    for (const t_jdrag_item &it : drag->state->items)
        if (!it.source || object_attr_getsym(it.source, gensym("dragrole")) != role)
            return 0;
    return 1;
}

// Only the first item is asked. -2 means a missing output pointer, -1 no first item; 0 can still
// come with a zero count and null names. A returned array comes from sysmem_newptr and is the
// caller's to free.
t_kiv_err jdrag_attribute_getnames(t_jdrag *drag, long *count, t_atom **names)
{
    if (!count || !names)
        return -2;
    *count = 0;
    *names = nullptr;
    t_object *o = jdrag_getobject(drag, 0);
    if (!o)
        return -1;
    long n = 0;
    t_symbol **syms = nullptr;
    object_attr_getnames(o, &n, &syms);
    if (n > 0 && syms) {
        *names = static_cast<t_atom *>(sysmem_newptr(n * static_cast<long>(sizeof(t_atom))));
        if (*names) {
            for (long i = 0; i < n; i++)
                atom_setsym(*names + i, syms[i]);
            *count = n;
        }
    }
    if (syms)
        sysmem_freeptr(syms);
    return 0;
}

// Fractions are cut toward zero: 12.9 gives 12 and -3.7 gives -3. This is always the drop point,
// even when a target box moves the place of new boxes.
void jdrag_getlocation(t_jdrag *drag, long, long *x, long *y)
{
    const double dx = drag && drag->state ? drag->state->x : 0;
    const double dy = drag && drag->state ? drag->state->y : 0;
    if (x)
        *x = static_cast<long>(dx);
    if (y)
        *y = static_cast<long>(dy);
}

void jdrag_setlocation(t_jdrag *drag, double x, double y)
{
    if (drag && drag->state) {
        drag->state->x = x;
        drag->state->y = y;
    }
}

void jdrag_setboxlocation(t_jdrag *drag, t_object *box)
{
    t_rect r;
    // When the rectangle can't be read, the earlier box location stays in force.
    if (!drag || !drag->state || !box || jbox_get_rect_for_sym(box, gensym("patching_rect"), &r) != 0)
        return;
    drag->state->boxlocation = true;
    drag->state->boxx = r.x;
    // Forty above the box's top: a box at 200, 300 puts the first new box at 200, 260 and
    // place_for would put the next at 225, 285.
    drag->state->boxy = r.y - 40;
}

// Without a message nothing is added. The first action added is the default that a drop runs when
// no menu shows.
void jdrag_add(t_jdrag *drag, t_object *receiver, t_symbol *message, const char *label, t_atom_long value)
{
    if (drag && drag->state && message)
        drag->state->actions.push_back({receiver, message, label ? label : "", value, nullptr, false});
}

void jdrag_add_iterated(t_jdrag *drag, t_object *receiver, t_symbol *message, const char *label,
                        t_symbol *extra)
{
    if (drag && drag->state && message)
        drag->state->actions.push_back({receiver, message, label ? label : "", 0, extra, true});
}

long jdrag_actioncount(t_jdrag *drag)
{
    return drag && drag->state ? static_cast<long>(drag->state->actions.size()) : 0;
}

const char *jdrag_getactionlabel(t_jdrag *drag, long index)
{
    // The count is 0 for a null description, so this test also guards the dereference below.
    if (index < 0 || index >= jdrag_actioncount(drag))
        return nullptr;
    return drag->state->actions[static_cast<size_t>(index)].label.c_str();
}

void jdrag_clearactions(t_jdrag *drag)
{
    if (drag && drag->state)
        drag->state->actions.clear();
    // The request for a menu belongs to the actions just removed; the dragged items stay.
    if (drag)
        drag->forcemenu = 0;
}

// Returns 1 once an action was sent, and 0 when there is none, the menu was dismissed or neither
// the action nor the drop names a receiver.
long jdrag_process_drop(t_jdrag *drag, t_object *target, t_object *view, t_symbol *, long x, long y,
                        long modifiers)
{
    const long n = jdrag_actioncount(drag);
    if (n <= 0)
        return 0;
    // Stored before any message goes out, so that a receiver can ask the description where the
    // drop fell.
    jdrag_setlocation(drag, static_cast<double>(x), static_cast<double>(y));
    long chosen = 0;
    if (n > 1 && ((modifiers & 8) || drag->forcemenu) && kiv::canShowWindows()) {
        juce::PopupMenu menu;
        // Menu ids start at 1 because show() returns 0 for a dismissed menu; answer 2 therefore
        // picks action 1.
        for (long i = 0; i < n; i++)
            menu.addItem(static_cast<int>(i + 1), juce::String::fromUTF8(jdrag_getactionlabel(drag, i)));
        const int answer = menu.show();
        if (answer <= 0)
            return 0;
        chosen = answer - 1;
    }
    // A copy: the action may start a new drag and empty the shared one.
    const t_jdrag_action a = drag->state->actions[static_cast<size_t>(chosen)];
    t_object *receiver = a.receiver ? a.receiver : target;
    if (!receiver)
        return 0;
    if (!a.iterated) {
        // The arguments travel untyped, so the integers are widened to pointer size first. The
        // handler gets the drag, item index 0, the view and the value.
        object_method(receiver, a.message, drag, reinterpret_cast<void *>(t_atom_long(0)), view,
                      reinterpret_cast<void *>(a.value));
        return 1;
    }
    // The count is fixed before the first send. If a handler starts a new drag, later indices may
    // name no item, and jdrag_getobject then returns null.
    const long count = jdrag_itemcount(drag);
    for (long i = 0; i < count; i++)
        object_method(receiver, a.message, drag, reinterpret_cast<void *>(t_atom_long(i)), view, a.extra);
    return 1;
}

} // extern "C"

// ---------------------------------------------------------------- the model's view of a drag

namespace
{

t_jdrag *as_drag(t_object *drag)
{
    return reinterpret_cast<t_jdrag *>(drag);
}

// A negative index asks about all items together, any other about that item alone.
long model_matchdragrole(t_object *drag, t_symbol *role, long index)
{
    if (index < 0)
        return jdrag_matchdragrole(as_drag(drag), role, 0);
    t_object *o = jdrag_getobject(as_drag(drag), index);
    return o && role && object_attr_getsym(o, gensym("dragrole")) == role ? 1 : 0;
}

t_symbol *model_getitemstring(t_object *drag, long index, long quote)
{
    if (!item_at(as_drag(drag), index))
        return nullptr;
    // Interning the text frees the result from the shared buffer that the next call overwrites.
    return gensym(jdrag_getitemstring(as_drag(drag), index, quote, 0));
}

// Unlike jdrag_getlocation, this keeps fractions and needs both output pointers, since place_for
// writes them untested.
void model_getlocation(t_object *drag, long, double *x, double *y)
{
    // The place of the first box: above a target box when the drag was
    // given one, else the drop point; the model steps further items on.
    place_for(as_drag(drag), 0, x, y);
}

void model_add_iterated(t_object *drag, t_object *patcher, t_symbol *handler, t_symbol *label, t_symbol *extra)
{
    jdrag_add_iterated(as_drag(drag), patcher, handler, label ? label->name : "", extra);
}

// The point is cut to whole numbers on the way: 10.8 is stored as 10, and model_getlocation later
// reports that.
long model_process_drop(t_object *drag, t_object *patcher, t_object *view, t_symbol *selector, double x, double y,
                        long modifiers)
{
    return jdrag_process_drop(as_drag(drag), patcher, view, selector, static_cast<long>(x), static_cast<long>(y),
                              modifiers);
}

// Reads the keys held at the moment of the call, not the modifiers handed to a drop.
long model_optionkeydown()
{
    return (jkeyboard_getcurrentmodifiers() & 8) ? 1 : 0;
}

} // namespace

namespace kiv
{

void setDragTargetBox(t_jdrag *drag, t_object *box)
{
    if (!drag || !drag->state)
        return;
    drag->state->targetbox = box;
    // Cleared first, so a null box, or one whose rectangle can't be read, falls back to the drop
    // point instead of the previous box's place.
    drag->state->boxlocation = false;
    if (box)
        jdrag_setboxlocation(drag, box);
}

t_object *dragTargetBox(t_jdrag *drag)
{
    return drag && drag->state ? drag->state->targetbox : nullptr;
}

// The lambdas capture nothing, which lets them convert to plain function pointers. Callers must
// test the null entries before calling them.
const t_jdrag_services *patcherDragServices()
{
    // Snippets and URLs are the database's and the web's: their entries
    // stay with their subsystems.
    static const t_jdrag_services s_services = {
        .matchdragrole = model_matchdragrole,
        .itemcount = [](t_object *drag) { return jdrag_itemcount(as_drag(drag)); },
        .getitemstring = model_getitemstring,
        .getobject = [](t_object *drag, long index) { return jdrag_getobject(as_drag(drag), index); },
        .getlocation = model_getlocation,
        .gettargetbox = [](t_object *drag) { return kiv::dragTargetBox(as_drag(drag)); },
        .actioncount = [](t_object *drag) { return jdrag_actioncount(as_drag(drag)); },
        .add_iterated = model_add_iterated,
        .process_drop = model_process_drop,
        .optionkeydown = model_optionkeydown,
        .snippet_droppable = nullptr,
        .snippet_drop = nullptr,
        .url_droppable = nullptr,
        .url_drop = nullptr,
    };
    return &s_services;
}

} // namespace kiv
