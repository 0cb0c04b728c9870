// The web box's component in one patcher view: the page's native window
// (the helper process's view, embedded) over the box's rectangle, with its
// wrapper. Without a page window (the helper is starting, has ended or
// failed) it paints the last error on grey, so a reload can bring it back.
#pragma once

#include "docs/web/jweb.h"
#include "kernel/platform/kivweb.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

class MyWebComponent : public juce::Component, public juce::ComponentMovementWatcher
{
  public:
    MyWebComponent(t_jweb *box, t_object *view, juce::Component *viewComponent);
    ~MyWebComponent() override;

    void createWebViewAndBundle();
    void setView(t_object *view);
    void navigate(t_symbol *url);
    void refresh();
    void searchNext(const char *text);
    void searchPrev(const char *text);
    void boxScreenRectChanged();
    void killItAll();
    void attachViews();
    void setErrorText(const juce::String &text);

    void *getWrapper() const { return wrapper; }
    KivWebEngine *getEngine() const { return engine.get(); }
    t_object *getView() const { return view; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    // The page's native window follows: the toolkit's embedding never
    // unmaps it, so a hidden component lets it go and takes it back when
    // shown.
    void visibilityChanged() override;
    void componentVisibilityChanged() override {}
    // The page's window is placed by hand: the toolkit's embedding follows
    // its own component's bounds, not the canvas moving under it.
    void componentMovedOrResized(bool, bool) override;
    void moved() override;
    void componentPeerChanged() override {}

    // The engine a component makes; the suites put a fake one in.
    using EngineFactory = std::function<std::unique_ptr<KivWebEngine>(MyWebComponent &)>;
    static void setEngineFactory(EngineFactory f);

    // Cuts the page's window to the part of the box the canvas shows.
    void clipEmbedded();
    void parentHierarchyChanged() override;

  private:
    // Hears the ancestors move or resize: the part that shows changes with
    // the canvas's viewport and the window as well as with the canvas.
    struct AncestorWatch : juce::ComponentListener {
        explicit AncestorWatch(MyWebComponent &o) : owner(o) {}
        ~AncestorWatch() override { forget(); }
        void watch();
        void forget();
        void componentMovedOrResized(juce::Component &, bool, bool) override { owner.updateEmbedded(); }
        void componentBeingDeleted(juce::Component &c) override;
        MyWebComponent &owner;
        std::vector<juce::Component::SafePointer<juce::Component>> watched;
    };

    void embed(unsigned long window);
    void retireEmbedded();
    void updateEmbedded();
    void search(const char *text, void (*step)(void *, const char *, int));

    t_jweb *box;
    t_object *view;
    char *lastSearch = nullptr;
    void *wrapper = nullptr;
    std::unique_ptr<KivWebEngine> engine;
    std::unique_ptr<juce::XEmbedComponent> embedded;
    juce::String errorText;
    unsigned long plugWindow = 0;
    AncestorWatch ancestors{*this};
};
