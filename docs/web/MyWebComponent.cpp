/*
 * Shows in a box the page of a web engine, whose window is embedded here as a child. The engine
 * comes from the factory when one is set, otherwise from KivWebHelperEngine, whose onWindow call
 * leads to embed(). The wrapper made around the engine carries callbacks back to the box's jweb
 * functions, while navigate and refresh speak to the engine directly. Moves and resizes lead to
 * fresh bounds and clipping, and hiding drops the embedding but remembers the window. killItAll
 * takes everything down in the order that the pointers between these parts need.
 */
#include "docs/web/MyWebComponent.h"

#include "docs/web/embedded_clip.h"
#include "kernel/platform/web_helper.h"

#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

#include <cstring>

namespace
{

// Built on first use; while it is empty, createWebViewAndBundle starts the helper engine, so a
// factory has to be set before the component is made.
MyWebComponent::EngineFactory &factory()
{
    static MyWebComponent::EngineFactory f;
    return f;
}

void title_cb(void *c, const char *t);
void resource_cb(void *c, int32_t total, int32_t completed, int32_t failed);
void history_cb(void *c, const char *a);
void error_cb(void *c, const char *m);

} // namespace

namespace
{
void title_cb(void *c, const char *t)
{
    jweb_titlecallback(static_cast<t_jweb *>(c), t);
}
void resource_cb(void *c, int32_t total, int32_t completed, int32_t failed)
{
    jweb_resourcecallback(static_cast<t_jweb *>(c), total, completed, failed);
}
void history_cb(void *c, const char *a)
{
    jweb_historycallback(static_cast<t_jweb *>(c), a);
}
void error_cb(void *c, const char *m)
{
    jweb_errorcallback(static_cast<t_jweb *>(c), m);
}
// Whoever holds the box (the browser window) hears that its page is there.
void finishload_cb(void *c)
{
    object_notify(&static_cast<t_jweb *>(c)->b.ob, gensym("onloadend"), nullptr);
}
} // namespace

void MyWebComponent::setEngineFactory(EngineFactory f)
{
    factory() = std::move(f);
}

MyWebComponent::MyWebComponent(t_jweb *b, t_object *v, juce::Component *viewComponent)
    : juce::ComponentMovementWatcher(viewComponent), box(b), view(v)
{
    setOpaque(true);
    createWebViewAndBundle();
    setView(v);
}

MyWebComponent::~MyWebComponent()
{
    killItAll();
}

void MyWebComponent::createWebViewAndBundle()
{
    if (factory()) {
        engine = factory()(*this);
    } else {
        // The helper may report a window after this component has gone; the safe pointer is then
        // null and the report is dropped.
        juce::Component::SafePointer<MyWebComponent> self(this);
        auto helper = std::make_unique<KivWebHelperEngine>(
            [](std::function<void()> fn) { juce::MessageManager::callAsync(std::move(fn)); });
        helper->onWindow = [self](unsigned long w) {
            if (self)
                self->embed(w);
        };
        if (!helper->start())
            errorText = juce::String::fromUTF8(helper->lastError().c_str());
        engine = std::move(helper);
    }
    wrapper = NewKivWebInstance(engine.get(), box);
    if (!wrapper || !engine) {
        error("error loading instance of cocoa bundle");
        return;
    }
    SetTitleCallback(wrapper, title_cb);
    SetResourceCallback(wrapper, resource_cb);
    SetHistoryCallback(wrapper, history_cb);
    SetErrorCallback(wrapper, error_cb);
    SetKivUrlCallback(wrapper, jweb_kivurlcallback);
    SetFinishLoadCallback(wrapper, finishload_cb);
}

void MyWebComponent::setView(t_object *v)
{
    view = v;
    if (view)
        object_attach_byptr(&box->b.ob, view);
}

void MyWebComponent::embed(unsigned long window)
{
    retireEmbedded();
    // Stored before the visibility test, so a window that arrives while the component is hidden is
    // embedded later by visibilityChanged. Zero means that there is no window to embed.
    plugWindow = window;
    if (!window) {
        repaint();
        return;
    }
    errorText.clear();
    if (!isVisible())
        return;
    embedded = std::make_unique<juce::XEmbedComponent>(window, true, false);
    addAndMakeVisible(embedded.get());
    embedded->setBounds(getLocalBounds());
    ancestors.watch();
    updateEmbedded();
}

// The toolkit's embedding answers a move of the embedded window later,
// through a queued call that holds the embedding itself: deleted at once, the
// embedding would be gone when that call comes. It lets go of the window now,
// so that no more such calls are queued, and goes after those already are.
void MyWebComponent::retireEmbedded()
{
    if (!embedded)
        return;
    // release() empties the member first, so the other methods already see no embedding while the
    // old one is taken apart.
    juce::XEmbedComponent *dying = embedded.release();
    dying->removeClient();
    removeChildComponent(dying);
    // Once the loop is told to stop, no queued call comes any more.
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || mm->hasStopMessageBeenSent() || !juce::MessageManager::callAsync([dying] { delete dying; }))
        delete dying;
}

void MyWebComponent::updateEmbedded()
{
    if (!embedded)
        return;
    embedded->updateEmbeddedBounds();
    clipEmbedded();
}

