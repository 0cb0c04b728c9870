// The owners the save-by-name overlay works for that this frame makes:
// `favoritesave`, which saves the selected boxes as a snippet under the
// typed name, and the save-as-template pop-up class `saveastemplatewindow`
// (registered; no pop-up patcher is built for it).
#include "patcher/frame/favoritesave.h"

#include "kiv_jbox.h"
#include "kiv_jmenu.h"
#include "kiv_jpatchline.h"
#include "model/periphery/prototypes_templates.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/frame_seams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>
#include <vector>

// The snippets are the database layer's; the frame's own suites do not link
// it, and there nothing is saved (as when the snippet store refuses).
extern "C" t_kiv_err patcherview_savesnippetwithname(t_object *view, t_symbol *name, long flags, long *id)
    __attribute__((weak));
// Weak: its address is null when no linked code defines it, so fs_editclicked tests it before
// calling.
extern "C" void snippet_showbrowserforid(long id) __attribute__((weak));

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

// The object behind one showing of the save-by-name overlay. The overlay talks to it by messages,
// and "cleanup" ends its life.
struct t_favoritesave {
    t_object ob;
    t_object *view;
    t_symbol *cmd;
    long count;
    // A pointer, because object_alloc runs no C++ constructors: fs_new creates the vector and
    // fs_free deletes it.
    std::vector<t_atom> *boxes;
    // -1 until a save has filled in the id.
    long snippetid;
    // What the save answered: the overlay says "saved" only when it was.
    bool saved;
    t_symbol *failure;
};

t_kivclass *s_class = nullptr;
int64_t s_lastdismissed = 0; // milliseconds; shared by every instance
// The number in the next suggested name; it counts for the whole process and starts at 1 on each
// run.
long s_serial = 1;

int64_t now_ms()
{
    return juce::Time::currentTimeMillis();
}

void fs_getcount(t_favoritesave *x, long *out)
{
    if (out)
        *out = x->count;
}

// Suggests a name from the first selected box and the serial number. A box holding an object of
// class "toggle" at serial 7 gives "snippet-toggle007"; the precision pads to three digits, so
// 1234 stays four digits long.
void fs_gettext(t_favoritesave *x, t_symbol **out)
{
    if (!out)
        return;
    const char *classname = "";
    // With no boxes, or a first atom that is not an object, the class part stays empty and the
    // name becomes for instance "snippet-001".
    if (!x->boxes->empty() && atom_gettype(x->boxes->data()) == A_OBJ)
        if (auto *box = static_cast<t_object *>(atom_getobj(x->boxes->data()))) {
            // A box may hold another object; its class is the more telling name, and the box's own
            // class is the fallback.
            t_object *held = jbox_get_object(box);
            classname = object_classname(held ? held : box)->name;
        }
    char text[512];
    std::snprintf(text, sizeof text, "snippet-%s%.3ld", classname, s_serial);
    *out = sym(text);
}

void fs_getcmd(t_favoritesave *x, t_symbol **out)
{
    if (out)
        *out = x->cmd;
}

t_symbol *fs_description(t_favoritesave *)
{
    return sym(kivframe::tr("Save Snippet").toRawUTF8());
}

// The overlay's closing message. Despite the message name it also reports failure, with the text
// fs_returnkey stored or the same default text.
t_symbol *fs_success(t_favoritesave *x)
{
    if (!x->saved)
        return x->failure ? x->failure : sym(kivframe::tr("Snippet Not Saved").toRawUTF8());
    return sym(kivframe::tr("Snippet Saved!").toRawUTF8());
}

long fs_saved(t_favoritesave *x)
{
    return x->saved ? 1 : 0;
}

// Saves under the typed name and keeps the outcome for fs_success and fs_saved, which the overlay
// can ask for afterwards. Without a view or without the snippet store it counts as a failed save.
void fs_returnkey(t_favoritesave *x, t_symbol *name)
{
    // Why it failed the console tells (the save posts it); the overlay
    // only says that it did.
    x->saved = patcherview_savesnippetwithname && x->view &&
               patcherview_savesnippetwithname(x->view, name, 0, &x->snippetid) == 0;
    if (!x->saved) {
        x->failure = sym(kivframe::tr("Snippet Not Saved").toRawUTF8());
        if (!patcherview_savesnippetwithname)
            object_error(nullptr, "snippet: snippets cannot be saved here");
    }
    // Goes up after a failed save as well, so the next suggestion always differs from this one.
    s_serial++;
}

// Losing focus neither saves nor cancels; the message is still answered.
void fs_focuslost(t_favoritesave *, t_symbol *) {}

void fs_editclicked(t_favoritesave *x)
{
    // Needs both a saved snippet and the browser linked in; otherwise the click does nothing.
    if (x->snippetid != -1 && snippet_showbrowserforid)
        snippet_showbrowserforid(x->snippetid);
}

