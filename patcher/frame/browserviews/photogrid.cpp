/*
 * Runs the photo grid box: the box keeps the settings and the loading position, while a component
 * handed to the patcher view holds the cells. With a controller, a refresh clears the cells, asks
 * for the number of results and sets a queue element whose callback loads one result and sets
 * itself again until the count is reached. Without a controller, cells come from added or dropped
 * files. Mouse, drag, title and menu calls are passed to the controller as messages. The component
 * is there just while a view holds it, so methods test for it first.
 */
#include "patcher/frame/browserviews/photogrid.h"

#include "patcher/frame/browserviews/PhotoGrid2Component.h"
#include "patcher/frame/obc.h"

#include "kernel/seams/app_services.h"
#include "model/document/jpatcher_paste.h"

#include "kiv_jdrag.h"
#include "kiv_locate.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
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

// Turns a number into a pointer-sized argument for the untyped object_method calls.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

t_kivclass *s_class = nullptr;

// Gives null while no view holds the grid; callers take that as having no cells to work on.
PhotoGrid2ContentComponent *content(t_photogrid *x)
{
    return x->component ? &x->component->content() : nullptr;
}

void relayout(t_photogrid *x)
{
    if (x->component)
        x->component->relayout();
}

// Without a controller the rows ask no one.
void *tell(t_photogrid *x, const char *msg, void *a = nullptr, void *b = nullptr)
{
    // A controller without the message also gives null, so callers cannot tell that case from an
    // answer of 0.
    if (!x->controller || !zgetfn(x->controller, sym(msg)))
        return nullptr;
    return object_method(x->controller, sym(msg), a, b);
}

// One result a pass: its cell from the cache, or a new one stored there.
void photogrid_load(t_photogrid *x)
{
    // Returning here does not set the queue element again, so loading stops until the next
    // refresh.
    PhotoGrid2ContentComponent *c = content(x);
    if (!c || !x->controller)
        return;
    // The pass after the last result ends the run. With a count of 3, the passes for 0, 1 and 2
    // load results and the fourth sends the notice without queueing another. A count of 0 sends it
    // on the first pass.
    if (x->next >= x->count) {
        object_notify(&x->b.ob, sym("results_refreshed"), nullptr);
        return;
    }
    t_dictionary *result = nullptr;
    // Without this method result stays null, and the row is passed over below.
    if (zgetfn(x->controller, sym("getnthresult")))
        object_method(x->controller, sym("getnthresult"), L(x->next), &result);
    t_object *meta = nullptr;
    const char *folder = nullptr;
    t_symbol *file = nullptr;
    // The folder lies in the nested metadata dictionary, the file name at the top level of the
    // result. The order of the tests matters, because each one uses what the one before it
    // fetched.
    if (result && dictionary_getdictionary(result, sym("metadata"), &meta) == 0 && meta &&
        dictionary_getstring(reinterpret_cast<t_dictionary *>(meta), sym("path"), &folder) == 0 && folder &&
        dictionary_getsym(result, sym("filename"), &file) == 0 && file) {
        // Twice the length holds a folder and a name of up to MAX_PATH_CHARS - 1 characters each,
        // plus the slash and the closing zero; snprintf cuts off anything longer.
        char full[MAX_PATH_CHARS * 2], name[MAX_PATH_CHARS];
        int16_t id = 0;
        std::snprintf(full, sizeof full, "%s/%s", folder, file->name);
        // Splits the joined path back into a path ID and a bare file name, the pair by which the
        // cell is looked up. If that fails, the row gets no cell.
        if (path_frompathname(full, &id, name) == 0) {
            c->appendCached(name, id);
            relayout(x);
        }
    }
    // Moves on even when the row gave no cell; otherwise the same bad result would be asked for
    // without end.
    x->next++;
    // Queueing again instead of looping lets other events run between two cells, so a long result
    // list does not block the interface.
    qelem_set(x->loader);
}

// Starts loading from the first result again, also in the middle of a running load. Without a
// controller it returns before clearing, so files that were added by hand stay.
void photogrid_refresh(t_photogrid *x)
{
    PhotoGrid2ContentComponent *c = content(x);
    if (!c || !x->controller)
        return;
    c->clear();
    x->component->setViewPosition(0, 0);
    relayout(x);
    // The controller may write the count through the pointer or return it. The -1 shows whether it
    // wrote: a written 0 counts as an empty result, while an untouched n falls back to the return
    // value, which is 0 when nothing answered.
    long n = -1;
    void *answer = tell(x, "results_count", &n);
    x->count = n >= 0 ? n : long(reinterpret_cast<intptr_t>(answer));
    x->next = 0;
    qelem_set(x->loader);
    // The cells are gone, so the controller is told with -1 that no row is selected.
    tell(x, "results_itemselected", L(-1));
}

