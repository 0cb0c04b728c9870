// The dictionary viewer box and its window tool. The box holds one named
// dictionary and hears its changes from any thread; it only sets its
// refresh element there, and every view's tree is built again on the main
// thread from a copy taken then.
#include "ui/dataview/dictionaryview.h"

#include "ui/dataview/DictionaryViewComponent.h"

#include "kiv_atomtext.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_translation.h"
#include "model/document/jpatcher_paste.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{

// Turns a function pointer of any signature into the untyped form the class table stores. The
// signature is lost on the way, so the argument types given to class_addmethod have to match the
// function.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Both stay null until dictionaryview_initclass has registered the class, and a set pointer keeps
// it from being registered twice.
t_kivclass *s_view = nullptr;
t_kivclass *s_window = nullptr;

// ---------------------------------------------------------------- the box

void dict_view_qfn(t_dictview *x)
{
    // Each patcher view that shows the box has a tree of its own, so one change rebuilds all of
    // them.
    for (auto &entry : *x->components)
        if (entry.second)
            entry.second->regenerateTree();
}

// Makes a box from the dictionary passed in its arguments. Without that dictionary, or before the
// class is registered, there is no box and the result is null.
void *dict_view_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_view)
        return nullptr;
    auto *x = static_cast<t_dictview *>(object_alloc(s_view));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 67, argc, argv);
    x->b.heldobject = &x->b.ob;
    // The map and the mutex need C++ constructors, which memory from object_alloc does not get, so
    // the struct holds pointers to them and dict_view_free deletes both.
    x->components = new std::unordered_map<t_object *, DictionaryViewComponent *>();
    x->dictionary = nullptr;
    x->name = sym("");
    x->lock = new std::mutex();
    x->refresh = qelem_new(x, fm(dict_view_qfn));
    // Applied once the map, the lock and the refresh element exist, since the box's message
    // handlers use all three without checking them.
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void dict_view_free(t_dictview *x)
{
    // The views own the components.
    delete x->components;
    x->components = nullptr;
    // The queue element goes early, so that no rebuild can run on a box that is partly taken down.
    if (x->refresh)
        qelem_free(x->refresh);
    x->refresh = nullptr;
    jbox_free(&x->b);
    t_dictionary *held = nullptr;
    {
        // The pointer is taken out under the lock but released after it. dict_view_notify takes
        // the same mutex, which is not recursive, so a notification caused by the detach or the
        // release would otherwise block for good.
        std::lock_guard<std::mutex> hold(*x->lock);
        held = x->dictionary;
        x->dictionary = nullptr;
    }
    if (held) {
        object_detach_byptr(&x->b.ob, reinterpret_cast<t_object *>(held));
        dictobj_release(held);
    }
    // Deleted last, as the steps above can still need it.
    delete x->lock;
    x->lock = nullptr;
}

// Looks the name up and makes that dictionary the one shown. The lookup's reference passes to
// x->dictionary, and the reference to the one before is released. An unknown name posts an error
// and leaves the current dictionary and name as they were.
void dict_view_dictionary(t_dictview *x, t_symbol *name)
{
    if (!name)
        name = sym("");
    t_dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        object_error(&x->b.ob, "no dictionary named %s", name->name);
        return;
    }
    t_dictionary *old = nullptr;
    {
        // Name and pointer change together under the lock, so another thread in dict_view_notify
        // or dict_view_bang sees a matching pair.
        std::lock_guard<std::mutex> hold(*x->lock);
        old = x->dictionary;
        x->dictionary = d;
        x->name = name;
    }
    if (old) {
        // The lookup may return the dictionary already held, as after a bang. The box then stays
        // attached, and the release below takes back the second reference: one held, two after the
        // lookup, one again.
        if (old != d)
            object_detach_byptr(&x->b.ob, reinterpret_cast<t_object *>(old));
        dictobj_release(old);
    }
    // Named dictionaries are registered already; the box hears them as a client.
    object_attach_byptr(&x->b.ob, reinterpret_cast<t_object *>(d));
    qelem_set(x->refresh);
}

// Takes a dictionary by pointer. One without a name is registered under a new one first, since
// dict_view_dictionary finds it by name and takes a reference for the box there. The caller still
// has its own reference to give up, as make_patcher does.
void dict_view_setdictionary(t_dictview *x, t_dictionary *d)
{
    if (!d)
        return;
    t_symbol *name = dictobj_namefromptr(d);
    if (!name) {
        t_symbol *fresh = nullptr;
        // Registration may hand back another pointer than the one passed in, or null when it
        // fails.
        d = dictobj_register(d, &fresh);
        if (!d)
            return;
        name = fresh;
    }
    dict_view_dictionary(x, name);
}

