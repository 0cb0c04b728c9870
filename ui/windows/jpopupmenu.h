// The toolkit side of pop-up menus: the toolkit menu a pop-up menu builds,
// and the dark-style menu other windows make.
#pragma once

#include "kiv_jpopupmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The toolkit menu of the items added so far (the menu's own look applied).
juce::PopupMenu jpopupmenu_getjucemenu(t_jpopupmenu *menu);
// The same in the program's look, holding nothing of the pop-up menu, which
// may then be destroyed while the toolkit menu lives on.
juce::PopupMenu jpopupmenu_getjucemenu_detached(t_jpopupmenu *menu);

// A toolkit pop-up menu drawn in the dark style.
class DarkStylePopupMenu : public juce::PopupMenu
{
  public:
    DarkStylePopupMenu();
    static juce::LookAndFeel &darkLookAndFeel();
};