void *photogrid_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_photogrid *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // An inlet, so that "additem" and "refresh" can come by cord.
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    // These defaults have to be in place before attr_dictionary_process, which replaces those the
    // dictionary carries.
    x->controller = nullptr;
    x->controllername = nullptr;
    x->view = nullptr;
    x->component = nullptr;
    x->count = x->next = 0;
    jrgba_set(&x->bgcolor, 0, 0, 0, 0);
    jrgba_set(&x->imagebgcolor, 0, 0, 0, 0);
    x->kind = sym("");
    x->itemsize = 80;
    x->centeringmode = 1;
    x->scalingmode = 0;
    x->playpreview = 0;
    x->readpending = 0;
    x->multiselect = 1;
    x->imagesupplier = nullptr;
    x->loader = qelem_new(x, fm(photogrid_load));
    attr_dictionary_process(&x->b.ob, d);
    // Has to follow the attribute processing, which fills in controllername. If nothing is bound
    // to that name, thing is null and the box works without a controller.
    if (x->controllername && x->controllername->thing) {
        x->controller = x->controllername->thing;
        // Registers for the controller's notices; photogrid_notify needs the one about its end to
        // drop the pointer in time.
        object_attach_byptr_register(&x->b.ob, x->controller, sym("nobox"));
    }
    jbox_ready(&x->b);
    return x;
}

void photogrid_free(t_photogrid *x)
{
    // Freed first, so that no pass still queued runs on a box that is being taken apart.
    qelem_free(x->loader);
    if (x->controller)
        object_detach_byptr(&x->b.ob, x->controller);
    // The view owns the component, which can outlive the box. Its cells are cleared and its
    // pointer back to the box is cut, so that it does not reach into freed memory.
    if (PhotoGrid2ContentComponent *c = content(x)) {
        c->clear();
        c->box = nullptr;
    }
    x->component = nullptr;
    jbox_free(&x->b);
}

void photogrid_paint(t_photogrid *, t_object *) {}

t_kiv_err photogrid_notify(t_photogrid *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    // The sender is compared because other objects, such as the view, are attached too, and their
    // end must not drop the controller. The queued pass is cancelled before the pointer goes.
    if (msg == sym("free") && sender && sender == x->controller) {
        qelem_unset(x->loader);
        x->controller = nullptr;
    }
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

// Attaches the box to the view that shows it; photogrid_invis undoes this for the same view.
void photogrid_vis(t_photogrid *x, t_object *view)
{
    if (view)
        object_attach_byptr(&x->b.ob, view);
    x->view = view;
}

void photogrid_invis(t_photogrid *x, t_object *view)
{
    if (view)
        object_detach_byptr(&x->b.ob, view);
    // Another view may have become the current one meanwhile, and its pointer must stay.
    if (x->view == view)
        x->view = nullptr;
}

void photogrid_newpatcherview(t_photogrid *x, t_object *view)
{
    auto *c = new PhotoGrid2Component(x, view);
    c->setVisible(true);
    // Copied from the attribute as the component is made.
    c->content().multiple = x->multiselect != 0;
    // The pointer is kept once the view has taken the component; otherwise it stays null and the
    // grid counts as not shown.
    if (obc_handover(view, &x->b.ob, c))
        x->component = c;
}

// The view deletes the grid after this: the box must not keep it (its
// cached cells go back to the cache untouched).
void photogrid_freepatcherview(t_photogrid *x, t_object *view)
{
    // A view that does not hold this component may close as well; the box then keeps its pointer.
    if (obc_viewholds(view, &x->b.ob, x->component)) {
        x->component->content().clear();
        x->component->content().box = nullptr;
        x->component = nullptr;
    }
}

// Looks the file up by name and appends a cell for it. Nothing happens for an empty name, for a
// file that is not found or while no view holds the grid.
void photogrid_additem(t_photogrid *x, t_symbol *file)
{
    PhotoGrid2ContentComponent *c = content(x);
    if (!c || !file || !*file->name)
        return;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", file->name);
    int16_t id = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &id, &type, nullptr, 0) != 0)
        return;
    // The cell goes in as the grid's own, unlike those of loaded results, which come from the
    // cache.
    c->appendOwned(name, id);
    relayout(x);
}

// Answers all three drag selectors. With a controller the cells mirror its results, so drops are
// refused.
long photogrid_acceptsdrag(t_photogrid *x, t_object *, t_object *)
{
    return x->controller ? 0 : 1;
}

// Takes the first item of the drag. The drop counts as handled even when no cell came of it,
// because photogrid_additem returns nothing.
long photogrid_dragdrop(t_photogrid *x, t_object *drag, t_object *)
{
    if (x->controller || !drag)
        return 0;
    photogrid_additem(x, jdrag_getitemsymbol(reinterpret_cast<t_jdrag *>(drag), 0));
    return 1;
}