// Hands on the full rectangle and the one from webclip_visible_part, both relative to the
// top-level component and scaled to physical pixels. With a platform scale of 2 and a desktop
// scale of 1, a rectangle at (10, 20) of 300 by 200 becomes one at (20, 40) of 600 by 400. Without
// a peer there is no scale to work with, so nothing is done.
void MyWebComponent::clipEmbedded()
{
    juce::ComponentPeer *peer = embedded ? getPeer() : nullptr;
    if (!peer)
        return;
    juce::Component &top = peer->getComponent();
    const double scale = peer->getPlatformScaleFactor() * top.getDesktopScaleFactor();
    const auto inTop = [&](juce::Rectangle<int> r) {
        return (top.getLocalArea(this, r).toDouble() * scale).toNearestInt();
    };
    webclip_place(embedded->getHostWindowID(), inTop(getLocalBounds()), inTop(webclip_visible_part(*this)));
}

void MyWebComponent::parentHierarchyChanged()
{
    if (embedded)
        ancestors.watch();
}

void MyWebComponent::AncestorWatch::watch()
{
    // Drops the old registrations first, so after a change of parents no former ancestor stays
    // registered and none is registered twice.
    forget();
    for (juce::Component *p = owner.getParentComponent(); p; p = p->getParentComponent()) {
        p->addComponentListener(this);
        watched.emplace_back(p);
    }
}

void MyWebComponent::AncestorWatch::forget()
{
    for (auto &p : watched)
        if (p)
            p->removeComponentListener(this);
    watched.clear();
}

void MyWebComponent::AncestorWatch::componentBeingDeleted(juce::Component &c)
{
    c.removeComponentListener(this);
}

void MyWebComponent::setErrorText(const juce::String &text)
{
    errorText = text;
    repaint();
}

void MyWebComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour::fromFloatRGBA(0.8666667f, 0.8666667f, 0.8666667f, 1.0f));
    if (errorText.isNotEmpty() && !embedded) {
        g.setColour(juce::Colours::darkred);
        g.setFont(11.0f);
        g.drawFittedText(errorText, getLocalBounds().reduced(6), juce::Justification::centred, 4);
    }
}

void MyWebComponent::resized()
{
    if (embedded) {
        embedded->setBounds(getLocalBounds());
        updateEmbedded();
    }
}

void MyWebComponent::componentMovedOrResized(bool, bool)
{
    updateEmbedded();
}

void MyWebComponent::moved()
{
    componentMovedOrResized(true, false);
}

void MyWebComponent::visibilityChanged()
{
    if (!isVisible()) {
        ancestors.forget();
        // plugWindow is left alone, which lets the branch below embed the same window when the
        // component is shown again.
        retireEmbedded();
    } else if (!embedded && plugWindow)
        embed(plugWindow);
}

void MyWebComponent::navigate(t_symbol *url)
{
    if (!url || !engine)
        return;
    // The empty address is the blank page.
    engine->load(*url->name ? url->name : "about:blank");
}

void MyWebComponent::refresh()
{
    if (engine)
        engine->reload();
}

void MyWebComponent::searchNext(const char *text)
{
    search(text, SearchForward);
}

void MyWebComponent::searchPrev(const char *text)
{
    search(text, SearchBackward);
}

// A text other than the last one starts a new search and is kept.
void MyWebComponent::search(const char *text, void (*step)(void *, const char *, int))
{
    if (!text || !wrapper)
        return;
    // Searching "foo" twice passes 1 and then 0; "bar" after it passes 1 again. If the copy below
    // cannot be allocated, lastSearch stays null and the next search counts as new.
    const bool fresh = !lastSearch || std::strcmp(lastSearch, text) != 0;
    step(wrapper, text, fresh);
    if (!fresh)
        return;
    sysmem_freeptr(lastSearch);
    lastSearch = static_cast<char *>(sysmem_newptr(long(std::strlen(text) + 1)));
    if (lastSearch)
        std::strcpy(lastSearch, text);
}

void MyWebComponent::boxScreenRectChanged()
{
    if (!box->autosize || !view)
        return;
    t_rect v{}, b{};
    object_method(view, gensym("getvisiblecanvasrect"), &v);
    if (jbox_get_rect_for_view(&box->b.ob, view, &b) != 0)
        return;
    // The size comes from the visible area and the box's position, not from its old size, so
    // repeated calls settle on one rectangle. With 800 visible from x 50, a box at x 100 and a
    // margin of 20, the width is 800 - 50 - 20 = 730; 80 by 60 is the least.
    b.width = std::max(80.0, v.width - (b.x - v.x) - box->margins[0]);
    b.height = std::max(60.0, v.height - (b.y - v.y) - box->margins[1]);
    jbox_set_rect_for_view(&box->b.ob, view, &b);
}

void MyWebComponent::killItAll()
{
    // The box's list never keeps a component that is gone, whichever of
    // the view and the box goes first.
    if (box && box->components)
        linklist_chuckobject(box->components, this);
    if (view) {
        object_detach_byptr(&box->b.ob, view);
        view = nullptr;
    }
    // The wrapper was given a bare pointer to the engine, so it is freed before engine.reset().
    if (wrapper)
        FreeKivWebInstance(wrapper);
    wrapper = nullptr;
    ancestors.forget();
    retireEmbedded();
    engine.reset();
    sysmem_freeptr(lastSearch);
    lastSearch = nullptr;
}

void MyWebComponent::attachViews()
{
    if (!view || !wrapper)
        return;
    void *native = nullptr;
    object_method(view, gensym("nativewindow"), &native);
    // A wrapper that is already in a host window stays where it is, so a repeated call does not
    // move it.
    if (!IsInHostWindow(wrapper))
        PutInHostWindow(wrapper, reinterpret_cast<unsigned long>(native));
}
