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

// As jpopupmenu_popup_belowrect without waiting: the menu is the call's,
// destroyed once it closes, and done gets the chosen id (0 for none), at
// once when nothing can be shown.
void jpopupmenu_popup_belowrect_async(t_jpopupmenu *menu, t_rect rect, long defitem,
                                      void (*done)(void *owner, long chosen), void *owner);

// A toolkit pop-up menu drawn in the dark style.
class DarkStylePopupMenu : public juce::PopupMenu
{
  public:
    DarkStylePopupMenu();
    static juce::LookAndFeel &darkLookAndFeel();
};