// Looks the stored name up again, so a dictionary that has since been registered under that name
// replaces the one shown.
void dict_view_bang(t_dictview *x)
{
    t_symbol *name = nullptr;
    {
        // Held for the copy alone: dict_view_dictionary locks the same mutex.
        std::lock_guard<std::mutex> hold(*x->lock);
        name = x->name;
    }
    dict_view_dictionary(x, name);
}

t_kiv_err dict_view_notify(t_dictview *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    bool ours = false;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        // Without the test for null, a null sender would match a box that holds no dictionary.
        ours = sender && sender == static_cast<void *>(x->dictionary);
    }
    if (ours) {
        // Heard on the thread that changed it: the rebuild waits for the
        // main thread.
        if (msg == sym("modified"))
            qelem_set(x->refresh);
        // The dictionary's other messages end here too; what comes from any other sender goes on
        // to the box's own handler.
        return 0;
    }
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

void dict_view_newpatcherview(t_dictview *x, t_object *view)
{
    // A view that cannot contain a component gets none and does not enter the map.
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    auto *c = new DictionaryViewComponent(x);
    c->setVisible(true);
    object_method(view, sym("setcontainedcomponent"), x, c);
    (*x->components)[view] = c;
}

void dict_view_freepatcherview(t_dictview *x, t_object *view)
{
    // Drops the pointer as the view goes, because the next rebuild would otherwise call a
    // component that went with its view.
    x->components->erase(view);
}

// Stands behind three view messages, so that the class answers them and nothing happens.
void dict_view_nothing(t_dictview *) {}

// ---------------------------------------------------------------- the window tool

struct t_dvwindow {
    t_object ob;
    // Patcher, view and box are null until dvwindow_dblclick makes a window, and again once the
    // patcher is freed.
    t_object *patcher;
    t_object *view;
    t_object *box;
    // The tool's own dictionary; a window shows a clone of it.
    t_dictionary *dictionary;
};

// The last place and size of such a window, for the next one.
double s_rect[4] = {0, 0, 0, 0};

// Builds the dictionary a new tool starts with: symbols, whole numbers, a fraction, dictionaries
// within dictionaries, and an array that itself holds a dictionary. The caller owns the result;
// the inner parts go with the dictionary they were added to.
t_dictionary *sample_dictionary()
{
    auto append_array = [](t_dictionary *d, const char *key, std::initializer_list<t_atom> atoms) {
        t_atomarray *a = atomarray_new(0, nullptr);
        for (t_atom v : atoms)
            atomarray_appendatom(a, &v);
        dictionary_appendatomarray(d, sym(key), reinterpret_cast<t_object *>(a));
    };
    auto atom_long = [](t_atom_long v) {
        t_atom a;
        atom_setlong(&a, v);
        return a;
    };
    auto atom_obj = [](void *o) {
        t_atom a;
        atom_setobj(&a, o);
        return a;
    };
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("orphan"), sym("billy"));
    dictionary_appendlong(d, sym("height"), 45);
    t_dictionary *food = dictionary_new();
    dictionary_appendsym(food, sym("breakfast"), sym("eggs"));
    dictionary_appendlong(food, sym("calories"), 100);
    dictionary_appendsym(food, sym("quality"), sym("poor"));
    t_dictionary *lunch = dictionary_new();
    dictionary_appendsym(lunch, sym("special"), sym("waffles"));
    dictionary_appendlong(lunch, sym("ismainmeal"), 0);
    t_dictionary *hockey = dictionary_new();
    dictionary_appendlong(hockey, sym("slapshot"), 100);
    t_dictionary *battleship = dictionary_new();
    dictionary_appendsym(battleship, sym("battleship"), sym("fever"));
    append_array(hockey, "exciting", {atom_obj(battleship), atom_long(38)});
    dictionary_appenddictionary(lunch, sym("hockey"), reinterpret_cast<t_object *>(hockey));
    t_atom foo, half;
    atom_setsym(&foo, sym("foo"));
    atom_setfloat(&half, 66.5);
    append_array(lunch, "bruno", {atom_long(1), foo, half, atom_long(-1)});
    dictionary_appenddictionary(food, sym("lunch"), reinterpret_cast<t_object *>(lunch));
    dictionary_appendsym(food, sym("dinner"), sym("rice"));
    dictionary_appenddictionary(d, sym("food"), reinterpret_cast<t_object *>(food));
    dictionary_appendlong(d, sym("sports"), 19);
    return d;
}

void *dvwindow_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_dvwindow *>(object_alloc(s_window));
    if (!x)
        return nullptr;
    x->patcher = x->view = x->box = nullptr;
    x->dictionary = sample_dictionary();
    return x;
}

