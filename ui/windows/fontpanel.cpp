// The font panel: a window listing the installed font families with a size
// and the bold and italic faces, editing the font attributes of the
// objects it targets, and the recent and favourite fonts kept in
// "kivfontpanel.txt" in the preferences folder.
#include "kiv_fontpanel.h"

#include "kiv.h"
#include "ui/windows/has_display.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// Applies the font chosen in a small window to a set of target objects, and shows the font of the
// first target in return. The targets and the font lists live in one shared state, used by the
// window's callbacks and the C functions alike. The lists are loaded when the panel object or the
// favourites are first asked for, and are written only at shutdown. The window is made when
// targets are first set while a display is there, is hidden when closed, and goes away with the
// panel object.
const char k_file[] = "kivfontpanel.txt";
// Both load and remember keep to this limit.
const size_t k_recents = 10;

// Holds nothing of its own: a single instance exists to receive "set", and its data is in
// t_panelstate.
struct t_fontpanel {
    t_object ob;
};

t_kivclass *s_class = nullptr;
// Null before the first request and after shutdown; the class above stays registered through both.
t_fontpanel *s_panel = nullptr;

struct t_panelstate {
    // Plain pointers that the panel doesn't own, which is why apply tests each before use.
    std::vector<t_object *> targets;
    std::vector<t_symbol *> favorites, recents;
    // True once load has run, even if there was no file. Shutdown saves only when it is set.
    bool loaded = false;
};

t_panelstate &state()
{
    static t_panelstate s;
    return s;
}

// Going through void (*)() lets a function of any signature be cast without a compiler warning;
// the caller must still pass the arguments the function really takes.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

juce::File prefs_file()
{
    int16_t folder = 0;
    char system[MAX_PATH_CHARS];
    // A failure gives an empty File, which load finds not to exist and save refuses to write.
    if (preferences_path(nullptr, 1, &folder) != 0 || path_toabsolutesystempath(folder, "", system) != 0)
        return {};
    return juce::File(juce::String::fromUTF8(system)).getChildFile(k_file);
}

// Lines "favorite <name>" and "recent <name>"; anything else is skipped.
void load()
{
    t_panelstate &s = state();
    if (s.loaded)
        return;
    s.loaded = true;
    const juce::File f = prefs_file();
    juce::StringArray lines;
    if (f.existsAsFile())
        f.readLines(lines);
    for (const juce::String &line : lines) {
        // Only the first space splits the line, so names may contain spaces: "favorite DejaVu
        // Sans" gives the name "DejaVu Sans". A line without a space has an empty name and is
        // skipped.
        const juce::String kind = line.upToFirstOccurrenceOf(" ", false, false);
        t_symbol *name = gensym(line.fromFirstOccurrenceOf(" ", false, false).trim().toRawUTF8());
        if (name == gensym(""))
            continue;
        // A repeated favourite is dropped, and so are recent fonts past the limit. The order of
        // the lines is kept, which for recent fonts means newest first.
        if (kind == "favorite" &&
            std::find(s.favorites.begin(), s.favorites.end(), name) == s.favorites.end())
            s.favorites.push_back(name);
        else if (kind == "recent" && s.recents.size() < k_recents)
            s.recents.push_back(name);
    }
}

void save()
{
    const juce::File f = prefs_file();
    if (f == juce::File())
        return;
    juce::String text;
    for (t_symbol *n : state().favorites)
        text << "favorite " << juce::String::fromUTF8(n->name) << "\n";
    for (t_symbol *n : state().recents)
        text << "recent " << juce::String::fromUTF8(n->name) << "\n";
    // Written beside and moved over, so that a failed write loses nothing.
    juce::TemporaryFile temp(f);
    if (temp.getFile().replaceWithText(text))
        temp.overwriteTargetFileWithTemporary();
}

void remember(t_symbol *name)
{
    auto &r = state().recents;
    // Taking the name out first moves a known font to the front instead of listing it twice: A, B,
    // C becomes C, A, B when C is used again. Past the limit the oldest falls off the end.
    r.erase(std::remove(r.begin(), r.end(), name), r.end());
    r.insert(r.begin(), name);
    if (r.size() > k_recents)
        r.resize(k_recents);
}

// Sets the font of every target.
void apply(t_symbol *name, double size, long face)
{
    // A null name, a size of 0 or less and a negative face each leave that attribute as it is.
    for (t_object *t : state().targets) {
        if (!t || object_isnogood(t))
            continue;
        if (name)
            object_attr_setsym(t, gensym("fontname"), name);
        if (size > 0)
            object_attr_setfloat(t, gensym("fontsize"), size);
        if (face >= 0)
            object_attr_setlong(t, gensym("fontface"), face);
    }
    // Remembered even when there is no target to set.
    if (name)
        remember(name);
}

