#include "patcher/view/patcherview_juce.h"

#include "ui/windows/toolkit_eventcontext.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jwind.h"
#include "ui/windows/KivLookAndFeel.h"
#include "ui/windows/window_parenting.h"

KivLookAndFeel *s_kivLookAndFeelInstance = nullptr;
juce::TooltipWindow *s_tooltipWindowInstance = nullptr;
// The listener itself is the windows layer's bridge from toolkit contexts to
// kernel contexts (kiv::eventcontext_bridge_install); this records that the
// set-up installed it.
bool s_patcherviewEventContextListener = false;

namespace
{
// The look draws a tip on a panel with rounded corners (of the toolkit's own
// look), which stay transparent only on a compositing display: elsewhere the
// window is cut to the panel, where they had shown black.
class TipWindow : public juce::TooltipWindow
{
  public:
    using juce::TooltipWindow::TooltipWindow;

    void addToDesktop(int flags, void *native = nullptr) override
    {
        juce::TooltipWindow::addToDesktop(flags, native);
        shape();
    }
    void resized() override { shape(); }

  private:
    static constexpr float k_corner = 5.0f;
    void shape()
    {
        if (!isOnDesktop())
            return;
        juce::Path panel;
        panel.addRoundedRectangle(getLocalBounds().toFloat(), k_corner);
        ShapeWindowWithoutCompositor(this, panel, 0.0f);
    }
};

bool s_fallback = true;
bool s_methods = false;

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void add_receiver_methods()
{
    t_object *kiv = gensym("kiv")->thing;
    t_kivclass *c = kiv ? object_class(kiv) : nullptr;
    if (!c || s_methods)
        return;
    s_methods = true;
    class_sticky(c, gensym("sticky_method"), gensym("undocumented"),
                 attribute_new_parse("undocumented", gensym("long"), 0, "1"));
    class_addmethod(c, meth(patcherview_setmaxdeferredpaintrects), "setmaxdeferredpaintrects", A_LONG, 0);
    class_addmethod(c, meth(patcherview_enablefontfallback), "enablefontfallback", A_LONG, 0);
    class_sticky_clear(c, gensym("sticky_method"), gensym("undocumented"));
}
} // namespace

void patcherview_initjuce()
{
    juce::MessageManager::getInstance();
    jfont_copy_juce_platform_fontname(nullptr, 0);
    // The desktop (default look and feel, tooltips) connects to an X server:
    // only where there is a display.
    if (windows_havedisplay()) {
        s_kivLookAndFeelInstance = &KivLookAndFeel::getInstance();
        // Seam: the private fonts of the application join here when the
        // application object registers them.
    }
    kiv::eventcontext_bridge_install();
    s_patcherviewEventContextListener = true;
    if (windows_havedisplay() && !s_tooltipWindowInstance)
        s_tooltipWindowInstance = new TipWindow(nullptr, 700);
    add_receiver_methods();
}

void patcherview_uninitjuce()
{
    delete s_tooltipWindowInstance;
    s_tooltipWindowInstance = nullptr;
    if (s_patcherviewEventContextListener)
        kiv::eventcontext_bridge_remove();
    s_patcherviewEventContextListener = false;
    jgraphics_shutdown();
    // The system menus have no caches of their own on this platform.
    if (s_kivLookAndFeelInstance)
        KivLookAndFeel::shutdown();
    s_kivLookAndFeelInstance = nullptr;
}

void patcherview_setmaxdeferredpaintrects(t_object *, long n)
{
    post("Max of %d paint rectangles will be deferred", int(n));
    kiv::RepaintGate::setMaxDeferredPaintRects(int(n));
}

void patcherview_enablefontfallback(t_object *, long on)
{
    // The drawing layer substitutes installed families for missing ones
    // (fontconfig); this switch is what the toolkit is told.
    s_fallback = on != 0;
}

bool patcherview_fontfallback()
{
    return s_fallback;
}