void dvwindow_free(t_dvwindow *x)
{
    if (x->patcher) {
        // Detached and cleared before the patcher is freed, so that its free notification does not
        // come back to a tool that is itself going.
        object_detach_byptr(&x->ob, x->patcher);
        if (x->view)
            object_detach_byptr(&x->ob, x->view);
        t_object *p = x->patcher;
        x->patcher = x->view = x->box = nullptr;
        object_free(p);
    }
    if (x->dictionary)
        object_free(x->dictionary);
    x->dictionary = nullptr;
}

void fill_view(t_dvwindow *x)
{
    if (!x->view || !x->box)
        return;
    t_rect r{};
    object_attr_get_rect(x->view, sym("rect"), &r);
    // Only the size is taken over: a view at 200, 200 of 600 by 400 gives a box at 0, 0 of 600 by
    // 400.
    const t_rect whole{0, 0, r.width, r.height};
    jbox_set_patching_rect(x->box, &whole);
}

void make_patcher(t_dvwindow *x)
{
    const double *r = s_rect;
    const double defrect[4] = {200, 200, 600, 400};
    // A width of 0 means that no window's place has been stored yet.
    if (r[2] == 0)
        r = defrect;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @toolbarid 0 @noedit 1", r[0], r[1],
                  r[2], r[3], mayquote(str_tr("Dictionary")));
    // atom_setparse allocates the atoms, which are freed as soon as the dictionary has been built
    // from them.
    long ac = 0;
    t_atom *av = nullptr;
    if (atom_setparse(&ac, &av, text) != 0)
        return;
    t_dictionary *d = dictionary_new();
    attr_args_dictionary(d, short(ac), av);
    sysmem_freeptr(av);
    t_atom a;
    // The patcher gets its settings as a single atom holding the dictionary, which stays this
    // function's to free.
    atom_setobj(&a, d);
    x->patcher = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a));
    object_free(d);
    if (!x->patcher)
        return;
    // Locked, so the tree is used and not edited as a box; scroll bars would serve nothing, since
    // fill_view fits the box to the view.
    object_attr_setlong(x->patcher, sym("locked"), 1);
    object_attr_setlong(x->patcher, sym("enablehscroll"), 0);
    object_attr_setlong(x->patcher, sym("enablevscroll"), 0);
    // From here dvwindow_notify hears when the user closes the window and the patcher is freed.
    object_attach_byptr(&x->ob, x->patcher);
    x->box = newobject_sprintf(x->patcher, "@kivclass dictionaryview @patching_rect 0 0 100 100");
    if (x->box && x->dictionary) {
        // The box shows a copy: the tool keeps its own for the next window.
        if (t_dictionary *shown = dictionary_clone(x->dictionary)) {
            object_method(jbox_get_object(x->box), sym("setdictionary"), shown);
            // The box holds its own reference; the registration's goes, so
            // that the copy goes with the box.
            if (dictobj_namefromptr(shown))
                dictobj_release(shown);
            else
                object_free(shown);
        }
    }
    object_method(x->patcher, sym("vis"));
    // Asked for after "vis", which is what gives the patcher a view.
    x->view = jpatcher_get_firstview(x->patcher);
    if (x->view)
        object_attach_byptr(&x->ob, x->view);
    // Brings the box from its first 100 by 100 to the size of the view.
    fill_view(x);
}

void dvwindow_dblclick(t_dvwindow *x)
{
    // A tool has one window at a time: while its patcher lives, another double-click brings it to
    // the front.
    if (!x->patcher)
        make_patcher(x);
    else
        object_method(x->patcher, sym("front"));
}

t_kiv_err dvwindow_notify(t_dvwindow *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == sym("free") && sender == x->patcher) {
        // The view and the box go with their patcher, so all three are cleared and the next
        // double-click makes a new window.
        x->patcher = x->view = x->box = nullptr;
    } else if (msg == sym("free") && sender == x->view) {
        x->view = nullptr;
    } else if (msg == sym("attr_modified") && sender == x->view && x->view) {
        // data is the attribute that changed; its name tells a move or a resize from other
        // changes.
        auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
        if (name == sym("rect")) {
            t_rect r{};
            object_attr_get_rect(x->view, sym("rect"), &r);
            // Shared by all the tools, so the next window of any of them opens where this one was
            // last put.
            s_rect[0] = r.x;
            s_rect[1] = r.y;
            s_rect[2] = r.width;
            s_rect[3] = r.height;
            fill_view(x);
        }
    }
    return 0;
}

