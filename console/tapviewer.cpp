/*
 * Shows the watchpoint probes in a table inside a window of its own. tapcontroller_show makes a
 * controller whose window patcher holds a single tapviewer box, and the box gives each view a
 * TapViewerComponent. The table keeps no copy of the probes: it looks them up by row number
 * whenever it draws or is clicked. The box attaches to the listed probes to repaint when they
 * change, and attaches anew when the list itself changes. Changes to a watchpoint go to its patch
 * cord as undoable steps, while count and history changes go straight to the probe. The latest box
 * and the one controller are kept in file-wide pointers that are cleared when they go.
 */
#include "console/tapviewer.h"

#include "kernel/console/postseams.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/periphery/jpatchline_probes.h"
#include "model/periphery/wiretap.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_jwind.h"
#include "kiv_prefs.h"

#include <cstdio>
#include <string>
#include <vector>

// The order is that of the action menu, where entry i is item i + 1. Print includes the watch
// flag.
const TapAction k_tap_actions[5] = {{"none", 0},
                                    {"watch", WIRETAP_WATCH},
                                    {"break", WIRETAP_BREAK},
                                    {"break/watch", WIRETAP_WATCH | WIRETAP_BREAK},
                                    {"print", WIRETAP_WATCH | WIRETAP_PRINT}};

const char *tapviewer_actionname(long flags)
{
    // The whole combination has to match, not single bits: watch together with break gives
    // "break/watch". A combination that is not in the table reads as "none".
    for (const TapAction &a : k_tap_actions)
        if (a.flags == flags)
            return a.name;
    return "none";
}

namespace
{

template <class F> method fm(F f)
{
    // Handlers of different signatures become the class system's method type here. The compiler no
    // longer checks their arguments, so each must match its message.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Numbering starts at 1 because JUCE needs column ids above 0 and uses 0 for "no column".
enum Column { number = 1, action, classname, patchername, value, count, history };

// The name is the key in the widths file and in the clue messages, so it stays untranslated. The
// label is the header text and is translated.
struct ColumnInfo {
    Column id;
    const char *name, *label;
    int width, minimum, maximum;
};

// The number column has equal minimum and maximum, so it cannot be resized; its badge is drawn to
// fit it.
const ColumnInfo k_columns[] = {{number, "number", "", 22, 22, 22},
                                {action, "action", "Action", 50, 40, 100},
                                {classname, "classname", "Sender", 75, 50, 150},
                                {patchername, "patchername", "Patcher", 75, 50, 150},
                                {value, "value", "Value", 75, 50, 250},
                                {count, "count", "Count", 60, 30, 100},
                                {history, "history", "History", 100, 30, 350}};

// The column widths the user left, kept in the preferences folder.
const char *const k_widthsfile = "tapwindow.kivpref";

short prefsFolder()
{
    int16_t path = 0;
    // 0 stands for no folder; callers then neither read nor write the widths.
    return preferences_path(nullptr, 1, &path) == 0 ? path : 0;
}

// The badge colours, as the cords draw them: print, watch (also with a
// break), break alone, and none.
juce::Colour badgeColour(long flags)
{
    // Print is tested first because the print action also carries the watch flag and would
    // otherwise get the watch colour.
    if (flags & WIRETAP_PRINT)
        return flags & WIRETAP_WATCH ? juce::Colour(95, 173, 210) : juce::Colour(204, 219, 204);
    if (flags & WIRETAP_WATCH)
        return juce::Colour(235, 161, 88);
    if (flags & WIRETAP_BREAK)
        return juce::Colour(221, 70, 82);
    return juce::Colour(204, 219, 204);
}

std::string atomsText(long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return {};
    // A zero size and null pointer make atom_gettext allocate the text. It is copied into the
    // string before it is freed.
    long size = 0;
    char *t = nullptr;
    atom_gettext(ac, av, &size, &t, 0);
    std::string out = t ? t : "";
    sysmem_freeptr(t);
    return out;
}

// The probe's cord's watchpoint as one undoable step: (id, flags), or (0, 0)
// to remove it.
void setCordWatchpoint(t_object *probe, long id, long flags)
{
    // A probe without a cord is left alone. The flags also choose the name of the undo step.
    if (t_object *cord = wiretap_cord(probe))
        jpatchline_setwatchpoint(cord, id, flags, flags ? "Modify Watchpoint" : "Remove Watchpoint");
}

// ---------------------------------------------------------------- the box

struct t_tapviewer {
    // The jbox must come first, because the box is used through t_object and t_jbox pointers.
    t_jbox b;
    // A borrowed pointer, null while no view shows the box, so every use has to check it.
    TapViewerComponent *component;
    // Held by pointer because object_alloc runs no constructors. It lists the probes the box is
    // attached to, so that each attachment can be undone.
    std::vector<t_object *> *attached;
};

t_kivclass *s_viewerclass = nullptr;
// The list callback takes no argument, so the box it should refresh is found here.
t_tapviewer *s_viewer = nullptr;

// The box hears every probe it lists, so that its rows follow their values.
void reattach(t_tapviewer *x)
{
    // The old attachments are all dropped before the list is walked again, so a probe that stays
    // in the list is not attached twice.
    for (t_object *p : *x->attached)
        object_detach_byptr(&x->b.ob, p);
    x->attached->clear();
    // The walk ends at the first null. Only successful attachments are noted, which keeps the
    // later detaches matched to them.
    for (long i = 0; t_object *p = wiretap_nth(i); i++)
        if (object_attach_byptr(&x->b.ob, p) == 0)
            x->attached->push_back(p);
}

void listChanged()
{
    if (!s_viewer)
        return;
    reattach(s_viewer);
    if (s_viewer->component) {
        // updateContent makes the table ask for the row count again. The repaint covers a change
        // that leaves the count the same but alters what the rows show.
        s_viewer->component->getTable().updateContent();
        s_viewer->component->repaint();
    }
}

void *tapviewer_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_viewerclass)
        return nullptr;
    auto *x = static_cast<t_tapviewer *>(object_alloc(s_viewerclass));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->component = nullptr;
    // Made before the attributes are processed, because tapviewer_notify walks this vector without
    // a null check and notifications can arrive from then on.
    x->attached = new std::vector<t_object *>();
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    // Set before the callback is installed, as listChanged returns early without it. A second box
    // would take over as the one that is refreshed.
    s_viewer = x;
    wiretap_set_listchanged(listChanged);
    reattach(x);
    return x;
}

