// The plug-in wrapper's windows: the floating window that shows the hosted
// plug-in's editor (its own, or the toolkit's generic one), and the view
// object that shows a generic editor inside a patcher.
#include "media/audio/jpluginwrapper_editor.h"

#include "media/audio/jpluginwrapper_internal.h"
#include "media/miditime/media.h"

#include <juce_audio_processors/juce_audio_processors.h>

using media::as_method;
using namespace kiv;

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Asks the peer for a native view without a backing layer. The X11 peer has
// no such thing and ignores the bit.
constexpr int k_nolayerstyle = 0x8000;

// When the active window names the wrapper it no longer is.
void clear_activewindow(t_object *wrapper)
{
    // Compares object pointers, so the kernel's active window is reset only when it is this very
    // wrapper; if another object has since become active, its entry stays.
    t_object *kiv = sym("kiv")->thing;
    if (kiv && wrapper && object_attr_get(kiv, sym("activewindow")) &&
        object_attr_getobj(kiv, sym("activewindow")) == wrapper)
        object_attr_setobj(kiv, sym("activewindow"), nullptr);
}

// A floating window that owns the editor put into it and points back to its wrapper. The wrapper
// holds plain pointers to both, so each closing path has to reset those pointers as well as delete
// the window.
class PluginWindow : public juce::DocumentWindow
{
  public:
    PluginWindow(t_jpluginwrapper *w, juce::AudioProcessorEditor *editor, char wantslayer)
        : juce::DocumentWindow(titleOf(w), juce::Colours::lightblue,
                               juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
          wrapper(w), layer(wantslayer)
    {
        // The base constructor gets false for its add-to-desktop argument, so the peer is made
        // only by addToDesktop() below. By then layer is set and the override of
        // getDesktopWindowStyleFlags() is in force; during base construction neither would be.
        setUsingNativeTitleBar(true);
        addToDesktop();
        setSize(400, 300);
        // Takes ownership of the editor and, through the true, resizes the window to fit it,
        // replacing the 400 by 300 set just before.
        setContentOwned(editor, true);
        setTopLeftPosition(100, 100);
        setVisible(true);
        setBroughtToFrontOnMouseClick(true);
    }
    ~PluginWindow() override { clearContentComponent(); }

    // Set before the window is hidden and deleted, so that an activation change on the way out
    // can't name the wrapper as the active window again.
    void markClosing() { closing = 1; }

    void activeWindowStatusChanged() override
    {
        juce::DocumentWindow::activeWindowStatusChanged();
        // Losing activation changes nothing in the kernel: the wrapper stays named until another
        // window takes over or clear_activewindow runs.
        if (!isActiveWindow() || closing)
            return;
        if (t_object *kiv = sym("kiv")->thing) {
            object_attr_setobj(kiv, sym("activewindow"), &wrapper->ob);
            object_attr_setobj(kiv, sym("activenonfloatingwindow"), &wrapper->ob);
        }
    }
    int getDesktopWindowStyleFlags() const override
    {
        const int flags = juce::DocumentWindow::getDesktopWindowStyleFlags();
        return layer ? flags : flags | k_nolayerstyle;
    }
    void closeButtonPressed() override
    {
        // The message comes first because its handler resets the wrapper's editor and window
        // pointers; a later closeeditor then finds no window and doesn't delete this one twice. No
        // member may be touched after the delete.
        object_method(&wrapper->ob, sym("notifyclose"));
        delete this;
    }

  private:
    static juce::String titleOf(t_jpluginwrapper *w)
    {
        juce::AudioPluginInstance *inst = w->instance.load();
        return inst ? inst->getName() : juce::String();
    }

    t_jpluginwrapper *wrapper;
    char layer;
    char closing = 0;
};

PluginWindow *window_of(t_jpluginwrapper *x)
{
    return static_cast<PluginWindow *>(x->editorwindow);
}

// Position 0, 0 means "leave it where it is". One non-zero coordinate is enough to move the
// window, so 0, 50 puts it at the left edge, 50 down.
void tofront(PluginWindow *w, long x, long y)
{
    w->toFront(true);
    w->grabKeyboardFocus();
    if (x || y)
        w->setTopLeftPosition(int(x), int(y));
}

// Opens at most one window per wrapper: a second call only raises and perhaps moves the existing
// one. Returns 0 in every case, so the result doesn't tell whether a window was opened.
long jpluginwrapper_openeditor(t_jpluginwrapper *x, long, long px, long py)
{
    juce::AudioPluginInstance *inst = x->instance.load();
    if (!inst)
        return 0;
    if (PluginWindow *w = window_of(x)) {
        tofront(w, px, py);
        return 0;
    }
    // Yields null for a plug-in without an editor of its own; the generic one built from its
    // parameters then stands in.
    juce::AudioProcessorEditor *editor = inst->createEditorIfNeeded();
    if (!editor)
        editor = new juce::GenericAudioProcessorEditor(*inst);
    // Without an owner the layer is taken as not wanted, and the window asks its peer for a view
    // without one.
    const char layer = x->owner ? char(object_attr_getchar(x->owner, sym("viewwantslayer"))) : 0;
    editor->setBroughtToFrontOnMouseClick(false);
    auto *w = new PluginWindow(x, editor, layer);
    // Borrowed pointer: the window deletes the editor, so this must be reset whenever the window
    // goes.
    x->editor = editor;
    x->editorwindow = w;
    if (px || py)
        tofront(w, px, py);
    return 0;
}

// Closes from the program's side, without the "windowclosing" notice that the close button leads
// to. Does nothing when no window is open, so repeated calls are harmless.
void jpluginwrapper_closeeditor(t_jpluginwrapper *x)
{
    PluginWindow *w = window_of(x);
    if (!w)
        return;
    clear_activewindow(&x->ob);
    w->markClosing();
    w->setVisible(false);
    x->editor = nullptr;
    delete w;
    x->editorwindow = nullptr;
}

void jpluginwrapper_close(t_jpluginwrapper *x, t_symbol *, long, t_atom *)
{
    jpluginwrapper_closeeditor(x);
}

void jpluginwrapper_getcomponent(t_jpluginwrapper *x, juce::Component **out)
{
    if (out)
        *out = static_cast<juce::Component *>(x->editor);
}

// Runs while the window still exists and leaves its deletion to closeButtonPressed. Listeners are
// told before the pointers are reset, so they can still reach the editor through getcomponent.
void jpluginwrapper_notifyclose(t_jpluginwrapper *x)
{
    object_notify(&x->ob, sym("windowclosing"), nullptr);
    clear_activewindow(&x->ob);
    x->editor = nullptr;
    x->editorwindow = nullptr;
}

long jpluginwrapper_canclose(t_jpluginwrapper *)
{
    return 1;
}

// Reports left, top, width and height, not right and bottom. With no window the answer is 0, 0,
// 500, 200. If the caller passes no atoms, an array of four is allocated and handed over through
// av.
t_kiv_err windowrect_get(t_jpluginwrapper *x, void *, long *ac, t_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    if (!*ac || !*av) {
        *av = static_cast<t_atom *>(sysmem_newptr(4 * long(sizeof(t_atom))));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 4;
    double r[4] = {0, 0, 500, 200};
    if (PluginWindow *w = window_of(x)) {
        const juce::Rectangle<int> b = w->getBounds();
        r[0] = b.getX();
        r[1] = b.getY();
        // Keeps the default size only if neither side exceeds 1: a 1 by 1 window at 30, 40 reads
        // as 30, 40, 500, 200.
        if (b.getWidth() > 1 || b.getHeight() > 1) {
            r[2] = b.getWidth();
            r[3] = b.getHeight();
        }
    }
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, r[i]);
    return KIV_ERR_NONE;
}

t_kiv_err windowrect_set(t_jpluginwrapper *, void *, long ac, t_atom *)
{
    return ac < 4 ? KIV_ERR_GENERIC : KIV_ERR_NONE;
}

// ---------------------------------------------------------------- the editor view

struct t_editorview {
    // Must stay the first member, since the view is cast between t_object and t_editorview.
    t_object ob;
    juce::Viewport *viewport;
    char enablehscroll;
    char enablevscroll;
};

t_kivclass *s_viewclass = nullptr;

// Detaches the viewport from whatever component shows it, then deletes it; the editor inside goes
// too, because the viewport owns it.
void editorview_free(t_editorview *x)
{
    if (!x->viewport)
        return;
    if (juce::Component *parent = x->viewport->getParentComponent())
        parent->removeChildComponent(x->viewport);
    delete x->viewport;
    x->viewport = nullptr;
}

void editorview_patchercomponent(t_editorview *x, juce::Component **out)
{
    if (out)
        *out = x->viewport;
}

void editorview_updateoffset(t_editorview *x, double px, double py)
{
    // Fractions are cut off towards zero, so 10.9 scrolls to 10.
    if (x->viewport)
        x->viewport->setViewPosition(int(px), int(py));
}

// Setting either flag applies both stored values.
void apply_scroll(t_editorview *x, char *flag, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return;
    *flag = atom_getlong(av) != 0;
    // The toolkit takes the vertical flag first. Both flags start at 0 although both bars start
    // shown, so setting enablehscroll to 1 on a new view keeps the horizontal bar and hides the
    // vertical one.
    if (x->viewport)
        x->viewport->setScrollBarsShown(x->enablevscroll != 0, x->enablehscroll != 0);
}

t_kiv_err hscroll_set(t_editorview *x, void *, long ac, t_atom *av)
{
    apply_scroll(x, &x->enablehscroll, ac, av);
    return KIV_ERR_NONE;
}

t_kiv_err vscroll_set(t_editorview *x, void *, long ac, t_atom *av)
{
    apply_scroll(x, &x->enablevscroll, ac, av);
    return KIV_ERR_NONE;
}

// Registers the view class once. It is called both at set-up and before each view is made, so
// either may come first.
void editorview_initclass()
{
    if (s_viewclass)
        return;
    // There is no constructor here: jpluginwrapper_editorview_new allocates and fills the
    // instances.
    t_kivclass *c = class_new("jpluginwrapper_editorview", nullptr, as_method(editorview_free),
                              long(sizeof(t_editorview)), nullptr, 0, 0);
    class_addmethod(c, as_method(editorview_patchercomponent), "patchercomponent", A_CANT, 0);
    class_addmethod(c, as_method(editorview_updateoffset), "updateoffset", A_CANT, 0);
    class_addattr(c, attr_offset_new("enablehscroll", sym("char"), 0, nullptr, as_method(hscroll_set),
                                     long(offsetof(t_editorview, enablehscroll))));
    class_addattr(c, attr_offset_new("enablevscroll", sym("char"), 0, nullptr, as_method(vscroll_set),
                                     long(offsetof(t_editorview, enablevscroll))));
    class_register(sym("nobox"), c);
    s_viewclass = c;
}

// Builds a new generic editor on each call, even for a plug-in that has its own, and leaves the
// floating window and x->editor alone. The editor refers to the plug-in instance, so the view must
// be freed before that instance.
t_object *jpluginwrapper_geteditor(t_jpluginwrapper *x)
{
    juce::AudioPluginInstance *inst = x->instance.load();
    if (!inst)
        return nullptr;
    return jpluginwrapper_editorview_new(new juce::GenericAudioProcessorEditor(*inst));
}

} // namespace