// The controls of the panel. A user's change of the list, the size or a toggle ends in changed(),
// which applies the whole font; show() goes the other way and must not trigger that.
class FontPanelComponent : public juce::Component, private juce::ListBoxModel
{
  public:
    FontPanelComponent()
    {
        families_ = juce::Font::findAllTypefaceNames();
        list_.setModel(this);
        addAndMakeVisible(list_);
        // Editable, so that sizes missing from the list can be typed. changed() therefore reads
        // the text and not the selected item.
        size_.setEditableText(true);
        for (int s : {8, 9, 10, 11, 12, 13, 14, 16, 18, 24, 36, 48, 72})
            size_.addItem(juce::String(s), s);
        size_.onChange = [this] { changed(); };
        bold_.onClick = italic_.onClick = [this] { changed(); };
        addAndMakeVisible(size_);
        addAndMakeVisible(bold_);
        addAndMakeVisible(italic_);
        setSize(320, 360);
    }
    // Detached first, so that the list can't call back into a component being destroyed.
    ~FontPanelComponent() override { list_.setModel(nullptr); }

    // Shows a font without applying it.
    void show(t_symbol *name, double size, long face)
    {
        // Selecting a row calls selectedRowsChanged at once; without the flag, showing a font
        // would apply it to the targets.
        showing_ = true;
        // Case is ignored. A font that isn't installed leaves no row selected.
        const int row = name ? families_.indexOf(juce::String::fromUTF8(name->name), true) : -1;
        if (row >= 0) {
            list_.selectRow(row);
            list_.scrollToEnsureRowIsOnscreen(row);
        } else {
            list_.deselectAllRows();
        }
        size_.setText(size > 0 ? juce::String(size) : juce::String(), juce::dontSendNotification);
        // Bit 1 is bold and bit 2 italic, so 3 is both; changed() builds the value the same way.
        bold_.setToggleState((face & 1) != 0, juce::dontSendNotification);
        italic_.setToggleState((face & 2) != 0, juce::dontSendNotification);
        showing_ = false;
    }

    void resized() override
    {
        // The bottom strip is cut off first and the list takes the rest: at 320 by 360 the list
        // gets 308 by 316.
        auto r = getLocalBounds().reduced(6);
        auto bottom = r.removeFromBottom(26);
        size_.setBounds(bottom.removeFromLeft(80));
        bottom.removeFromLeft(6);
        bold_.setBounds(bottom.removeFromLeft(70));
        italic_.setBounds(bottom.removeFromLeft(70));
        r.removeFromBottom(6);
        list_.setBounds(r);
    }

  private:
    int getNumRows() override { return families_.size(); }
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll(list_.findColour(juce::TextEditor::highlightColourId));
        g.setColour(list_.findColour(juce::ListBox::textColourId));
        // Each family is drawn in its own face, at 0.7 of the row's height.
        g.setFont(juce::Font(families_[row], static_cast<float>(height) * 0.7f, juce::Font::plain));
        g.drawText(families_[row], 4, 0, width - 8, height, juce::Justification::centredLeft, true);
    }
    void selectedRowsChanged(int) override { changed(); }

    void changed()
    {
        if (showing_)
            return;
        // All the controls are read, not just the one that changed, so a new size also sets the
        // name and face shown. No selected row gives a null name and an empty size gives 0, which
        // apply leaves alone; the face is set each time.
        const int row = list_.getSelectedRow();
        t_symbol *name = row >= 0 ? gensym(families_[row].toRawUTF8()) : nullptr;
        const double size = size_.getText().getDoubleValue();
        const long face = (bold_.getToggleState() ? 1 : 0) | (italic_.getToggleState() ? 2 : 0);
        apply(name, size, face);
    }

    juce::StringArray families_;
    juce::ListBox list_{"fonts"};
    juce::ComboBox size_;
    juce::ToggleButton bold_{"Bold"}, italic_{"Italic"};
    bool showing_ = false;
};

class FontPanelWindow : public juce::DocumentWindow
{
  public:
    FontPanelWindow()
        : juce::DocumentWindow("Fonts", juce::Colours::lightgrey, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        // The window owns the component and takes its size from it, which the centring below
        // relies on.
        setContentOwned(new FontPanelComponent, true);
        setAlwaysOnTop(true);
        centreWithSize(getWidth(), getHeight());
    }
    // Only hides the window, so the next "set" shows the same one again.
    void closeButtonPressed() override { setVisible(false); }
    FontPanelComponent &panel() { return *static_cast<FontPanelComponent *>(getContentComponent()); }
};

std::unique_ptr<FontPanelWindow> s_window;

