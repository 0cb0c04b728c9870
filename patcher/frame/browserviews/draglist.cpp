/*
 * Registers two classes named draglist: an object without a box that builds the list and optional
 * grid for an owner, and a box that acts as such an owner and stores file paths. A new patcher
 * view reaches the box, which passes it to its draglist; that builds the components, hands them
 * over and keeps pointers to them until the same view is freed. Item size and background colour
 * are stored in the object, so they also hold for a view that comes later. Mouse and drag calls go
 * the other way, up to the owner.
 */
#include "patcher/frame/browserviews/draglist.h"

#include "patcher/frame/browserviews/DoubleHolderComponent.h"
#include "patcher/frame/browserviews/PhotoGridComponent.h"
#include "patcher/frame/browserviews/PlaylistComponent.h"
#include "patcher/frame/obc.h"

#include "graphics/jgraphics_juce.h"
#include "model/document/jpatcher_paste.h"

#include "kiv_jbox.h"
#include "kiv_locate.h"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace
{

// The detour through a plain function pointer lets functions of different signatures be stored as
// a method. The cast removes the compiler's checks, so the argument types given to class_addmethod
// must match the function by hand.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Both stay null until draglist_initclass has run; box_new refuses to make a box while s_box is
// null.
t_kivclass *s_class = nullptr, *s_box = nullptr;

// Called from C with the owner and the grid flag as raw arguments. No component is made yet; that
// waits for draglist_newpatcherview. The owner is kept as a plain pointer, so it has to free the
// draglist before it goes itself, as box_free does.
void *draglist_new(t_object *owner, long withgrid)
{
    auto *x = static_cast<t_draglist *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->view = nullptr;
    x->root = nullptr;
    x->list = nullptr;
    x->holder = nullptr;
    x->grid = nullptr;
    x->withgrid = withgrid;
    x->itemsize = 30.0;
    // Alpha is zero as well, so the background is fully transparent until a colour is set.
    for (double &c : x->bgcolor)
        c = 0;
    return x;
}

void draglist_free(t_draglist *) {}

// Builds the components for a view and offers it the outermost one: the list itself, or the holder
// with the list and the grid inside.
void draglist_newpatcherview(t_draglist *x, t_object *view)
{
    x->view = view;
    auto *list = new PlaylistComponent(view, &x->ob, x->owner);
    // Values sent before there was a view take effect here, because the object keeps them and the
    // component starts fresh.
    list->setItemSize(x->itemsize);
    list->setBackground(juce_color_from_doubles(x->bgcolor[0], x->bgcolor[1], x->bgcolor[2], x->bgcolor[3]));
    list->setVisible(true);
    juce::Component *handed = list;
    PhotoGridComponent *grid = nullptr;
    DoubleHolderComponent *holder = nullptr;
    if (x->withgrid) {
        grid = new PhotoGridComponent(&x->ob, x->owner, view);
        // The view opens on the list, the same state that "showview 0" gives.
        grid->setVisible(false);
        holder = new DoubleHolderComponent(list, grid);
        holder->setVisible(true);
        handed = holder;
    }
    // The pointers are stored after the handover has succeeded. Until then they stay null, and the
    // methods that test them leave the components alone.
    if (!obc_handover(view, x->owner, handed))
        return;
    x->list = list;
    x->grid = grid;
    x->holder = holder;
    x->root = list->getRoot();
}

// The view deletes what it was handed: nothing of it may be kept.
void draglist_freepatcherview(t_draglist *x, t_object *view)
{
    // Another view closing must not clear the pointers that belong to the current one.
    if (view != x->view)
        return;
    x->list = nullptr;
    x->grid = nullptr;
    x->holder = nullptr;
    x->root = nullptr;
    x->view = nullptr;
}

// Without a view the size is just stored. An unchanged size returns early and saves the list
// update and the redraw.
void draglist_size(t_draglist *x, double size)
{
    if (size == x->itemsize)
        return;
    x->itemsize = size;
    if (x->list)
        x->list->setItemSize(size);
    if (x->owner)
        jbox_redraw(x->owner);
}

// Rebuilds the hidden component along with the visible one, so that draglist_showview can switch
// between them without rebuilding.
void draglist_refresh(t_draglist *x)
{
    if (x->list)
        x->list->regenerateTree();
    if (x->grid)
        x->grid->regenerate();
    if (x->owner)
        jbox_redraw(x->owner);
}

// Takes at most four numbers and leaves the rest as they were: "bgcolor 1. 0." changes the first
// two components and keeps the last two. The list is given the colour, while the grid just needs a
// repaint.
void draglist_bgcolor(t_draglist *x, t_symbol *, long ac, t_atom *av)
{
    for (long i = 0; i < ac && i < 4; i++)
        x->bgcolor[i] = atom_getfloat(av + i);
    if (x->list)
        x->list->setBackground(juce_color_from_doubles(x->bgcolor[0], x->bgcolor[1], x->bgcolor[2], x->bgcolor[3]));
    if (x->grid)
        x->grid->content().repaint();
}

// Any nonzero value shows the grid. The choice is not stored, so a view made later starts with the
// list again.
void draglist_showview(t_draglist *x, long grid)
{
    if (!x->withgrid || !x->list || !x->grid)
        return;
    x->list->setVisible(grid == 0);
    x->grid->setVisible(grid != 0);
}

void draglist_repaintitem(t_draglist *x, long index)
{
    if (x->list)
        x->list->repaintItem(int(index));
}

// What the grid tells the draglist goes on to its owner, when it listens.
void draglist_mouse(t_draglist *x, long index, long down)
{
    // The method is looked up first, so an owner without it is not called. Index and flag go
    // through intptr_t to become pointer-sized arguments for the untyped call.
    if (x->owner && zgetfn(x->owner, sym("mouse")))
        object_method(x->owner, sym("mouse"), reinterpret_cast<void *>(intptr_t(index)),
                      reinterpret_cast<void *>(intptr_t(down)));
}

// Leaves out untouched when the owner has no getdrag, so the caller has to set it to null
// beforehand.
void draglist_getdrag(t_draglist *x, long index, t_object **out)
{
    if (x->owner && zgetfn(x->owner, sym("getdrag")))
        object_method(x->owner, sym("getdrag"), reinterpret_cast<void *>(intptr_t(index)), out);
}

// ---------------------------------------------------------------- the box

struct t_draglistbox {
    // Has to stay the first member, because the object's address is also used as the address of
    // its box header.
    t_jbox b;
    t_object *draglist;
    // Held by pointer because object_alloc hands out memory without running C++ constructors;
    // box_new creates the vector and box_free deletes it.
    std::vector<t_symbol *> *items;
};

void *box_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_box)
        return nullptr;
    auto *x = static_cast<t_draglistbox *>(object_alloc(s_box));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    // Made before the draglist, so the item methods have a vector to read as soon as something
    // asks the owner for its items.
    x->items = new std::vector<t_symbol *>();
    // The box passes itself as the owner, and the 1 arrives as withgrid. The result may be null,
    // which is why the other methods test draglist first.
    x->draglist = static_cast<t_object *>(object_new(sym("nobox"), sym("draglist"), &x->b.ob, reinterpret_cast<void *>(1)));
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