// Takes ownership of the editor in every case: it is deleted at once if allocation fails,
// otherwise along with the viewport.
t_object *jpluginwrapper_editorview_new(juce::AudioProcessorEditor *editor)
{
    editorview_initclass();
    auto *x = static_cast<t_editorview *>(object_alloc(s_viewclass));
    if (!x) {
        delete editor;
        return nullptr;
    }
    x->enablehscroll = 0;
    x->enablevscroll = 0;
    x->viewport = new juce::Viewport();
    x->viewport->setScrollBarsShown(true, true);
    x->viewport->setViewedComponent(editor, true);
    // The viewport starts at the editor's full size, so scrolling matters only once it is made
    // smaller.
    if (editor)
        x->viewport->setSize(editor->getWidth(), editor->getHeight());
    return &x->ob;
}

juce::Viewport *jpluginwrapper_editorview_viewport(t_object *view)
{
    // The class name is checked before the cast, so null or an object of another class gives null.
    // Symbols are unique per string, which makes the pointer comparison enough.
    return view && object_classname(view) == sym("jpluginwrapper_editorview")
               ? reinterpret_cast<t_editorview *>(view)->viewport
               : nullptr;
}

void jpluginwrapper_editor_addmethods(t_kivclass *c)
{
    class_addmethod(c, as_method(jpluginwrapper_openeditor), "openeditor", A_CANT, 0);
    class_addmethod(c, as_method(jpluginwrapper_closeeditor), "closeeditor", A_CANT, 0);
    class_addmethod(c, as_method(jpluginwrapper_getcomponent), "getcomponent", A_CANT, 0);
    class_addmethod(c, as_method(jpluginwrapper_geteditor), "geteditor", A_CANT, 0);
    class_addmethod(c, as_method(jpluginwrapper_notifyclose), "notifyclose", A_CANT, 0);
    class_addmethod(c, as_method(jpluginwrapper_canclose), "canclose", A_CANT, 0);
    class_addmethod(c, as_method(jpluginwrapper_close), "close", A_GIMME, 0);
    class_addattr(c, attribute_new("windowrect", sym("float64"), 0, as_method(windowrect_get),
                                   as_method(windowrect_set)));
    editorview_initclass();
}

// For callers that hold the wrapper as a plain object. Null is ignored, but the type isn't
// checked, so only a plug-in wrapper may be passed.
void jpluginwrapper_closeeditor_now(t_object *wrapper)
{
    if (wrapper)
        jpluginwrapper_closeeditor(reinterpret_cast<t_jpluginwrapper *>(wrapper));
}