void tapviewer_free(t_tapviewer *x)
{
    // Only the current box removes the callback; an earlier one that is freed later must not cut
    // off its successor.
    if (s_viewer == x) {
        s_viewer = nullptr;
        wiretap_set_listchanged(nullptr);
    }
    for (t_object *p : *x->attached)
        object_detach_byptr(&x->b.ob, p);
    delete x->attached;
    jbox_free(&x->b);
}

// The contained component does the drawing, so the box itself paints nothing.
void tapviewer_paint(t_tapviewer *, t_object *) {}

void tapviewer_newpatcherview(t_tapviewer *x, t_object *view)
{
    // A view that cannot hold a component gets none, and x->component keeps its former value.
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    auto *c = new TapViewerComponent();
    c->setVisible(true);
    x->component = c;
    object_method(view, sym("setcontainedcomponent"), x, c);
}

void tapviewer_freepatcherview(t_tapviewer *x, t_object *)
{
    x->component = nullptr;
}

t_kiv_err tapviewer_notify(t_tapviewer *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    // Messages from a listed probe end here: a changed attribute repaints the table, and others
    // are ignored. Everything else goes on to the box's standard handling.
    for (t_object *p : *x->attached)
        if (sender == p) {
            if (msg == sym("attr_modified") && x->component)
                x->component->repaint();
            return 0;
        }
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

// ---------------------------------------------------------------- the window

struct t_tapcontroller {
    t_object ob;
    t_object *patcher;
};

t_kivclass *s_controllerclass = nullptr;
t_tapcontroller *s_controller = nullptr;
// Position and size for the next window. The values here serve the first showing and are replaced
// when a window closes.
t_rect s_defrect = {300, 100, 380, 400};

void tapcontroller_free(t_tapcontroller *x)
{
    if (s_controller == x)
        s_controller = nullptr;
    // The patcher is still set only when the controller goes first. Detaching before freeing it
    // keeps its "free" message from coming back to a controller that is being freed.
    if (x->patcher) {
        object_detach_byptr(&x->ob, x->patcher);
        t_object *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
}

// The window was closed: its patcher goes, and the controller with it; the
// rectangle is kept for the next showing.
t_kiv_err tapcontroller_notify(t_tapcontroller *x, t_symbol *, t_symbol *msg, t_object *sender, void *)
{
    if (sender == x->patcher && msg == sym("free")) {
        // The view can be asked only now, before the patcher is gone.
        if (t_object *view = jpatcher_get_firstview(x->patcher))
            object_attr_get_rect(view, sym("rect"), &s_defrect);
        object_detach_byptr(&x->ob, x->patcher);
        // The patcher is already being freed. With the pointer cleared, tapcontroller_free does
        // not free it a second time.
        x->patcher = nullptr;
        // Cleared at once, not in the deferred call, so that a showing in between makes a new
        // controller instead of using this one.
        if (s_controller == x)
            s_controller = nullptr;
        // The controller is in the middle of its own notify method, so it is freed only after the
        // message loop gets control back.
        juce::MessageManager::callAsync([x] { object_free(&x->ob); });
    }
    return 0;
}

void tapcontroller_nothing(t_tapcontroller *, t_object *) {}

t_tapcontroller *makeController()
{
    if (!s_controllerclass) {
        t_kivclass *c = class_new("tapcontroller", nullptr, fm(tapcontroller_free), sizeof(t_tapcontroller),
                                  nullptr, 0, 0);
        class_addmethod(c, fm(tapcontroller_notify), "notify", A_CANT, 0);
        class_addmethod(c, fm(tapcontroller_nothing), "patcherview_invis", A_CANT, 0);
        class_register(sym("nobox"), c);
        s_controllerclass = c;
    }
    auto *x = static_cast<t_tapcontroller *>(object_alloc(s_controllerclass));
    if (!x)
        return nullptr;
    // Set before anything can fail, since tapcontroller_free looks at it on the error path below.
    x->patcher = nullptr;
    char text[512];
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title \"%s\" @bgcolor 1 1 1 1 @noedit 1 @presentation 0 "
                  "@toolbarid \"\"",
                  s_defrect.x, s_defrect.y, s_defrect.width, s_defrect.height,
                  postseam_translate("Watchpoints"));
    // The finished text is passed through "%s", so a percent sign in the translated title is not
    // read as a format.
    x->patcher = jpatcher_newwindowpatcher(dictionary_sprintf("%s", text), 1, &x->ob);
    if (!x->patcher) {
        object_free(&x->ob);
        return nullptr;
    }
    // The box starts with the window's size, so with the default rectangle it is 380 by 400.
    t_dictionary *bd = dictionary_sprintf("@kivclass tapviewer @patching_rect 0 0 %.6f %.6f @fontsize 14.",
                                          s_defrect.width, s_defrect.height);
    t_object *box = bd ? newobject_fromdictionary(x->patcher, bd) : nullptr;
    // The dictionary only describes the box and is freed here whether or not the box could be
    // made.
    if (bd)
        object_free(bd);
    // The window is kept without its table, and the error says why it is empty.
    if (!box)
        object_error(&x->ob, "could not make tapviewer");
    return x;
}

} // namespace