// Takes the time from the overlay, which must be on the same millisecond clock as now_ms, since
// fs_new subtracts the two.
void fs_disappeartime(t_favoritesave *, t_atom_long ms)
{
    s_lastdismissed = int64_t(ms);
}

// Switches the command's state off and lets the view refresh its commands, then frees the object.
// The pointer must not be used after this.
void fs_cleanup(t_favoritesave *x)
{
    // fs_new stores the empty symbol when no command was given, and that one has no state to
    // reset.
    if (x->cmd && *x->cmd->name)
        jmenu_command_setstate(x->cmd, 0);
    if (x->view && kivframe::understands(x->view, sym("commandupdate")))
        object_method(x->view, sym("commandupdate"));
    object_free(&x->ob);
}

// Forgets a view that is freed first, so that saving, cleanup and fs_free skip it.
t_kiv_err fs_notify(t_favoritesave *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (sender == x->view && msg == sym("free")) {
        object_detach_byptr(&x->ob, x->view);
        x->view = nullptr;
    }
    return 0;
}

// view, frame (an A_OBJ holding the frame component, or none), command,
// count, then the selected boxes.
void *fs_new(t_symbol *, long argc, t_atom *argv)
{
    // Refuses for one second after the last dismissal, whichever instance it was. Dismissed at
    // 5000 ms, a new one is refused at 5600 (600 < 1000) and made at 6000. Callers therefore have
    // to expect null.
    if (!s_class || now_ms() - s_lastdismissed < 1000)
        return nullptr;
    // Gives null for an atom that is missing or not an object, so both the view and the frame are
    // optional.
    auto obj_at = [&](long i) -> void * {
        return argc > i && atom_gettype(argv + i) == A_OBJ ? atom_getobj(argv + i) : nullptr;
    };
    auto *x = static_cast<t_favoritesave *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->view = static_cast<t_object *>(obj_at(0));
    auto *frame = static_cast<PatcherFrameComponent *>(obj_at(1));
    x->cmd = argc > 2 && atom_gettype(argv + 2) == A_SYM ? atom_getsym(argv + 2) : sym("");
    x->count = argc > 3 ? long(atom_getlong(argv + 3)) : 0;
    // Copies the atoms from index 4 on: with argc 6 these are atoms 4 and 5. With four or fewer
    // both ends are argv, which gives an empty vector.
    x->boxes = new std::vector<t_atom>(argc > 4 ? argv + 4 : argv, argc > 4 ? argv + argc : argv);
    x->snippetid = -1;
    x->saved = false;
    x->failure = nullptr;
    if (x->view)
        object_attach_byptr(&x->ob, x->view);
    // Comes last because the overlay may send its messages at once, and these read the fields set
    // above.
    if (frame)
        frame->showSaveByName(&x->ob);
    return x;
}

void fs_free(t_favoritesave *x)
{
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    delete x->boxes;
}

// ---------------------------------------------------------------- save as template

struct t_saveastemplatewindow {
    t_object ob;
    t_object *patcher, *ownerview, *savebutton, *defaultbox;
    t_symbol *name;
    long makedefault;
    // Set at the start of template_free; template_close tests it.
    char closing;
};

t_kivclass *s_template = nullptr;
std::map<t_object *, t_saveastemplatewindow *> s_templates;

void template_close(t_saveastemplatewindow *x)
{
    // Taking down the click screen in template_free may send a click message back here; without
    // this test the object would be freed a second time.
    if (x->closing)
        return;
    object_free(&x->ob);
}

t_kiv_err template_notify(t_saveastemplatewindow *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (!sender)
        return 0;
    // Accepted from any sender, with data taken as the typed text's symbol; no data means an empty
    // name.
    if (msg == sym("searchtext")) {
        x->name = data ? static_cast<t_symbol *>(data) : sym("");
    } else if (msg == sym("modified") && sender == x->defaultbox) {
        x->makedefault = long(object_attr_getlong(x->defaultbox, sym("value")));
    } else if (sender == x->ownerview && msg == sym("free")) {
        x->ownerview = nullptr;
    }
    return 0;
}

void template_clickinscreen(t_saveastemplatewindow *x)
{
    template_close(x);
}

// A release on the save button saves, and one anywhere else only dismisses. Both end in
// template_close, which frees x, so nothing may follow it.
void template_clickscreen_mouseup(t_saveastemplatewindow *x, t_object *screen, t_object *, t_pt *, long)
{
    if (screen && screen == x->savebutton) {
        // The templates layer refuses a blank name itself.
        templates_savepatcher(x->ownerview ? patcherview_get_patcher(x->ownerview) : nullptr,
                              x->name ? x->name : sym(""), x->makedefault);
        if (x->ownerview && kivframe::understands(x->ownerview, sym("commandupdate")))
            object_method(x->ownerview, sym("commandupdate"));
    }
    template_close(x);
}

