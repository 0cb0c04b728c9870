// The menu-bar model of the application: the menus of the menu bar that
// the interface definition (or whoever replaced it, sysmenu_setbar) gives,
// shown in the bar at the top of every window (ui/windows/menubar_hook.h).
// Before a menu shows, the global receiver `kiv` hears "updatemenu" with
// it; a chosen line runs through the item processor, by default the menu
// layer's own run of the line with `kiv`'s "activewindow".
#pragma once

#include "kiv_jmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KivMenuModel : public juce::MenuBarModel
{
  public:
    static KivMenuModel &instance();

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String &name) override;
    void menuItemSelected(int itemId, int menuIndex) override;
    // A line chosen from the bar of that window: a command aimed at the
    // window itself (Close, Minimize) reaches it, a floating one as well,
    // rather than the document window under it.
    void menuItemSelectedIn(int itemId, t_object *window);

    // What runs a chosen line (item id, window); null: jmenu_process.
    using Processor = long (*)(long itemid, t_object *window);
    void setProcessor(Processor p) { processor_ = p; }

  private:
    Processor processor_ = nullptr;
};

namespace kiv
{
// Installs the model as the one every window shows (once a definition has
// been read, sysmenu_setbar of its bar).
void menumodel_install();
void menumodel_uninstall();
} // namespace kiv