// ---------------------------------------------------------------- the table

TapViewerComponent::TapViewerComponent() : table("Watchpoints", this)
{
    table.setRowHeight(21);
    t_dictionary *saved = nullptr;
    // saved stays null when there is no folder or nothing could be read, and the columns then take
    // their default widths.
    if (const short path = prefsFolder())
        dictionary_read(k_widthsfile, path, &saved);
    for (const ColumnInfo &c : k_columns) {
        int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
        t_atom_long width = c.width;
        if (saved)
            dictionary_getlong(saved, sym(c.name), &width);
        // A stored width is forced into the column's range: for the count column 900 becomes 100
        // and 10 becomes 30.
        table.getHeader().addColumn(juce::String::fromUTF8(postseam_translate(c.label)), c.id,
                                    juce::jlimit(c.minimum, c.maximum, int(width)), c.minimum, c.maximum,
                                    flags);
    }
    if (saved)
        object_free(reinterpret_cast<t_object *>(saved));
    // Mouse moves over the header go to the header, not to this component, so it has to listen for
    // them; mouseMove depends on this.
    table.getHeader().addMouseListener(this, false);
    addAndMakeVisible(table);
}

void TapViewerComponent::mouseMove(const juce::MouseEvent &e)
{
    // Moves over this component itself arrive here too and are ignored.
    if (e.eventComponent != &table.getHeader())
        return;
    const int id = table.getHeader().getColumnIdAtX(e.getPosition().x);
    if (id == cluedColumn)
        return;
    // Remembered even when it is 0, for no column, so that coming back to the same column writes
    // its clue again. While the mouse stays within one column nothing is rewritten.
    cluedColumn = id;
    for (const ColumnInfo &c : k_columns)
        if (c.id == id)
            canvasclue_writemessage("tapwindow", c.name);
}

