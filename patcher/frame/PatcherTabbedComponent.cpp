/*
 * Shows the tabs of a patcher window, with a patcher view behind each, and runs the menus of the
 * tab bar. updateTabs rebuilds the bar from the patcher's tab items but keeps the record of an
 * item that is still there, so its view and remembered focus survive. shown_ lists those records
 * in tab order and borrows them from tabData_, which owns them. A change of tab leads to
 * activateCurrentTabPatcherview, except while rebuilding_ is set. The documentation menu fills a
 * table shared by all components, and a chosen id is looked up there, so filling must come before
 * choosing.
 */
#include "patcher/frame/PatcherTabbedComponent.h"

#include "graphics/jgraphics_juce.h"
#include "kiv_dispatch.h"
#include "kiv_filekind.h"
#include "kiv_jmenu.h"
#include "kiv_jpatchline.h"
#include "kiv_linklist.h"
#include "kiv_object.h"
#include "kiv_registry.h"
#include "model/undo/attr_edits.h"
#include "patcher/frame/frame_seams.h"
#include "ui/windows/KivLookAndFeel.h"
#include "ui/windows/has_display.h"

#include <algorithm>
#include <array>

namespace
{
// Sends only what the receiver understands: a view without tabs support
// (or a test's stand-in) is not told of messages it has no use for.
void sendIfUnderstood(t_object *x, t_symbol *message, t_object *arg = nullptr)
{
    if (!kivframe::understands(x, message))
        return;
    t_atom a;
    if (arg)
        atom_setobj(&a, arg);
    object_method_typed(x, message, arg ? 1 : 0, arg ? &a : nullptr, nullptr);
}

// The documentation menu's ids, 1-based, separators and headers counted.
struct MenuEntry {
    // A slot without a command is a separator or a header and does nothing when chosen. A slot
    // with a command but no entry is a plain command line. The entry is borrowed from a list in
    // s_entryLists.
    juce::String label;
    t_object *entry = nullptr;
    t_jcommand *command = nullptr;
};
constexpr size_t k_menuEntries = 200;
std::array<MenuEntry, k_menuEntries> s_menu;
size_t s_menuCount = 0;
// The entry lists the view handed for the menu last filled: they hold the
// entries its table names.
std::vector<t_linklist *> s_entryLists;

void forgetMenu()
{
    // The old slots stay in the array, but with the count at zero no id reaches them. That has to
    // hold once the lists are freed, as the slots may point to their entries.
    s_menuCount = 0;
    for (t_linklist *l : s_entryLists)
        object_free(l);
    s_entryLists.clear();
}

juce::String symbolText(t_object *o, const char *attr)
{
    // A null object and an unset symbol both give an empty string, so callers need just one test.
    t_symbol *s = o ? object_attr_getsym(o, gensym(attr)) : nullptr;
    return juce::String::fromUTF8(s ? s->name : "");
}

// An entry's line: its name alone without a description, the name and the
// description for an object, else the description.
juce::String entryText(t_object *entry)
{
    juce::String name = symbolText(entry, "displayname");
    if (name.isEmpty())
        name = symbolText(entry, "name");
    const juce::String description = symbolText(entry, "description");
    if (description.isEmpty())
        return name;
    // An object named "cycle~" with the description "Oscillator" reads " cycle~ - Oscillator"; an
    // entry of another kind reads "Oscillator" alone.
    if (symbolText(entry, "kind") == "object")
        return " " + name + " - " + description;
    return description;
}

// The icon of the entry's kind of file (a patcher's, a tutorial's), or none.
juce::Image kindIcon(t_object *entry)
{
    const juce::String kind = symbolText(entry, "kind");
    auto *surface =
        kind.isEmpty() ? nullptr : static_cast<t_jsurface *>(filekind_nametoicon(gensym(kind.toRawUTF8())));
    if (!surface)
        return {};
    // The image is taken before the surface is destroyed, and the surface is released here because
    // nothing else holds on to it afterwards.
    juce::Image icon = jgraphics_image_from_surface(surface);
    jgraphics_surface_destroy(surface);
    return icon;
}

// Tab ids in the hidden tabs menu start here, above the at most 200 ids of the documentation
// table, so both can share one menu and still be told apart.
constexpr int k_hiddenTabIds = 1000;

const juce::String k_docTab = "?";
} // namespace