void dvwindow_read(t_dvwindow *x, t_symbol *s)
{
    // With a name the message does nothing, as a script relying on it
    // expects.
    if (s && s->name[0])
        return;
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0, types = KIV_FOURCC('J', 'S', 'O', 'N');
    if (open_dialog(name, &path, &type, &types, 1) != 0) {
        // Cancelled: a file of that name on the search path is read instead.
        int16_t found = 0;
        if (!name[0] || locatefile_extended(name, &found, &type, &types, 1) != 0)
            return;
        path = found;
    }
    t_dictionary *d = nullptr;
    // A failed read leaves the tool's present dictionary in place.
    if (dictionary_read(name, path, &d) != 0 || !d)
        return;
    if (x->dictionary)
        object_free(x->dictionary);
    // An open window goes on showing its earlier clone; the new dictionary appears in the next
    // window made.
    x->dictionary = d;
}

template <class T>
void colour_attr(t_kivclass *c, const char *name, const char *label, const char *preview,
                 const char *stylemap, size_t offset)
{
    // Describes four consecutive doubles at the offset, so the field has to be a t_jrgba.
    class_addattr(c, attr_offset_array_new(name, sym("float64"), 4, 0, nullptr, fm(jgraphics_attr_setrgba), 0,
                                           long(offset)));
    class_attr_addattr_parse(c, name, "paint", sym("long"), 0, "1");
    class_attr_addattr_parse(c, name, "save", sym("long"), 0, "1");
    class_attr_addattr_format(c, name, "style", sym("symbol"), 0, "s", sym("rgba"));
    class_attr_addattr_format(c, name, "label", sym("symbol"), 0, "s", sym(str_tr(label)));
    class_attr_addattr_format(c, name, "preview", sym("symbol"), 0, "s", sym(preview));
    class_attr_addattr_format(c, name, "introduced", sym("symbol"), 0, "s", sym("7.0.0"));
    class_attr_setstyle(c, name);
    if (stylemap)
        class_attr_stylemap(c, name, stylemap);
}

} // namespace

// Registers each class on its first call. The two pointers are tested apart and set last, after
// the class is complete, because dict_view_new refuses to run while s_view is null.
void dictionaryview_initclass(void)
{
    if (!s_view) {
        t_kivclass *c = class_new("dict.view", fm(dict_view_new), fm(dict_view_free),
                                  long(sizeof(t_dictview)), nullptr, A_GIMME, 0);
        // Asks for the dictionary that dict_view_new looks for among its arguments.
        c->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(c, 0);
        class_addmethod(c, fm(dict_view_dictionary), "dictionary", A_SYM, 0);
        class_addmethod(c, fm(dict_view_setdictionary), "setdictionary", A_CANT, 0);
        class_addmethod(c, fm(dict_view_bang), "bang", 0);
        class_addmethod(c, fm(dict_view_notify), "notify", A_CANT, 0);
        class_addmethod(c, fm(dict_view_newpatcherview), "newpatcherview", A_CANT, 0);
        class_addmethod(c, fm(dict_view_freepatcherview), "freepatcherview", A_CANT, 0);
        for (const char *m : {"patcherview_vis", "patcherview_invis", "mousedown"})
            class_addmethod(c, fm(dict_view_nothing), m, A_CANT, 0);
        class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 100. 100.");
        colour_attr<t_dictview>(c, "bgcolor", "Background Color", "rect_fill", nullptr,
                                offsetof(t_dictview, bgcolor));
        colour_attr<t_dictview>(c, "stripecolor", "Background Color 2", "rect_fill", "elementcolor",
                                offsetof(t_dictview, stripecolor));
        colour_attr<t_dictview>(c, "textcolor", "Text Color", "text_letter", "textcolor_inverse",
                                offsetof(t_dictview, textcolor));
        class_attr_addattr_parse(c, "bgcolor", "default", sym("float64"), 0, "1. 1. 1. 1.");
        class_attr_addattr_parse(c, "stripecolor", "default", sym("float64"), 0, "0.93 0.93 0.93 1.");
        class_attr_addattr_parse(c, "textcolor", "default", sym("float64"), 0, "0. 0. 0. 1.");
        // The style attribute is not added here, so it is looked for before it is given a
        // property.
        if (class_attr_get(c, sym("style")))
            class_attr_addattr_format(c, "style", "introduced", sym("symbol"), 0, "s", sym("7.0.0"));
        class_register(sym("box"), c);
        // make_patcher creates its box by this second name.
        class_alias(c, sym("dictionaryview"));
        s_view = c;
    }
    if (!s_window) {
        t_kivclass *c = class_new("dvwindow", fm(dvwindow_new), fm(dvwindow_free), long(sizeof(t_dvwindow)),
                                  nullptr, A_GIMME, 0);
        class_addmethod(c, fm(dvwindow_notify), "notify", A_CANT, 0);
        class_addmethod(c, fm(dvwindow_dblclick), "dblclick", A_CANT, 0);
        class_addmethod(c, fm(dvwindow_read), "read", A_DEFSYM, 0);
        class_register(sym("box"), c);
        s_window = c;
    }
}
