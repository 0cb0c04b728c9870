#include "app/startup_editing.h"

#include "kernel/console/reveal.h"
#include "console/kivwindowcontroller.h"
#include "kernel/object/through_internal.h"
#include "model/boxes/jbox_transforms.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/patcher_seams.h"
#include "objects/objects_seams.h"
#include "patcher/view/BoxComponent.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jkeyboard.h"
#include "kiv_jmouse.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpopupmenu.h"
#include "kiv_popup.h"

namespace
{

// Ctrl and Shift held while a patcher loads keep its loadbangs quiet.
long held_modifiers()
{
    return editing_event_modifiers(jkeyboard_getcurrentmodifiers_realtime());
}
const t_objects_input_services k_input = {held_modifiers};

// The print box's bubble beside its box.
const t_objects_popup_services k_popup = {
    [] { return static_cast<t_object *>(popup_new()); },
    [](t_object *bubble, t_object *object, const char *text) { popup_show(bubble, object, text); },
    [](t_object *bubble) { popup_free(bubble); },
};

// The print box's double-click and its "Show Output".
const t_objects_console_services k_console = {
    [] { kivwindowcontroller_showstandalone(); },
    kivwindow_showoutput,
};

// The patcher class's companion classes, set up with the class.
const t_patcher_class_hooks k_class_hooks = {jpatcher_companions_initclass};

// A class's transforms go into the model's transform table, where the box
// menus' Transform list reads them.
const t_patcher_view_services k_view = {
    [](t_kivclass *c, method fn, const char *name, const char *enablemsg, const char *label) {
        return class_addtransform(c, fn, name, enablemsg, label, nullptr);
    },
};

// ---------------------------------------------------------------- a channel's double-click listing

struct t_eachbox {
    t_atom_long (*fn)(t_object *box, void *arg);
    void *arg;
};

// Every box of every patcher of the open windows, until fn answers nonzero.
void each_box(t_atom_long (*fn)(t_object *box, void *arg), void *arg)
{
    t_eachbox each{fn, arg};
    patcher_eachdo(
        [](t_object *patcher, void *data) -> long {
            t_object *stopped = nullptr;
            jpatcher_iterate(
                patcher,
                [](void *d, t_object *box, void *, void *, void *, void *) -> long {
                    auto *e = static_cast<t_eachbox *>(d);
                    return e->fn(box, e->arg) ? 1 : 0;
                },
                data, JPATCHER_ITERATE_BOXES, &stopped);
            return stopped ? 1 : 0;
        },
        &each);
}

long listing_popup(const char *const *items, long count)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return 0;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (long i = 0; i < count; i++)
        jpopupmenu_additem(menu, i + 1, items[i], nullptr, 0, 0, nullptr);
    int x = 0, y = 0;
    jmouse_getposition_global(&x, &y);
    const long chosen = jpopupmenu_popup(menu, 0, x, y);
    jpopupmenu_destroy(menu);
    return chosen;
}

void show_box(t_object *box)
{
    t_object *objs[1] = {box};
    if (box)
        object_show(1, objs, nullptr);
}

const t_throughseam_ui k_through = {each_box, isnewex, jbox_get_object, listing_popup, show_box};

} // namespace

long editing_event_modifiers(long keyboard)
{
    long out = 0;
    if (keyboard & eCommandKey)
        out |= 256;
    if (keyboard & eShiftKey)
        out |= 512;
    if (keyboard & eCapsLock)
        out |= 1024;
    if (keyboard & eAltKey)
        out |= 2048;
    if (keyboard & eControlKey)
        out |= 4096;
    return out;
}

void install_editing_seams()
{
    objects_input_services_set(&k_input);
    objects_console_services_set(&k_console);
    patcher_class_hooks_set(&k_class_hooks);
    patcher_view_services_set(&k_view);
    throughseam_set_ui(&k_through);
}

void fill_editing_interface_seams()
{
    objects_popup_services_set(&k_popup);
    // Boxes paint, and measure their text, from the start, not only once a
    // box is first shown: a document run without windows sizes its
    // placeholders by their text as well.
    boxcomponent_install_paint_services();
}