// The window closes with its table: the widths are kept for the next one.
TapViewerComponent::~TapViewerComponent()
{
    const short path = prefsFolder();
    t_dictionary *d = path ? dictionary_new() : nullptr;
    if (!d)
        return;
    // The keys are the column names the constructor looks up, so renaming a column loses its
    // stored width.
    for (const ColumnInfo &c : k_columns)
        dictionary_appendlong(d, sym(c.name), table.getHeader().getColumnWidth(c.id));
    dictionary_write(d, k_widthsfile, path);
    object_free(reinterpret_cast<t_object *>(d));
}

void TapViewerComponent::resized()
{
    table.setBounds(getLocalBounds());
}

int TapViewerComponent::getNumRows()
{
    return int(wiretap_count());
}

void TapViewerComponent::paintRowBackground(juce::Graphics &g, int row, int, int, bool selected)
{
    // Selection wins over the stripes, which shade every odd row.
    g.fillAll(selected ? juce::Colour(0xffb8d4ee)
                       : (row % 2 ? juce::Colour(0xfff2f2f2) : juce::Colours::white));
}

juce::String TapViewerComponent::cellText(int row, int column) const
{
    t_object *p = wiretap_nth(row);
    // The probe may have gone since the table last counted its rows; the cell is then blank.
    if (!p)
        return {};
    switch (column) {
    case number:
        return juce::String(long(object_attr_getlong(p, sym("id"))));
    case action:
        return tapviewer_actionname(long(object_attr_getlong(p, sym("flags"))));
    case classname:
        return juce::String::fromUTF8(wiretap_senderclass(p) ? wiretap_senderclass(p)->name : "");
    case patchername: {
        t_object *patcher = wiretap_patcher(p);
        t_symbol *title = patcher ? jpatcher_get_title(patcher) : nullptr;
        // A patcher without a title, or with an empty one, is shown by its name.
        if (!title || !*title->name)
            title = patcher ? jpatcher_get_name(patcher) : nullptr;
        return juce::String::fromUTF8(title ? title->name : "");
    }
    case value: {
        long ac = 0;
        t_atom *av = nullptr;
        // The atoms are handed over to the caller, so they are freed here once they have been
        // turned into text.
        wiretap_getlast(p, &ac, &av);
        const std::string t = atomsText(ac, av);
        if (av)
            sysmem_freeptr(av);
        return juce::String::fromUTF8(t.c_str());
    }
    case count:
        return juce::String(long(wiretap_getcount(p)));
    case history: {
        char *t = wiretap_recenttext(p, 0);
        // The text is copied into the JUCE string before the buffer is freed.
        const juce::String out = juce::String::fromUTF8(t ? t : "");
        if (t)
            sysmem_freeptr(t);
        return out;
    }
    default:
        return {};
    }
}

void TapViewerComponent::paintCell(juce::Graphics &g, int row, int column, int width, int height, bool)
{
    t_object *p = wiretap_nth(row);
    if (!p)
        return;
    if (column == number) {
        const long flags = long(object_attr_getlong(p, sym("flags")));
        const juce::Colour c = badgeColour(flags);
        // A circle of 16 centred in the cell: at a width of 22 and a row height of 21 its corner
        // lies at 3, 2.5.
        const juce::Rectangle<float> circle(width / 2.0f - 8, height / 2.0f - 8, 16, 16);
        g.setColour(c);
        g.fillEllipse(circle);
        g.setColour(flags == 0 ? juce::Colours::black : juce::Colours::white);
        g.setFont(juce::Font(11.5f, juce::Font::bold));
        g.drawText(cellText(row, column), circle, juce::Justification::centred, false);
        return;
    }
    const juce::String text = cellText(row, column);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(12.0f));
    g.drawText(text, 4, 0, width - 6, height, juce::Justification::centredLeft, true);
}

