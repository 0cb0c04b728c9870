#include "ui/windows/kivmenumodel.h"

#include "ui/windows/jmenu_internal.h"
#include "ui/windows/jpopupmenu.h"
#include "ui/windows/menubar_hook.h"

#include "kiv.h"

namespace
{

// The bar the windows show: the definition's until someone installs
// another; cleared, it shows no menus.
t_jmenubar *s_shown = nullptr;
bool s_cleared = false;

t_jmenubar *shown_bar()
{
    if (s_cleared)
        return nullptr;
    return s_shown ? s_shown : jmenubar_main();
}

t_object *kiv_receiver()
{
    t_symbol *s = gensym("kiv");
    return s->thing;
}

} // namespace

long g_kiv_nostatusitem = 0;

KivMenuModel &KivMenuModel::instance()
{
    static KivMenuModel s_model;
    return s_model;
}

juce::StringArray KivMenuModel::getMenuBarNames()
{
    juce::StringArray names;
    t_jmenubar *b = shown_bar();
    for (long i = 0; i < jmenubar_getcount(b); i++) {
        t_jmenu *m = jmenubar_getmenu(b, i);
        names.add(juce::String::fromUTF8(m && m->label ? m->label : ""));
    }
    return names;
}

juce::PopupMenu KivMenuModel::getMenuForIndex(int index, const juce::String &)
{
    t_jmenu *m = jmenubar_getmenu(shown_bar(), index);
    if (!m)
        return {};
    if (t_object *kiv = kiv_receiver(); kiv && zgetfn(kiv, gensym("updatemenu")))
        object_method(kiv, gensym("updatemenu"), m);
    jmenu_update(m, nullptr);
    // The bar's menus are drawn in the program's look; the toolkit menu
    // keeps its own copies of the lines.
    t_jpopupmenu *p = jpopupmenu_makefromjmenu(m);
    juce::PopupMenu menu = jpopupmenu_getjucemenu_detached(p);
    jpopupmenu_destroy(p);
    return menu;
}

void KivMenuModel::menuItemSelected(int itemId, int)
{
    menuItemSelectedIn(itemId, nullptr);
}

void KivMenuModel::menuItemSelectedIn(int itemId, t_object *barwindow)
{
    if (itemId <= 0)
        return;
    t_object *window = jmenu_gettargetwind();
    const t_jmenuitem *item = jmenuitem_fromid(itemId);
    if (barwindow && item && item->command && item->command->target == gensym("window"))
        window = barwindow;
    if (processor_)
        processor_(itemId, window);
    else
        jmenu_process(itemId, window);
    sysmenu_update();
}

namespace kiv
{

void menubar_changed()
{
    if (juce::MessageManager::getInstanceWithoutCreating())
        KivMenuModel::instance().menuItemsChanged();
}

void menubar_forget(t_jmenubar *b)
{
    if (s_shown == b) {
        s_shown = nullptr;
        menubar_changed();
    }
}

void menumodel_install()
{
    kiv::setMenuBarModel(&KivMenuModel::instance());
}

void menumodel_uninstall()
{
    if (kiv::menuBarModel() == &KivMenuModel::instance())
        kiv::setMenuBarModel(nullptr);
}

} // namespace kiv

void sysmenu_init(void) {}

// The bar is installed with the interface definition already, so that the
// windows opened during start-up have it from the first; the first pass
// installs it when the definition came later and brings its items up to
// the window in front by then.
void jmenu_startup(void)
{
    kiv::menumodel_install();
    sysmenu_update();
}

t_jmenubar *sysmenu_getbar(void)
{
    return s_shown ? s_shown : jmenubar_main();
}

void sysmenu_clearbar(t_jmenubar *)
{
    s_cleared = true;
    kiv::menubar_changed();
}

void sysmenu_setbar(t_jmenubar *b)
{
    s_shown = b == jmenubar_main() ? nullptr : b;
    s_cleared = false;
    kiv::menubar_changed();
}

void sysmenu_destroybar(t_jmenubar *b)
{
    if (!b)
        return;
    if (b == jmenubar_main()) {
        // The definition's own bar stays: only what the windows show is
        // emptied.
        sysmenu_clearbar(b);
        return;
    }
    jmenubar_free(b);
}

void sysmenu_update(void)
{
    kiv::menubar_changed();
}

void sysmenu_shutdown(void)
{
    kiv::menumodel_uninstall();
    s_shown = nullptr;
}