// ---------------------------------------------------------------- records

struct PatcherTabbedComponent::TabData {
    // The tab of the window's own patcher borrows the main view. Any other patcher gets a view
    // made for it, which is kept in made as well, so the destructor frees that one and leaves the
    // main view alone.
    TabData(t_object *mainView, t_object *tabItem, t_object *tabPatcher, t_object *holder) : item(tabItem)
    {
        if (tabPatcher == kivframe::viewPatcher(mainView)) {
            view = mainView;
        } else {
            t_atom args[3];
            atom_setobj(args, tabPatcher);
            atom_setsym(args + 1, gensym("jwind"));
            atom_setobj(args + 2, holder);
            made = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 3, args));
            view = made;
            // A view made while the window is not yet visible is not shown early.
            if (made && patcherview_get_visible(mainView))
                object_method(made, gensym("vis"));
        }
        content = kivframe::viewComponent(view);
    }
    ~TabData()
    {
        if (made)
            object_free(made);
    }
    // The identity of the tab from one rebuild to the next; updateTabs compares it by address.
    t_object *item;
    t_object *view = nullptr;
    t_object *made = nullptr;
    // Both components belong to views and can go before this record does; the safe pointers then
    // read as null.
    juce::Component::SafePointer<juce::Component> content;
    juce::Component::SafePointer<juce::Component> lastFocused;
    // Set on all records when a rebuild begins and cleared for those found again; what still has
    // it at the end is deleted.
    bool pendingFree = false;
};

class PatcherTabbedComponent::TabBarButton : public juce::TabBarButton
{
  public:
    TabBarButton(const juce::String &name, juce::TabbedButtonBar &bar, PatcherTabbedComponent &owner)
        : juce::TabBarButton(name, bar), owner_(owner), documentation_(name == k_docTab)
    {
        // The documentation tab works as a menu button, so it opens on the press. Its click does
        // not reach the base class, and so does not make it the current tab.
        if (documentation_)
            setTriggeredOnMouseDown(true);
    }
    void clicked(const juce::ModifierKeys &mods) override
    {
        if (documentation_)
            owner_.showSeeAlsoMenu(this, getButtonText());
        else
            juce::TabBarButton::clicked(mods);
    }

  private:
    PatcherTabbedComponent &owner_;
    bool documentation_;
};

class PatcherTabbedComponent::BarMouseListener : public juce::MouseListener
{
  public:
    explicit BarMouseListener(PatcherTabbedComponent &owner) : owner_(owner) {}
    void mouseDown(const juce::MouseEvent &e) override
    {
        // A right click or a Ctrl click asks for the menu, and none is opened where windows cannot
        // be shown.
        if ((!e.mods.isRightButtonDown() && !e.mods.isCtrlDown()) || !kiv::canShowWindows())
            return;
        juce::Component::SafePointer<PatcherTabbedComponent> safe(&owner_);
        owner_.makeRootPatcherMenu().showMenuAsync(juce::PopupMenu::Options().withMousePosition(),
                                                   [safe](int id) {
                                                       if (safe)
                                                           safe->rootPatcherMenuChosen(id);
                                                   });
    }

  private:
    PatcherTabbedComponent &owner_;
};

// ---------------------------------------------------------------- the component