// Reacts to the press and ignores the release. A press with clicks at 1 reports a selection, and
// one at 2 or more a double click.
void photogrid_mouse(t_photogrid *x, long cell, long clicks, long down)
{
    if (!down)
        return;
    tell(x, clicks >= 2 ? "results_itemdblclick" : "results_itemselected", L(cell));
}

void photogrid_mousetrack(t_photogrid *x, long cell)
{
    tell(x, "results_displayinfo", L(cell));
}

// When the controller has no answer, out keeps the value the caller gave it.
void photogrid_getdrag(t_photogrid *x, long cell, t_object **out)
{
    tell(x, "results_getdrag", L(cell), out);
}

// Without a controller a cell is titled by its file name.
void photogrid_gettext(t_photogrid *x, long cell, const char **title, const char **info)
{
    // Static, so that the text outlives the call. The next call that names a cell overwrites it,
    // so a caller has to use or copy the title before asking again.
    static std::string s_name;
    // Cleared first, so the caller sees null when neither the controller nor a cell supplies a
    // text.
    if (title)
        *title = nullptr;
    if (info)
        *info = nullptr;
    if (x->controller && zgetfn(x->controller, sym("results_getitem"))) {
        long mustfree = 0;
        object_method(x->controller, sym("results_getitem"), L(cell), L(0), title, nullptr, info, &mustfree);
        return;
    }
    if (PhotoGrid2ContentComponent *c = content(x))
        if (Photo2Component *p = c->cell(int(cell))) {
            s_name = p->filename;
            if (title)
                *title = s_name.c_str();
        }
}

void photogrid_refreshpreview(t_photogrid *x)
{
    // previewIndex may point to no cell; the null test then leaves nothing to repaint.
    if (PhotoGrid2ContentComponent *c = content(x))
        if (Photo2Component *p = c->cell(c->previewIndex))
            p->repaint();
}

void photogrid_contextmenu(t_photogrid *x, long cell, long item)
{
    if (x->controller && zgetfn(x->controller, sym("results_contextmenu")))
        object_method(x->controller, sym("results_contextmenu"), L(cell), L(item));
}

// The names come in an array the caller frees.
void photogrid_getcontextmenu(t_photogrid *x, long cell, long *count, t_symbol ***names)
{
    *count = 0;
    *names = nullptr;
    if (x->controller && zgetfn(x->controller, sym("results_getcontextmenu")))
        object_method(x->controller, sym("results_getcontextmenu"), L(cell), count, names);
}

// Paired with photogrid_dragend, which sends 1: a start without its end would leave the controller
// at 0.
void photogrid_dragstart(t_photogrid *x)
{
    tell(x, "enableclickscreen", L(0));
}

void photogrid_dragend(t_photogrid *x)
{
    tell(x, "enableclickscreen", L(1));
}

long selected_get(t_photogrid *x, void *, long *ac, t_atom **av)
{
    // Without a component the selection reads as empty, not as an error.
    const std::vector<long> chosen = content(x) ? content(x)->selected() : std::vector<long>();
    char alloc = 0;
    if (chosen.empty()) {
        *ac = 0;
        return 0;
    }
    if (atom_alloc_array(long(chosen.size()), ac, av, &alloc) != 0)
        return -4;
    // Also stops at *ac, in case the array has room for fewer atoms than there are selected cells.
    for (size_t i = 0; i < chosen.size() && long(i) < *ac; i++)
        atom_setlong(*av + i, chosen[i]);
    return 0;
}

// Setting the attribute without values passes an empty selection on. With no component the values
// are dropped.
long selected_set(t_photogrid *x, void *, long ac, t_atom *av)
{
    std::vector<long> chosen;
    for (long i = 0; i < ac; i++)
        chosen.push_back(long(atom_getlong(av + i)));
    if (PhotoGrid2ContentComponent *c = content(x))
        c->setSelection(chosen);
    return 0;
}

// Components that are not given become 0 instead of keeping their old value. "1. 0. 0." therefore
// gives a red with alpha 0, which is invisible, so a visible colour needs four numbers.
void setColour(t_photogrid *x, t_jrgba *target, long ac, t_atom *av)
{
    double v[4] = {0, 0, 0, 0};
    for (long i = 0; i < ac && i < 4; i++)
        v[i] = atom_getfloat(av + i);
    jrgba_set(target, v[0], v[1], v[2], v[3]);
    if (x->component)
        x->component->content().repaint();
}

long bgcolor_set(t_photogrid *x, void *, long ac, t_atom *av)
{
    setColour(x, &x->bgcolor, ac, av);
    return 0;
}