void TapViewerComponent::cellClicked(int row, int column, const juce::MouseEvent &)
{
    t_object *p = wiretap_nth(row);
    if (!p)
        return;
    // The id is kept for the menu callbacks instead of the probe or the row. The menus are
    // asynchronous, and by the time of a choice the probe may be gone or stand in another row.
    const long id = long(object_attr_getlong(p, sym("id")));
    juce::PopupMenu menu;
    if (column == number) {
        // Fetched only to learn whether there is any history; without it the two items that need
        // one are greyed out.
        char *kept = wiretap_historytext(p);
        const bool hasHistory = kept != nullptr;
        if (kept)
            sysmem_freeptr(kept);
        const auto line = [](const char *text) { return juce::String::fromUTF8(postseam_translate(text)); };
        menu.addItem(tap_remove, line("Remove Watchpoint"));
        menu.addItem(tap_show, line("Show in Patcher"));
        menu.addItem(tap_resetcount, line("Reset Count"));
        menu.addSeparator();
        menu.addItem(tap_togglehistory, line(wiretap_gethistory(p) ? "Disable History" : "Enable History"));
        menu.addItem(tap_clearhistory, line("Clear History"), hasHistory);
        menu.addItem(tap_openhistory, line("Open History in Text Window"), hasHistory);
        menu.showMenuAsync(juce::PopupMenu::Options(), [id](int chosen) {
            // The probe is looked up again by its id. If it has gone, the choice does nothing.
            for (long i = 0; t_object *q = wiretap_nth(i); i++)
                if (long(object_attr_getlong(q, sym("id"))) == id)
                    return tapviewer_numberchoice(q, chosen);
        });
    } else if (column == action) {
        const long current = long(object_attr_getlong(p, sym("flags")));
        for (int i = 0; i < 5; i++)
            menu.addItem(i + 1, k_tap_actions[i].name, true, k_tap_actions[i].flags == current);
        menu.showMenuAsync(juce::PopupMenu::Options(), [id, current](int chosen) {
            // Choosing the ticked action again is dropped, so it leaves no empty step in the undo
            // history. Item 3 stands for entry 2, "break".
            if (chosen < 1 || k_tap_actions[chosen - 1].flags == current)
                return;
            for (long i = 0; t_object *q = wiretap_nth(i); i++)
                if (long(object_attr_getlong(q, sym("id"))) == id)
                    return setCordWatchpoint(q, id, k_tap_actions[chosen - 1].flags);
        });
    }
}

void tapviewer_numberchoice(t_object *probe, int choice)
{
    if (!probe)
        return;
    // Cases that end in break change what the rows show but not the list, so they share the
    // repaint at the end. The others return directly.
    switch (choice) {
    case tap_remove:
        setCordWatchpoint(probe, 0, 0);
        return;
    case tap_show:
        if (wiretap_patcher(probe))
            object_method(wiretap_patcher(probe), sym("vis"));
        return;
    case tap_resetcount:
        wiretap_resetcount(probe);
        break;
    case tap_togglehistory:
        wiretap_sethistory(probe, !wiretap_gethistory(probe));
        break;
    case tap_clearhistory:
        wiretap_clearhistory(probe);
        break;
    case tap_openhistory: {
        char *text = wiretap_historytext(probe);
        if (!text)
            return;
        // The buffer is freed below whether or not an editor could be made.
        if (t_object *ed = jed_new(text, nullptr)) {
            char title[512];
            t_symbol *sender = wiretap_senderclass(probe);
            std::snprintf(title, sizeof title, "%s (%s)", postseam_translate("Wiretap History"),
                          sender ? sender->name : "");
            object_attr_setsym(ed, sym("title"), sym(title));
        }
        sysmem_freeptr(text);
        return;
    }
    default:
        return;
    }
    if (s_viewer && s_viewer->component)
        s_viewer->component->repaint();
}

// ---------------------------------------------------------------- set-up

void tapviewer_initclass(void)
{
    // Repeated calls do nothing, so tapcontroller_show can call this every time.
    if (s_viewerclass)
        return;
    t_kivclass *c = class_new("tapviewer", fm(tapviewer_new), fm(tapviewer_free), sizeof(t_tapviewer),
                              nullptr, A_GIMME, 0);
    // Has the box created from a dictionary, which tapviewer_new requires: it returns null without
    // one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    c->noinlet = 1;
    class_addmethod(c, fm(tapviewer_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(tapviewer_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(tapviewer_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(tapviewer_notify), "notify", A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    s_viewerclass = c;
    // Other code can find the function through this symbol without linking to it. The thing is a
    // function address and not an object, so it must be cast back before use and never sent a
    // message.
    sym("tapcontroller_show")->thing =
        reinterpret_cast<t_object *>(reinterpret_cast<void *>(&tapcontroller_show));
}

t_object *tapcontroller_show(void)
{
    // The tapviewer class must be registered before makeController, which creates the box by its
    // class name.
    tapviewer_initclass();
    // A window that is already open is reused and brought up; a new controller is made only when
    // there is none.
    if (!s_controller)
        s_controller = makeController();
    if (!s_controller || !s_controller->patcher)
        return nullptr;
    object_method(s_controller->patcher, sym("vis"));
    // The owner is set after "vis", because the patcher may have no view before it is shown.
    if (t_object *view = jpatcher_get_firstview(s_controller->patcher))
        object_attr_setobj(view, sym("owner"), &s_controller->ob);
    return s_controller->patcher;
}

t_object *tapcontroller_patcher(void)
{
    // Only reports the window and never makes one; null means that none is open.
    return s_controller ? s_controller->patcher : nullptr;
}