PatcherTabbedComponent::PatcherTabbedComponent(t_object *mainPatcherView)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), holder_(kivframe::viewHolder(mainPatcherView)),
      mainView_(mainPatcherView)
{
    setTabBarDepth(26);
    setOutline(0);
    barListener_ = std::make_unique<BarMouseListener>(*this);
    // With true the listener also hears the bar's child components, so a click on a tab button
    // counts as well as one on the empty bar.
    getTabbedButtonBar().addMouseListener(barListener_.get(), true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherTabbedComponent::~PatcherTabbedComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    getTabbedButtonBar().removeMouseListener(barListener_.get());
    // The contents are the views' canvases: out of the tabs before any
    // view made for a tab goes.
    rebuilding_ = true;
    clearTabs();
    // These are plain pointers into tabData_, so they go before the records they point to.
    shown_.clear();
    tabData_.clear();
}

void PatcherTabbedComponent::updateTabs()
{
    t_object *patcher = kivframe::viewPatcher(mainView_);
    if (!patcher)
        return;
    // Read before the tabs are cleared, since it depends on the current index. The view may be
    // freed below with its record; after that the pointer is compared but not followed.
    t_object *remembered = getCurrentTabPatcherview();
    for (auto &d : tabData_)
        d->pendingFree = true;
    rebuilding_ = true;
    clearTabs();
    shown_.clear();
    for (t_object *item : kivframe::tabItems(patcher)) {
        t_object *tabPatcher = object_attr_getobj(item, gensym("tabpatcher"));
        // A tab whose patcher is gone (or was never there) is left out.
        if (!tabPatcher || object_classname(tabPatcher) != gensym("jpatcher"))
            continue;
        // Finding the record by its item keeps the view that was made for the tab, instead of
        // building a new one at each rebuild.
        auto it =
            std::find_if(tabData_.begin(), tabData_.end(), [item](const auto &d) { return d->item == item; });
        TabData *d = nullptr;
        if (it != tabData_.end()) {
            d = it->get();
        } else {
            tabData_.push_back(std::make_unique<TabData>(mainView_, item, tabPatcher, holder_));
            d = tabData_.back().get();
        }
        d->pendingFree = false;
        t_symbol *name = object_attr_getsym(item, gensym("tabname"));
        // A missing name and an empty one are treated alike.
        juce::String title = juce::String::fromUTF8(name && *name->name ? name->name : "unnamed");
        // The last argument tells the tabs not to delete the content, because the canvas belongs
        // to its view.
        addTab(title, juce::Colours::white, d->content.getComponent(), false);
        // Appended together with addTab, so a tab's index is also its index in shown_. dataForTab
        // depends on this.
        shown_.push_back(d);
    }
    resized();
    hookHiddenTabsButton();
    // Must be reset before the tab is chosen below, or the change would not activate the view.
    rebuilding_ = false;
    // Deletes the records whose items have gone, and the views made for them. By now the old
    // contents are out of the tabs and shown_ lists just the kept records.
    std::erase_if(tabData_, [](const auto &d) { return d->pendingFree; });
    if (getNumTabs() == 0)
        return;
    // A view that is no longer shown gives -1, which becomes the first tab.
    const int index = std::max(0, getIndexForPatcherview(remembered));
    if (getCurrentTabIndex() != index)
        setCurrentTabIndex(index, true);
    else
        activateCurrentTabPatcherview();
}

PatcherTabbedComponent::TabData *PatcherTabbedComponent::dataForTab(int index) const
{
    // Any index outside the list gives null, including the -1 of a bar without a current tab, so
    // callers may pass the current index unchecked.
    return index >= 0 && index < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(index)]
                                                                 : nullptr;
}

t_object *PatcherTabbedComponent::getCurrentTabPatcherview() const
{
    return getPatcherviewForTab(getCurrentTabIndex());
}

t_object *PatcherTabbedComponent::getPatcherviewForTab(int index) const
{
    TabData *d = dataForTab(index);
    return d ? d->view : nullptr;
}

int PatcherTabbedComponent::getIndexForPatcherview(t_object *view) const
{
    if (!view)
        return -1;
    for (size_t i = 0; i < shown_.size(); i++)
        if (shown_[i]->view == view)
            return static_cast<int>(i);
    return -1;
}

juce::Component *PatcherTabbedComponent::getRememberedFocus(int index) const
{
    TabData *d = dataForTab(index);
    return d ? d->lastFocused.getComponent() : nullptr;
}