long imagebgcolor_set(t_photogrid *x, void *, long ac, t_atom *av)
{
    setColour(x, &x->imagebgcolor, ac, av);
    return 0;
}

void cache_quit(void *)
{
    photogrid_cache_clear();
}

} // namespace

void photogrid2_initclass(void)
{
    if (s_class)
        return;
    // A photogrid class registered earlier is taken as it is, and nothing is added to it.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("photogrid"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("photogrid", fm(photogrid_new), fm(photogrid_free), long(sizeof(t_photogrid)),
                              nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // The browser makes its grid with the font of its lists.
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, fm(photogrid_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(photogrid_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(photogrid_vis), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(photogrid_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(photogrid_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(photogrid_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(photogrid_additem), "additem", A_SYM, 0);
    class_addmethod(c, fm(photogrid_acceptsdrag), "acceptsdrag", A_CANT, 0);
    class_addmethod(c, fm(photogrid_acceptsdrag), "acceptsdrag_locked", A_CANT, 0);
    class_addmethod(c, fm(photogrid_acceptsdrag), "acceptsdrag_unlocked", A_CANT, 0);
    class_addmethod(c, fm(photogrid_dragdrop), "dragdrop", A_CANT, 0);
    class_addmethod(c, fm(photogrid_refresh), "refresh", 0);
    class_addmethod(c, fm(photogrid_mouse), "mouse", A_CANT, 0);
    class_addmethod(c, fm(photogrid_mousetrack), "mousetrack", A_CANT, 0);
    class_addmethod(c, fm(photogrid_getdrag), "getdrag", A_CANT, 0);
    class_addmethod(c, fm(photogrid_gettext), "gettext", A_CANT, 0);
    class_addmethod(c, fm(photogrid_refreshpreview), "refreshpreview", 0);
    class_addmethod(c, fm(photogrid_contextmenu), "contextmenu", A_CANT, 0);
    class_addmethod(c, fm(photogrid_getcontextmenu), "getcontextmenu", A_CANT, 0);
    class_addmethod(c, fm(photogrid_dragstart), "dragstart", A_CANT, 0);
    class_addmethod(c, fm(photogrid_dragend), "dragend", A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("controllername", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_photogrid, controllername))));
    // Each colour is registered as four doubles at the offset of a t_jrgba, which relies on its
    // components lying one after another. The setters are there so that a change repaints the
    // grid.
    for (auto [name, offset, set] :
         {std::tuple{"bgcolor", offsetof(t_photogrid, bgcolor), fm(bgcolor_set)},
          std::tuple{"imagebgcolor", offsetof(t_photogrid, imagebgcolor), fm(imagebgcolor_set)}}) {
        class_addattr(c, attr_offset_array_new(name, sym("float64"), 4, 0, nullptr, set, 0, long(offset)));
        class_attr_addattr_parse(c, name, "style", sym("symbol"), 0, "rgba");
    }
    class_addattr(c, attr_offset_new("kind", sym("symbol"), 0, nullptr, nullptr, long(offsetof(t_photogrid, kind))));
    class_addattr(c, attr_offset_new("itemsize", sym("long"), 0, nullptr, nullptr,
                                     long(offsetof(t_photogrid, itemsize))));
    // These fields are single chars side by side. The attribute type has to say so, since a wider
    // type would write over the neighbouring fields.
    for (auto [name, offset] : {std::pair{"centeringmode", offsetof(t_photogrid, centeringmode)},
                                std::pair{"scalingmode", offsetof(t_photogrid, scalingmode)},
                                std::pair{"playpreview", offsetof(t_photogrid, playpreview)},
                                std::pair{"readpending", offsetof(t_photogrid, readpending)},
                                std::pair{"multiselect", offsetof(t_photogrid, multiselect)}})
        class_addattr(c, attr_offset_new(name, sym("char"), 0, nullptr, nullptr, long(offset)));
    class_addattr(c, attr_offset_new("imagesupplier", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_photogrid, imagesupplier))));
    // Has no field in the struct: reading and writing both go through the functions, which ask the
    // component.
    class_addattr(c, attribute_new("selected", sym("long"), 0, fm(selected_get), fm(selected_set)));
    // A document keeps how its grid looks; the controller and the supplier
    // are the running browser's.
    for (const char *name : {"bgcolor", "imagebgcolor", "kind", "itemsize", "centeringmode", "scalingmode",
                             "playpreview", "multiselect"})
        class_attr_addattr_parse(c, name, "save", sym("long"), 0, "1");
    class_register(sym("box"), c);
    s_class = c;
    // Cached cells outlive the boxes that showed them, so they are deleted at quit and not with a
    // box. The early returns above keep the task from being installed twice.
    app_quittask_install(cache_quit, nullptr);
}