// The draglist goes first, since it still points to this box as its owner; then the vector the
// item methods read, and the box header last.
void box_free(t_draglistbox *x)
{
    if (x->draglist)
        object_free(x->draglist);
    delete x->items;
    jbox_free(&x->b);
}

// Nothing to draw here: the component handed to the view shows the content.
void box_paint(t_draglistbox *, t_object *) {}
void box_nothing(t_draglistbox *, t_object *) {}

void box_newpatcherview(t_draglistbox *x, t_object *view)
{
    if (x->draglist)
        object_method(x->draglist, sym("newpatcherview"), view);
}

void box_freepatcherview(t_draglistbox *x, t_object *view)
{
    if (x->draglist)
        object_method(x->draglist, sym("freepatcherview"), view);
}

// Stores the full path of a file found by name and rebuilds the views. A file that is not found is
// skipped without a message, and the same file added twice gives two entries.
void box_additem(t_draglistbox *x, t_symbol *file)
{
    if (!file || !*file->name)
        return;
    char name[MAX_PATH_CHARS], full[MAX_PATH_CHARS];
    // The search gets a writable copy, since the text of a symbol is shared and must not change.
    std::snprintf(name, sizeof name, "%s", file->name);
    int16_t id = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &id, &type, nullptr, 0) != 0 || path_topathname(id, name, full) != 0)
        return;
    x->items->push_back(sym(full));
    if (x->draglist)
        object_method(x->draglist, sym("refresh"));
}