void PatcherTabbedComponent::activateCurrentTabPatcherview()
{
    t_object *view = getCurrentTabPatcherview();
    // Without a current tab the main view is activated in its place.
    if (!view)
        view = mainView_;
    if (!view)
        return;
    if (kivframe::understands(view, gensym("activate"))) {
        t_atom one;
        atom_setlong(&one, 1);
        object_method_typed(view, gensym("activate"), 1, &one, nullptr);
    }
    t_symbol *kiv = gensym("kiv");
    // The global object hangs on the symbol "kiv"; until something is bound there, the active
    // window is not reported.
    if (holder_ && kiv->thing)
        object_attr_setobj(static_cast<t_object *>(kiv->thing), gensym("activewindow"), holder_);
    sendIfUnderstood(view, gensym("refreshtoolbars"));
    object_notify(mainView_, gensym("activetabviewchanged"), view);
    // Done last, after the messages to the view. The remembered component may be gone or hidden,
    // and then the focus is left where it is.
    if (TabData *d = dataForTab(getCurrentTabIndex()))
        if (juce::Component *f = d->lastFocused.getComponent(); f && f->isShowing())
            f->grabKeyboardFocus();
}

void PatcherTabbedComponent::currentTabChanged(int, const juce::String &)
{
    // Clearing and adding tabs also changes the current one; those steps are skipped, and
    // updateTabs activates the final tab itself.
    if (!rebuilding_)
        activateCurrentTabPatcherview();
}

void PatcherTabbedComponent::popupMenuClickOnTab(int, const juce::String &) {}

juce::TabBarButton *PatcherTabbedComponent::createTabButton(const juce::String &tabName, int)
{
    // The bar takes ownership of the button.
    return new TabBarButton(tabName, getTabbedButtonBar(), *this);
}

void PatcherTabbedComponent::globalFocusChanged(juce::Component *focused)
{
    // Records the focus for the current tab when it lies on a component inside the canvas. A lost
    // focus or one elsewhere leaves the earlier record, which is what the tab gets back when it is
    // activated again.
    TabData *d = dataForTab(getCurrentTabIndex());
    if (focused && d && d->content && d->content->isParentOf(focused))
        d->lastFocused = focused;
}

void PatcherTabbedComponent::paint(juce::Graphics &g)
{
    if (!dynamic_cast<KivLookAndFeel *>(&getLookAndFeel()))
        return;
    const juce::Rectangle<int> bar = getTabbedButtonBar().getBounds();
    juce::Graphics::ScopedSaveState saved(g);
    // The bar is painted as if it began at (0, 0), so the clip and the origin are moved to it. The
    // saved state restores both at the end.
    g.reduceClipRegion(bar);
    g.setOrigin(bar.getPosition());
    auto *top = findParentComponentOfClass<juce::TopLevelWindow>();
    KivLookAndFeel::paintBarBackground(g, bar.getWidth(), bar.getHeight(), top && top->isActiveWindow());
}

// ---------------------------------------------------------------- documentation menu

void PatcherTabbedComponent::fillDocumentationMenu(const juce::String &tabName, juce::PopupMenu &menu)
{
    // A view that knows the message fills the menu itself and gives out its own ids; otherwise the
    // shared table is used. documentationChosen makes the matching choice for the result, so the
    // two must be changed together.
    if (kivframe::understands(mainView_, gensym("tabmenu"))) {
        void *entries = nullptr;
        object_method(mainView_, gensym("tabmenu"), gensym(tabName.toRawUTF8()), &menu, &entries);
    } else {
        tabmenu_popup(mainView_, tabName, menu);
    }
}

void PatcherTabbedComponent::documentationChosen(const juce::String &tabName, int id)
{
    // The id travels as a pointer-sized argument, not as an address.
    if (kivframe::understands(mainView_, gensym("tabmenu_result")))
        object_method(mainView_, gensym("tabmenu_result"), gensym(tabName.toRawUTF8()), nullptr,
                      reinterpret_cast<void *>(long(id)));
    else
        tabmenu_result(mainView_, tabName, id);
}

void PatcherTabbedComponent::showSeeAlsoMenu(juce::Button *button, const juce::String &tabName)
{
    // A second press while the menu is open must not refill the table, because the open menu's ids
    // refer to it.
    if (menuOpen_)
        return;
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    // Filled before the test for a display, so the table is ready even where no menu can appear.
    fillDocumentationMenu(tabName, menu);
    if (!kiv::canShowWindows())
        return;
    menuOpen_ = true;
    juce::Component::SafePointer<PatcherTabbedComponent> safe(this);
    juce::PopupMenu::Options options;
    if (button)
        options = options.withTargetComponent(button);
    menu.showMenuAsync(options.withStandardItemHeight(24), [safe, tabName](int id) {
        if (!safe)
            return;
        // Reset before looking at the id, since a dismissed menu answers 0 and would otherwise
        // block the tab for good.
        safe->menuOpen_ = false;
        if (id > 0)
            safe->documentationChosen(tabName, id);
    });
}