void *template_new(t_symbol *, long argc, t_atom *argv)
{
    if (!s_template)
        return nullptr;
    auto *x = static_cast<t_saveastemplatewindow *>(object_alloc(s_template));
    if (!x)
        return nullptr;
    x->ownerview =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    x->patcher = x->savebutton = x->defaultbox = nullptr;
    x->name = sym("");
    x->makedefault = 0;
    x->closing = 0;
    if (x->ownerview) {
        object_attach_byptr(&x->ob, x->ownerview);
        s_templates[x->ownerview] = x;
    }
    return x;
}

void template_free(t_saveastemplatewindow *x)
{
    // Must come before "removeclickscreen" below, so that a message it sends back is ignored.
    x->closing = 1;
    if (x->ownerview) {
        if (kivframe::understands(x->ownerview, sym("removeclickscreen")))
            object_method(x->ownerview, sym("removeclickscreen"));
        object_detach_byptr(&x->ob, x->ownerview);
        // Erased only if the entry is still this window's; a later window for the same view may
        // have taken it over.
        auto it = s_templates.find(x->ownerview);
        if (it != s_templates.end() && it->second == x)
            s_templates.erase(it);
    }
    if (x->patcher)
        object_free(x->patcher);
}

} // namespace

// May be called repeatedly: each class has its own guard, and favoritesave_make calls this every
// time.
void favoritesave_initclass(void)
{
    if (!s_class) {
        t_kivclass *c = class_new("favoritesave", fm(fs_new), fm(fs_free), long(sizeof(t_favoritesave)),
                                  nullptr, A_GIMME, 0);
        class_addmethod(c, fm(fs_getcount), "getcount", A_CANT, 0);
        class_addmethod(c, fm(fs_gettext), "gettext", A_CANT, 0);
        class_addmethod(c, fm(fs_getcmd), "getcmd", A_CANT, 0);
        class_addmethod(c, fm(fs_description), "savebynamedescriptionstring", A_CANT, 0);
        class_addmethod(c, fm(fs_success), "savebynamesuccessstring", A_CANT, 0);
        class_addmethod(c, fm(fs_returnkey), "savebynamereturnkey", A_CANT, 0);
        class_addmethod(c, fm(fs_saved), "savebynamesaved", A_CANT, 0);
        class_addmethod(c, fm(fs_focuslost), "savebynamefocuslost", A_CANT, 0);
        class_addmethod(c, fm(fs_editclicked), "editclicked", A_CANT, 0);
        class_addmethod(c, fm(fs_disappeartime), "disappeartime", A_CANT, 0);
        class_addmethod(c, fm(fs_cleanup), "cleanup", A_CANT, 0);
        class_addmethod(c, fm(fs_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), c);
        s_class = c;
    }
    if (!s_template) {
        t_kivclass *c = class_new("saveastemplatewindow", fm(template_new), fm(template_free),
                                  long(sizeof(t_saveastemplatewindow)), nullptr, A_GIMME, 0);
        class_addmethod(c, fm(template_notify), "notify", A_CANT, 0);
        class_addmethod(c, fm(template_clickinscreen), "clickinscreen", 0);
        class_addmethod(c, fm(template_clickscreen_mouseup), "clickscreen_mouseup", A_CANT, 0);
        // Registered in the "box" namespace, whereas favoritesave is in "nobox"; creating or
        // finding the class must name the right one.
        class_register(sym("box"), c);
        s_template = c;
    }
}

// Packs the arguments into the atom order fs_new reads. Two boxes give 6 atoms: view, frame,
// command, count and the boxes at 4 and 5. Returns null when fs_new refuses, as it does just after
// a dismissal.
t_object *favoritesave_make(t_object *view, PatcherFrameComponent *frame, t_symbol *cmd, long count,
                            long nboxes, t_atom *boxes)
{
    favoritesave_initclass();
    // A negative box count is treated as zero, leaving the four leading atoms.
    std::vector<t_atom> av(size_t(4 + std::max(0L, nboxes)));
    atom_setobj(&av[0], view);
    atom_setobj(&av[1], frame);
    // Never a null symbol, since fs_cleanup reads the command's name.
    atom_setsym(&av[2], cmd ? cmd : sym(""));
    atom_setlong(&av[3], count);
    for (long i = 0; i < nboxes; i++)
        av[size_t(4 + i)] = boxes[i];
    return static_cast<t_object *>(
        object_new_typed(sym("nobox"), sym("favoritesave"), long(av.size()), av.data()));
}

// Stands in for the pop-up's controls by setting the two objects that template_notify and the
// mouse-up handler compare against. The window must be a saveastemplatewindow, as the cast is
// unchecked.
void saveastemplatewindow_setcontrols_for_tests(t_object *window, t_object *savebutton, t_object *defaultbox)
{
    auto *x = reinterpret_cast<t_saveastemplatewindow *>(window);
    x->savebutton = savebutton;
    x->defaultbox = defaultbox;
}

// Lets a test make a new instance at once, without waiting out the one-second pause in fs_new.
void favoritesave_forgetdismissal_for_tests(void)
{
    s_lastdismissed = 0;
}