void show_targets_font()
{
    if (!s_window || state().targets.empty())
        return;
    t_symbol *name = nullptr;
    double size = 0;
    long face = 0;
    // The first target stands for all of them, even if their fonts differ.
    fontpanel_clientwindow_getfontinfo(state().targets.front(), &name, &size, &face);
    s_window->panel().show(name, size, face);
}

void fontpanel_set(t_fontpanel *, long count, t_atom *atoms, t_object *)
{
    t_panelstate &s = state();
    // The new targets replace the old ones; a count of 0 just clears them. Atoms that hold no
    // object are passed over.
    s.targets.clear();
    for (long i = 0; atoms && i < count; i++)
        if (atom_gettype(atoms + i) == A_OBJ && atom_getobj(atoms + i))
            s.targets.push_back(static_cast<t_object *>(atom_getobj(atoms + i)));
    // The targets are already stored at this point, so they are known even where no window can be
    // made.
    if (!kiv::canShowWindows())
        return;
    if (!s_window)
        s_window = std::make_unique<FontPanelWindow>();
    show_targets_font();
    s_window->setVisible(true);
    // Brought forward without taking the keyboard focus.
    s_window->toFront(false);
}

// Runs when shutdown frees the panel object. The font lists aren't touched here.
void fontpanel_free(t_fontpanel *)
{
    s_window.reset();
    state().targets.clear();
}

} // namespace

extern "C" {

t_object *fontpanel_getinstance(void)
{
    if (!s_class) {
        t_kivclass *c =
            class_new("fontpanel", nullptr, fn(fontpanel_free), long(sizeof(t_fontpanel)), nullptr, 0);
        class_addmethod(c, fn(fontpanel_set), "set", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_class = c;
    }
    // If the allocation fails s_panel stays null, and the next call tries again.
    if (!s_panel) {
        load();
        s_panel = static_cast<t_fontpanel *>(object_alloc(s_class));
    }
    return s_panel ? &s_panel->ob : nullptr;
}

void fontpanel_refresh(void)
{
    show_targets_font();
}

void fontpanel_shutdown(void)
{
    t_panelstate &s = state();
    // Saved before the lists are cleared. Without the test, a run that never loaded them would
    // overwrite the file with empty lists.
    if (s.loaded)
        save();
    // The next panel reads them back.
    s.favorites.clear();
    s.recents.clear();
    s.loaded = false;
    if (s_panel) {
        object_free(s_panel);
        s_panel = nullptr;
    }
}

void fontpanel_addfavorite(t_symbol *name)
{
    if (!name || name == gensym(""))
        return;
    // Loaded first, so that a stored favourite is recognised as a duplicate and the later save
    // keeps the old entries. The file itself is written only at shutdown.
    load();
    auto &f = state().favorites;
    if (std::find(f.begin(), f.end(), name) == f.end())
        f.push_back(name);
}

long fontpanel_getfavorites(t_symbol ***names)
{
    load();
    // Points into the list's own storage: it must not be freed and is no longer good once a
    // favourite is added or the panel shuts down.
    if (names)
        *names = state().favorites.data();
    return static_cast<long>(state().favorites.size());
}

void fontpanel_clientwindow_initclass(t_kivclass *c, long nameoffset, long sizeoffset, long faceoffset)
{
    if (!c)
        return;
    // The offsets are those of a symbol pointer, a double and a long in the window's own struct.
    // The other functions here reach the font through these attribute names.
    class_addattr(c, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr, nameoffset));
    class_addattr(c, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr, sizeoffset));
    class_addattr(c, attr_offset_new("fontface", gensym("long"), 0, nullptr, nullptr, faceoffset));
}

void fontpanel_clientwindow_setfontinfo(t_object *window, t_symbol *fontname, long fontface, double fontsize)
{
    if (!window)
        return;
    // A null name leaves the name alone, but unlike in apply the size and face are always set.
    if (fontname)
        object_attr_setsym(window, gensym("fontname"), fontname);
    object_attr_setfloat(window, gensym("fontsize"), fontsize);
    object_attr_setlong(window, gensym("fontface"), fontface);
    // The panel follows only when this window is its sole target.
    if (state().targets.size() == 1 && state().targets.front() == window)
        show_targets_font();
}

void fontpanel_clientwindow_getfontinfo(t_object *window, t_symbol **fontname, double *fontsize,
                                        long *fontface)
{
    // Each output may be null. Without a window the answers are null, 0 and 0.
    if (fontname)
        *fontname = window ? object_attr_getsym(window, gensym("fontname")) : nullptr;
    if (fontsize)
        *fontsize = window ? object_attr_getfloat(window, gensym("fontsize")) : 0;
    if (fontface)
        *fontface = window ? static_cast<long>(object_attr_getlong(window, gensym("fontface"))) : 0;
}

} // extern "C"