void PatcherTabbedComponent::tabmenu_popup(t_object *view, const juce::String &, juce::PopupMenu &menu)
{
    // Releases the lists of the previous filling, whose entries the table still names.
    forgetMenu();
    t_jmenu *m = jmenu_lookup(gensym("tab_actionmenu"));
    const long n = m ? jmenu_getcount(m) : 0;
    // Lines past the table's size are left out of the menu.
    for (long i = 0; i < n && s_menuCount < k_menuEntries; i++) {
        t_jmenuitem *line = jmenu_getitem(m, i);
        if (!line)
            continue;
        // The id is the coming slot's index plus one. Separators and headers take a slot too,
        // which keeps both in step: after a separator in slot 0 the next item has id 2 and is
        // found in slot 1. Skipped lines use neither an id nor a slot.
        const int id = static_cast<int>(s_menuCount) + 1;
        if (line->kind == JMENUITEM_SEPARATOR) {
            menu.addSeparator();
            s_menu[s_menuCount++] = {"-", nullptr, nullptr};
            continue;
        }
        t_jcommand *c = line->command;
        if (!c)
            continue;
        // A line without an enumerating message is a single command, shown by its label or,
        // lacking one, by the command's name.
        if (!c->enummsg || !*c->enummsg->name) {
            const juce::String label = juce::String::fromUTF8(c->label ? c->label : c->name->name);
            menu.addItem(id, label);
            s_menu[s_menuCount++] = {label, nullptr, c};
            continue;
        }
        // The view enumerates the line's entries.
        if (!kivframe::understands(view, c->enummsg))
            continue;
        t_symbol *header = nullptr;
        t_linklist *entries = nullptr;
        object_method(view, c->enummsg, &header, &entries);
        // Kept even if the list turns out empty, so that forgetMenu frees it. It has to outlive
        // this call, because the slots point to its entries until the next filling.
        if (entries)
            s_entryLists.push_back(entries);
        if (header && *header->name && s_menuCount < k_menuEntries) {
            const juce::String text = juce::String::fromUTF8(header->name);
            menu.addSectionHeader(text);
            s_menu[s_menuCount++] = {text, nullptr, nullptr};
        }
        const long count = entries ? long(linklist_getsize(entries)) : 0;
        // Tested again for each entry, since one line can bring more entries than the table has
        // room for.
        for (long k = 0; k < count && s_menuCount < k_menuEntries; k++) {
            auto *entry = static_cast<t_object *>(linklist_getindex(entries, k));
            if (!entry)
                continue;
            menu.addItem(int(s_menuCount) + 1, entryText(entry), true, false, kindIcon(entry));
            // The label stays empty as the text is already in the menu; the lookup needs the entry
            // and the command.
            s_menu[s_menuCount++] = {{}, entry, c};
        }
    }
}

void PatcherTabbedComponent::tabmenu_result(t_object *view, const juce::String &, int id)
{
    // Rejects the 0 of a dismissed menu as well as ids beyond the last filling.
    if (id < 1 || static_cast<size_t>(id) > s_menuCount || !view)
        return;
    const MenuEntry &e = s_menu[static_cast<size_t>(id) - 1];
    if (!e.command)
        return;
    // The command's own name serves as the message when it has none set. The chosen entry goes
    // along as the argument, and a plain command is sent without one.
    t_symbol *message =
        e.command->message && *e.command->message->name ? e.command->message : e.command->name;
    sendIfUnderstood(view, message, e.entry);
}

// ---------------------------------------------------------------- hidden tabs