void box_showview(t_draglistbox *x, long grid)
{
    if (x->draglist)
        object_method(x->draglist, sym("showview"), reinterpret_cast<void *>(intptr_t(grid)));
}

long box_getnumitems(t_draglistbox *x)
{
    return long(x->items->size());
}

t_symbol *box_getitem_source(t_draglistbox *x, long index)
{
    // The sign is tested before the cast, as a negative index would turn into a huge size_t. With
    // two items, 0 and 1 give paths while -1 and 2 give the empty symbol, so the caller gets no
    // null.
    return index >= 0 && size_t(index) < x->items->size() ? (*x->items)[size_t(index)] : sym("");
}

t_kiv_err box_notify(t_draglistbox *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

} // namespace

// The two classes share a name and are told apart by their namespace, nobox or box; box_new relies
// on that when it asks for the nobox one. A second call returns at once.
void draglist_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("draglist", fm(draglist_new), fm(draglist_free), long(sizeof(t_draglist)), nullptr,
                              A_CANT, 0);
    class_addmethod(c, fm(draglist_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(draglist_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(draglist_size), "size", A_FLOAT, 0);
    class_addmethod(c, fm(draglist_refresh), "refresh", 0);
    class_addmethod(c, fm(draglist_bgcolor), "bgcolor", A_GIMME, 0);
    class_addmethod(c, fm(draglist_showview), "showview", A_LONG, 0);
    class_addmethod(c, fm(draglist_repaintitem), "repaintitem", A_LONG, 0);
    class_addmethod(c, fm(draglist_mouse), "mouse", A_CANT, 0);
    class_addmethod(c, fm(draglist_getdrag), "getdrag", A_CANT, 0);
    // Read by the grid for its background.
    class_addattr(c, attr_offset_array_new("bgcolor", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_draglist, bgcolor))));
    class_register(sym("nobox"), c);
    s_class = c;

    t_kivclass *b = class_new("draglist", fm(box_new), fm(box_free), long(sizeof(t_draglistbox)), nullptr,
                              A_GIMME, 0);
    // box_new reads its arguments as a dictionary and gives up without one, so the class has to
    // carry this flag.
    b->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(b, 0);
    class_addmethod(b, fm(box_paint), "paint", A_CANT, 0);
    class_addmethod(b, fm(box_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(b, fm(box_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(b, fm(box_nothing), "patcherview_vis", A_CANT, 0);
    class_addmethod(b, fm(box_nothing), "patcherview_invis", A_CANT, 0);
    class_addmethod(b, fm(box_additem), "additem", A_SYM, 0);
    class_addmethod(b, fm(box_showview), "showview", A_LONG, 0);
    class_addmethod(b, fm(box_getnumitems), "getnumitems", A_CANT, 0);
    class_addmethod(b, fm(box_getitem_source), "getitem_source", A_CANT, 0);
    class_addmethod(b, fm(box_notify), "notify", A_CANT, 0);
    class_attr_addattr_parse(b, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), b);
    s_box = b;
}
