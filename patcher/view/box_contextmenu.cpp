/*
 * Collects a box's menu items, shows them in a pop-up and carries out the choice. One list holds
 * the parameter's items first and the class's items after them, and paramcount marks the border;
 * choosing an item uses that border to decide who acts. The class answers the same
 * "locked_contextmenu" message twice: with a null item to add its entries, and with an item number
 * to act on one. The pop-up may run for long enough that the box is gone when it returns.
 */
#include "patcher/view/box_contextmenu.h"

#include "kernel/seams/seam_table.h"

#include "kiv_jfont.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_jpopupmenu.h"

#include <cstring>

// The parameter layer answers when the program links it; the view library
// does not, and without it a box has no parameter items.
extern "C" {
long object_parameter_getcontextmenuitems(t_object *x, long *count, long **items, t_symbol ***texts,
                                          void *data) __attribute__((weak));
long object_parameter_contextaction(t_object *x, long item) __attribute__((weak));
long object_parameter_color_get(t_object *x, t_symbol *name, t_jrgba *c) __attribute__((weak));
}

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Whoever answers the menu: the box's class, else the object it holds.
t_object *menu_class_owner(t_object *box)
{
    if (zgetfn(box, sym("locked_contextmenu")))
        return box;
    t_object *inner = jbox_get_object(box);
    return inner && inner != box && zgetfn(inner, sym("locked_contextmenu")) ? inner : nullptr;
}

void add_parameter_items(t_object *box, t_jbox_contextitems *items)
{
    // A weak function that was not linked has a null address, so it is tested before it is called.
    if (!object_parameter_getcontextmenuitems || !object_attr_getlong(box, sym("parameter_enable")))
        return;
    long count = 0;
    long *checked = nullptr;
    t_symbol **texts = nullptr;
    // The two arrays are handed over to this function, which frees them below; either may be null,
    // which gives unchecked items or none at all.
    object_parameter_getcontextmenuitems(box, &count, &checked, &texts, nullptr);
    for (long i = 0; i < count && texts; i++)
        jbox_contextitems_add(items, texts[i] ? texts[i]->name : "", nullptr, checked ? checked[i] : 0);
    if (checked)
        sysmem_freeptr(checked);
    if (texts)
        sysmem_freeptr(texts);
}

// Copies the fallback back when the lookup fails, since a failed call may have written part of c.
t_jrgba parameter_colour(t_object *box, const char *name, t_jrgba fallback)
{
    t_jrgba c = fallback;
    if (object_parameter_color_get && object_parameter_color_get(box, sym(name), &c) != 0)
        c = fallback;
    return c;
}

long show(t_jpopupmenu *menu, t_object *box, t_object *view)
{
    return jpopupmenu_popup_nearbox(menu, box, view, 0);
}

} // namespace

long box_contextmenu_items(t_object *box, t_object *view, t_jbox_contextitems *items, long *paramcount)
{
    items->count = 0;
    *paramcount = 0;
    if (!box || object_isnogood(box))
        return 0;
    // The parameter's items must go in before the class's, because paramcount is simply the length
    // of the list at this point.
    add_parameter_items(box, items);
    *paramcount = items->count;
    if (t_object *owner = menu_class_owner(box))
        object_method(owner, sym("locked_contextmenu"), view, nullptr, items);
    return items->count;
}

// Ids count from 1 through the whole list. With paramcount 2, id 1 becomes parameter action 0, and
// id 5 becomes the class's item 3. An id outside the list does nothing.
void box_contextmenu_choose(t_object *box, t_object *view, const t_jbox_contextitems *items, long paramcount,
                            long id)
{
    if (id <= 0 || id > items->count)
        return;
    if (id <= paramcount) {
        if (object_parameter_contextaction)
            object_parameter_contextaction(box, id - 1);
        return;
    }
    t_object *owner = menu_class_owner(box);
    if (!owner)
        return;
    // The class sees its own part of the list only.
    t_jbox_contextitems own{};
    for (long i = paramcount; i < items->count; i++)
        jbox_contextitems_add(&own, items->text[i]->name, items->shortcut[i] ? items->shortcut[i]->name : nullptr,
                              items->checked[i]);
    object_method(owner, sym("locked_contextmenu"), view, reinterpret_cast<void *>(intptr_t(id - paramcount)),
                  &own);
}

long box_contextmenu(t_object *box, t_object *view)
{
    t_jbox_contextitems items{};
    long paramcount = 0;
    if (box_contextmenu_items(box, view, &items, &paramcount) <= 0)
        return 0;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return 0;
    t_jfont *font = jfont_create(systemfontname(), 0, 0, 10.5);
    if (font) {
        jpopupmenu_setfont(menu, font);
        jfont_destroy(font);
    }
    const t_jrgba text = parameter_colour(box, "control_fg", {0, 0.019608, 0.078431, 1});
    const t_jrgba background = parameter_colour(box, "control_text_bg", {0.909804, 0.909804, 0.909804, 1});
    const t_jrgba highlighted = parameter_colour(box, "selection", {0.976471, 0.823529, 0.054902, 1});
    jpopupmenu_setcolors(menu, text, background, text, highlighted);
    // Item i gets id i + 1, which leaves 0 for no choice. A separator adds no id but still uses up
    // its index, so the ids after it keep matching the list.
    for (long i = 0; i < items.count; i++) {
        const char *t = items.text[i] ? items.text[i]->name : "";
        if (!std::strcmp(t, "---"))
            jpopupmenu_addseparator(menu);
        else if (items.shortcut[i])
            jpopupmenu_additemwithshortcut(menu, i + 1, t, nullptr, items.checked[i], 0, nullptr,
                                           items.shortcut[i]->name);
        else
            jpopupmenu_additem(menu, i + 1, t, nullptr, items.checked[i], 0, nullptr);
    }
    const long chosen = show(menu, box, view);
    jpopupmenu_destroy(menu);
    // The menu's loop may have freed the box (its window closed).
    if (chosen > 0 && !object_isnogood(box))
        box_contextmenu_choose(box, view, &items, paramcount, chosen);
    return items.count;
}

void box_contextmenu_fill_seams()
{
    static t_patcher_drag_services s_services{};
    // The drag half of the table may be installed already: keep it.
    if (const t_patcher_drag_services *installed = t_seam_table<t_patcher_drag_services>::installed())
        if (installed != &s_services)
            s_services = *installed;
    // Set after the copy above, which would otherwise overwrite it.
    s_services.contextmenu = box_contextmenu;
    patcher_drag_services_set(&s_services);
}