juce::PopupMenu PatcherTabbedComponent::makeHiddenTabsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    juce::TabbedButtonBar &bar = getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); i++) {
        juce::TabBarButton *b = bar.getTabButton(i);
        // The bar hides the buttons it has no room for, and those are the ones to list.
        if (!b || b->isVisible())
            continue;
        const juce::String name = bar.getTabNames()[i];
        if (name == k_docTab) {
            juce::PopupMenu documentation;
            // The documentation tab becomes a submenu, with the ids it would have in its own menu.
            documentation.setLookAndFeel(&getLookAndFeel());
            fillDocumentationMenu(k_docTab, documentation);
            menu.addSeparator();
            menu.addSubMenu(kivframe::tr("Documentation"), documentation);
        } else {
            // The tab's index is carried in the id: the third tab gets 1002, and
            // hiddenTabsMenuChosen takes 1000 off again to reach index 2.
            menu.addItem(k_hiddenTabIds + i, name, true, i == getCurrentTabIndex());
        }
    }
    return menu;
}

void PatcherTabbedComponent::hiddenTabsMenuChosen(int id)
{
    if (id >= k_hiddenTabIds) {
        // The tabs may have been rebuilt while the menu was open, so the index is checked against
        // the present number.
        if (id - k_hiddenTabIds < getNumTabs())
            setCurrentTabIndex(id - k_hiddenTabIds, true);
    } else if (id > 0) {
        documentationChosen(k_docTab, id);
    }
}

void PatcherTabbedComponent::showHiddenTabsMenu(juce::Component *button)
{
    juce::PopupMenu menu = makeHiddenTabsMenu();
    // With all tabs visible the menu is empty and is not opened.
    if (!kiv::canShowWindows() || menu.getNumItems() == 0)
        return;
    juce::Component::SafePointer<PatcherTabbedComponent> safe(this);
    juce::PopupMenu::Options options;
    if (button)
        options = options.withTargetComponent(button);
    menu.showMenuAsync(options.withStandardItemHeight(24), [safe](int id) {
        if (safe)
            safe->hiddenTabsMenuChosen(id);
    });
}

void PatcherTabbedComponent::hookHiddenTabsButton()
{
    juce::TabbedButtonBar &bar = getTabbedButtonBar();
    for (int i = 0; i < bar.getNumChildComponents(); i++) {
        auto *b = dynamic_cast<juce::Button *>(bar.getChildComponent(i));
        // Of the bar's buttons, the one that is not a tab is JUCE's button for the tabs that do
        // not fit. Its own handler is replaced by one that opens the menu made here.
        if (!b || dynamic_cast<juce::TabBarButton *>(b))
            continue;
        // The handler lives in the button and may run when the component is gone; the button too
        // is held so that its loss reads as null.
        juce::Component::SafePointer<PatcherTabbedComponent> safe(this);
        juce::Component::SafePointer<juce::Button> button(b);
        b->onClick = [safe, button] {
            if (safe)
                safe->showHiddenTabsMenu(button.getComponent());
        };
    }
}

void PatcherTabbedComponent::resized()
{
    // The base class lays out the bar first, which may create the extra button, so the hook is set
    // after it. Setting it again on the same button changes nothing.
    juce::TabbedComponent::resized();
    hookHiddenTabsButton();
}

// ---------------------------------------------------------------- root patcher option

juce::PopupMenu PatcherTabbedComponent::makeRootPatcherMenu() const
{
    juce::PopupMenu menu;
    t_object *patcher = kivframe::viewPatcher(mainView_);
    // Without a patcher the item is still listed, but unticked, and choosing it does nothing.
    const bool on = patcher && object_attr_getlong(patcher, gensym("showrootpatcherontab")) != 0;
    menu.addItem(1, kivframe::tr("Show Root Patcher on Tab"), true, on);
    return menu;
}

void PatcherTabbedComponent::rootPatcherMenuChosen(int id)
{
    t_object *patcher = kivframe::viewPatcher(mainView_);
    if (id != 1 || !patcher)
        return;
    // An edit like any other: Undo brings the tabs back as they were.
    t_atom a;
    // The value is read again at the moment of the choice, so it flips what holds now and not what
    // the menu showed when it opened.
    atom_setlong(&a, object_attr_getlong(patcher, gensym("showrootpatcherontab")) ? 0 : 1);
    // The controller is the way that records the edit; a patcher without one has the attribute set
    // directly.
    if (auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)))
        jpatchercontroller_setpatcherattr(c, gensym("showrootpatcherontab"), 1, &a);
    else
        object_attr_setvalueof(patcher, gensym("showrootpatcherontab"), 1, &a);
}
