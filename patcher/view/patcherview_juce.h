// The toolkit brought up for the whole application by the patcher-view
// layer, and the `kiv` settings that reach into it. Main thread.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KivLookAndFeel;

// Once during start-up, as the patcher layer sets up its classes.
void patcherview_initjuce();
// Once at shutdown; tolerates a set-up that never ran.
void patcherview_uninitjuce();

// What the set-up made (null before it and after the tear-down). Without a
// display the look and feel and the tooltip window are not made.
extern KivLookAndFeel *s_kivLookAndFeelInstance;
extern juce::TooltipWindow *s_tooltipWindowInstance;
extern bool s_patcherviewEventContextListener;

// The `kiv` messages "setmaxdeferredpaintrects" and "enablefontfallback".
void patcherview_setmaxdeferredpaintrects(t_object *kiv, long n);
void patcherview_enablefontfallback(t_object *kiv, long on);
bool patcherview_fontfallback();
