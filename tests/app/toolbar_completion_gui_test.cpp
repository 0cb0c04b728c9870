// The started program under a display, driven through the X server: a
// document window framed by its four toolbars with their theme-coloured
// icons, a toolbar button that does its command, a caption with the
// command's key under the resting pointer, a new object box that proposes
// the classes matching what is typed under it and takes the one picked,
// the canvas exported as a PNG file that matches what the screen shows, and
// the side drawer opened from its toolbar button, the zoom menu and the
// transport of the toolbars, and the palette pop-up of the left toolbar.
#include "support/gui_fixtures.h"
#include "support/shown_document.h"
#include "support/started_program.h"

#include "console/EventViewerComponent.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jmenu.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "kiv_preferences.h"
#include "kiv_systemclip.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/AutoCompletionComponent.h"
#include "patcher/frame/BasicMenu.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/frame/frame_seams.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/JPopupHolderComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TextfieldComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/dataview/InspectorWindow.h"
#include "ui/dataview/inspector.h"
#include "ui/dataview/objectlist.h"
#include "ui/windows/jwind_juce.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

void click_at(juce::Point<int> p)
{
    xdotool("mousemove " + juce::String(p.x) + " " + juce::String(p.y) + " click 1");
    kivtest::pump(300);
}

template <class T> T *on_desktop()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        if (auto *c = dynamic_cast<T *>(juce::Desktop::getInstance().getComponent(i)); c && c->isVisible())
            return c;
    return nullptr;
}

// The document in a scratch folder, shown unlocked in its window with the
// display's input focus.
struct Shown : kivtest::ShownDocument {
    explicit Shown(const char *name) : ShownDocument(name, "kiv_toolbar_completion", Opening::unlocked) {}
    // Keys reach the window only while it holds the display's input focus.
    bool ok() const { return focused(); }
};

TEST(ToolbarStory, TheWindowIsFramedByItsToolbarsAndTheLockButtonLocksTheCanvas)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    for (int p : {0, 1, 2, 3})
        EXPECT_TRUE(s.frame->getPatcherToolbarComponent(p)->isShowing()) << p;
    const juce::Image shot = kivtest::save_screenshot(*s.window, ".framed");
    kivtest::save_screen(".framed.screen");
    // The top toolbar in its theme colour, and the save icon inked in the
    // icon colour: the SVG was found and recoloured.
    PatcherToolbarItemComponent *save = s.item(1, "save");
    ASSERT_TRUE(save);
    const juce::Colour bg = kivframe::interfaceColour("toolbar_background_active", {});
    const juce::Rectangle<int> inWindow = s.window->getLocalArea(save, save->getLocalBounds());
    EXPECT_GT(kivtest::drawn_pixels(shot, inWindow, bg), 20) << "the icon shows";
    const juce::Point<int> corner = inWindow.getTopLeft().translated(1, 1);
    EXPECT_EQ(shot.getPixelAt(corner.x, corner.y).withAlpha(1.0f), bg.withAlpha(1.0f));

    // The lock button of the bottom toolbar does its command.
    PatcherToolbarItemComponent *edit = s.item(0, "edit");
    ASSERT_TRUE(edit);
    EXPECT_FALSE(s.canvas->getLocked());
    click_at(edit->getScreenBounds().getCentre());
    EXPECT_TRUE(s.canvas->getLocked()) << "a click on the lock button locks the canvas";
    click_at(edit->getScreenBounds().getCentre());
    EXPECT_FALSE(s.canvas->getLocked());

    // Resting on the save button shows its caption with its key.
    xdotool("mousemove " + juce::String(save->getScreenBounds().getCentreX()) + " " +
            juce::String(save->getScreenBounds().getCentreY() + 2));
    kivtest::pump(900);
    auto *caption = on_desktop<ToolbarCaptionComponent>();
    ASSERT_TRUE(caption) << "no caption under the resting pointer";
    EXPECT_TRUE(caption->getText().startsWith("Save")) << caption->getText();
    EXPECT_TRUE(caption->getText().contains("Ctrl+S")) << caption->getText();
    EXPECT_GE(caption->getY(), save->getScreenBounds().getBottom())
        << "a top toolbar's caption hangs below it";
    kivtest::save_screen(".caption.screen");
    xdotool("mousemove " + juce::String(s.canvas->getScreenBounds().getCentreX()) + " " +
            juce::String(s.canvas->getScreenBounds().getCentreY()));
    kivtest::pump(600);
    EXPECT_EQ(on_desktop<ToolbarCaptionComponent>(), nullptr) << "leaving the button dismisses its caption";
}

// The top toolbar's buttons can be dragged out of it: the Open button
// dragged down onto the canvas and let go there leaves the toolbar; the Save
// button dragged along the toolbar and let go on it stays, and nothing is
// opened or saved.
TEST(ToolbarStory, AButtonDraggedOutOfTheToolbarLeavesItAndOneLetGoOnItStays)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    const auto drag = [&](juce::Point<int> from, juce::Point<int> to) {
        xdotool("mousemove " + juce::String(from.x) + " " + juce::String(from.y) + " mousedown 1");
        kivtest::pump(200);
        for (int step = 1; step <= 6; step++) {
            const juce::Point<int> p = from + (to - from) * step / 6;
            xdotool("mousemove " + juce::String(p.x) + " " + juce::String(p.y));
            kivtest::pump(80);
        }
        xdotool("mouseup 1");
        kivtest::pump(600);
    };
    // An item the patcher leaves out keeps no place on its toolbar.
    const auto shown = [&](const char *name) {
        PatcherToolbarItemComponent *item = s.item(1, name);
        return item && item->isVisible() && item->getWidth() > 0;
    };
    PatcherToolbarItemComponent *save = s.item(1, "save");
    ASSERT_TRUE(shown("save") && shown("open"));
    const juce::Rectangle<int> bar = s.frame->getPatcherToolbarComponent(1)->getScreenBounds();
    drag(save->getScreenBounds().getCentre(), {save->getScreenBounds().getCentreX() + 60, bar.getCentreY()});
    EXPECT_TRUE(shown("save")) << "let go on the toolbar, the button stays";
    ASSERT_TRUE(s.window->getPeer()->isFocused()) << "the window has the keys back after the drag";

    const long windows = long(juce::Desktop::getInstance().getNumComponents());
    drag(s.item(1, "open")->getScreenBounds().getCentre(), s.canvas->getScreenBounds().getCentre());
    kivtest::pump(300);
    kivtest::save_screen(".draggedout.screen");
    EXPECT_TRUE(s.window->getPeer()->isFocused());
    EXPECT_FALSE(shown("open")) << "dragged out, the button left the toolbar";
    EXPECT_TRUE(shown("new") && shown("save")) << "the others stay";
    EXPECT_EQ(long(juce::Desktop::getInstance().getNumComponents()), windows) << "no open dialog";
}

// The window grows and shrinks around the canvas as its toolbars come and
// go, the canvas staying where it is on the screen: the top toolbar's pin
// unpins it (it then hides until the pointer comes near) and the window
// loses its height; hiding the toolbars takes the others' room too, and
// showing them again gives it back. In the desktop's kiosk mode the canvas
// takes the whole frame; after it, the window is as it was.
TEST(ToolbarStory, TheWindowGrowsAndShrinksAroundTheCanvasAsToolbarsComeAndGo)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    const juce::Rectangle<int> canvasAt = s.canvas->getScreenBounds(), frameAt = s.frame->getScreenBounds();
    PatcherToolbarComponent *top = s.frame->getPatcherToolbarComponent(1);
    ASSERT_TRUE(top->isPinned() && top->getPin());
    const int k = top->getHeight();
    const juce::Point<int> pin = top->getPin()->getScreenBounds().getCentre();
    xdotool("mousemove " + juce::String(pin.x) + " " + juce::String(pin.y - 10));
    kivtest::pump(200);
    click_at(pin);
    kivtest::pump(600);
    EXPECT_FALSE(top->isPinned());
    EXPECT_FALSE(s.frame->isAnimatingWindow());
    EXPECT_EQ(s.frame->getScreenBounds(), frameAt.withTrimmedTop(k))
        << "the window gave up the toolbar's room";
    EXPECT_EQ(s.canvas->getScreenBounds(), canvasAt) << "the canvas stays";
    kivtest::save_screen(".unpinned.screen");

    object_attr_setlong(s.view, gensym("toolbarvisible"), 0);
    kivtest::pump(600);
    EXPECT_EQ(s.frame->getScreenBounds(), canvasAt) << "no toolbar takes room";
    EXPECT_EQ(s.canvas->getScreenBounds(), canvasAt);
    object_attr_setlong(s.view, gensym("toolbarvisible"), 1);
    kivtest::pump(600);
    EXPECT_EQ(s.frame->getScreenBounds(), frameAt.withTrimmedTop(k)) << "the pinned toolbars are back";
    EXPECT_EQ(s.canvas->getScreenBounds(), canvasAt);

    juce::Desktop::getInstance().setKioskModeComponent(s.window, false);
    kivtest::pump(600);
    kivtest::save_screen(".kiosk.screen");
    EXPECT_EQ(s.canvas->getBounds(), s.frame->getLocalBounds()) << "the canvas takes the whole frame";
    juce::Desktop::getInstance().setKioskModeComponent(nullptr);
    kivtest::pump(600);
    EXPECT_EQ(s.canvas->getScreenBounds(), canvasAt) << "as it was after kiosk mode";
    top->setToolbarPinned(true, false);
}

// A new box made with the toolbar's New Object button, being typed.
TextfieldTextEditor *new_box_being_typed(Shown &s, BoxComponent *&editing)
{
    editing = nullptr;
    const long before = jpatcher_get_count(s.patcher);
    PatcherToolbarItemComponent *newobject = s.item(2, "newobject");
    if (!newobject)
        return nullptr;
    click_at(newobject->getScreenBounds().getCentre());
    if (jpatcher_get_count(s.patcher) != before + 1)
        return nullptr;
    editing = s.canvas->getCurrentEditBox();
    TextfieldComponent *field = editing ? editing->getTextfieldComponent() : nullptr;
    // The pointer away from the button, so that no caption covers the list.
    xdotool("mousemove 1200 780");
    kivtest::pump(100);
    return field ? field->getEditor() : nullptr;
}

// The document's last box whose object is of that class, or null.
t_object *box_of(t_object *patcher, const char *classname)
{
    t_object *found = nullptr;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (t_object *o = jbox_get_object(b); o && object_classname(o) == gensym(classname))
            found = b;
    return found;
}

bool made_box_of(t_object *patcher, const juce::String &classname)
{
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (t_object *o = jbox_get_object(b); o && classname == object_classname(o)->name)
            return true;
    return false;
}

TEST(ToolbarStory, TypingANewBoxProposesTheMatchingClassesUnderItAndReturnTakesTheBest)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    BoxComponent *editing = nullptr;
    TextfieldTextEditor *editor = new_box_being_typed(s, editing);
    ASSERT_TRUE(editor) << "the New Object button made no box being typed";
    xdotool("type --delay 120 pa");
    kivtest::pump(400);

    auto *popup = on_desktop<AutoCompletionComponent>();
    ASSERT_TRUE(popup) << "no proposals under the box";
    ASSERT_TRUE(popup->getListBox());
    const ACQuery &names = popup->getQuery(0);
    ASSERT_GT(names.count(), 0);
    for (t_symbol *n : names.names)
        EXPECT_TRUE(juce::String(n->name).startsWithIgnoreCase("pa")) << n->name;
    EXPECT_GE(popup->getY(), editor->getScreenBounds().getBottom()) << "the list hangs under the box";
    EXPECT_TRUE(editor->hasKeyboardFocus(false)) << "the list leaves the keys to the box";
    // The best name is filled in ahead of the caret as a highlighted tail.
    const juce::String best = names.names[0]->name;
    EXPECT_EQ(editor->getText(), best);
    EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(2, best.length()));
    kivtest::save_screen(".proposals.screen");
    xdotool("key --clearmodifiers Return");
    kivtest::pump(300);
    EXPECT_EQ(on_desktop<AutoCompletionComponent>(), nullptr) << "the proposals go with the edit";
    EXPECT_TRUE(made_box_of(s.patcher, best)) << "no box of " << best << " was made";
}

// Copy and Cut follow the text selected in the box being typed: with the
// caret alone they are off (though the box itself is selected), with text
// selected on, and Copy then puts that text on the clipboard.
TEST(ToolbarStory, CopyAndCutFollowTheTextSelectedInTheBoxBeingTyped)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    t_object *plus = box_of(s.patcher, "+");
    ASSERT_TRUE(plus);
    BoxComponent *box = s.canvas->boxComponentFromBox(plus);
    ASSERT_TRUE(box);
    const auto enabled = [&](const char *command) {
        t_jcommand *c = jcommand_lookup(gensym(command));
        return c && jcommand_getenable(c, s.view) != 0;
    };
    click_at(box->getScreenBounds().getCentre());
    EXPECT_TRUE(enabled("copy")) << "a selected box is copied";
    const juce::Point<int> at = box->getScreenBounds().getCentre();
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y) + " click --repeat 2 1");
    ASSERT_TRUE(kivtest::pump_until([&] { return s.canvas->getCurrentEditBox() == box; }))
        << "the double-click did not open the box's text";
    xdotool("key --clearmodifiers End");
    kivtest::pump(200);
    EXPECT_FALSE(enabled("copy")) << "the caret alone copies nothing";
    EXPECT_FALSE(enabled("cut"));
    xdotool("key --clearmodifiers shift+Home");
    kivtest::pump(200);
    EXPECT_TRUE(enabled("copy")) << "the selected text is copied";
    EXPECT_TRUE(enabled("cut"));
    kivtest::save_screen(".selected.screen");
    TextfieldComponent *field = box->getTextfieldComponent();
    ASSERT_TRUE(field && field->getEditor());
    const std::string typed = field->getEditor()->getText().toStdString();
    ASSERT_FALSE(typed.empty());
    xdotool("key --clearmodifiers ctrl+c");
    kivtest::pump(200);
    long length = 0;
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(systemclip_gettext(&length, h), 0);
    const std::string copied(*h, size_t(length));
    sysmem_freehandle(h);
    EXPECT_EQ(copied, typed) << "the box's text is on the clipboard";
    xdotool("key --clearmodifiers Escape");
    kivtest::pump(200);
}

TEST(ToolbarStory, PickingAProposalWithTheMouseFillsTheBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    BoxComponent *editing = nullptr;
    TextfieldTextEditor *editor = new_box_being_typed(s, editing);
    ASSERT_TRUE(editor) << "the New Object button made no box being typed";
    xdotool("type --delay 120 p");
    kivtest::pump(400);
    auto *popup = on_desktop<AutoCompletionComponent>();
    ASSERT_TRUE(popup && popup->getListBox()) << "no proposals under the box";
    const ACQuery &names = popup->getQuery(0);
    ASSERT_GT(names.count(), 1);
    const juce::String picked = names.names[1]->name;
    HierarchicalListBox *list = popup->getListBox();
    int row = 0;
    list->sectionAndRowToRow(list->getModel()->getSectionAtIndex(0), 1, row);
    click_at(list->localPointToGlobal(list->getRowPosition(row, true).getCentre()));
    kivtest::save_screen(".picked.screen");
    ASSERT_EQ(s.canvas->getCurrentEditBox(), editing) << "the click ended the edit";
    EXPECT_EQ(editor->getText(), picked);
    xdotool("key --clearmodifiers Return");
    kivtest::pump(300);
    EXPECT_TRUE(made_box_of(s.patcher, picked)) << "no box of " << picked << " was made";
}

TEST(ToolbarStory, TheExportedImageOfTheCanvasMatchesTheScreenAndAClosedFolderKeepsNoFile)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    const fs::path out = s.folder / "canvas.png";
    ASSERT_EQ(patcherview_doexportimage(s.view, out.string().c_str(), 144, nullptr), 0);
    ASSERT_TRUE(fs::exists(out));
    const juce::Image exported = juce::ImageFileFormat::loadFrom(juce::File(out.string()));
    ASSERT_TRUE(exported.isValid());
    t_rect span{};
    ASSERT_EQ(jpatcher_boxspan(s.patcher, s.view, 0, nullptr, &span), 0);
    // At 144 dpi the canvas is drawn twice its size.
    EXPECT_NEAR(exported.getWidth(), 2 * (span.width + 20), 4);
    EXPECT_NEAR(exported.getHeight(), 2 * (span.height + 20), 4);
    // The plus box of the screen is in the export, twice its size.
    t_object *plus = box_of(s.patcher, "+");
    ASSERT_TRUE(plus);
    BoxComponent *c = s.canvas->boxComponentFromBox(plus);
    ASSERT_TRUE(c);
    const juce::Image screen = kivtest::save_screenshot(*c, ".box");
    t_rect r{};
    jbox_get_patching_rect(plus, &r);
    const juce::Point<int> mid(juce::roundToInt((r.x + r.width / 2 - span.x + 10) * 2),
                               juce::roundToInt((r.y + r.height / 2 - span.y + 10) * 2));
    const juce::Colour onScreen = screen.getPixelAt(screen.getWidth() / 2, screen.getHeight() / 2);
    const juce::Colour inFile = exported.getPixelAt(mid.x, mid.y);
    EXPECT_LT(std::abs(onScreen.getBrightness() - inFile.getBrightness()), 0.15f)
        << onScreen.toDisplayString(true) << " " << inFile.toDisplayString(true);

    // At 100 dpi the canvas is drawn at its size (whole steps of 72), and
    // the file carries the 100 dpi asked for.
    const fs::path at100 = s.folder / "canvas100.png";
    ASSERT_EQ(patcherview_doexportimage(s.view, at100.string().c_str(), 100, nullptr), 0);
    const juce::Image plain = juce::ImageFileFormat::loadFrom(juce::File(at100.string()));
    EXPECT_NEAR(plain.getWidth(), span.width + 20, 2);
    juce::MemoryBlock bytes;
    juce::File(at100.string()).loadFileAsData(bytes);
    const std::string png(static_cast<const char *>(bytes.getData()), bytes.getSize());
    const size_t phys = png.find("pHYs");
    ASSERT_NE(phys, std::string::npos) << "no resolution in the file";
    const auto *p = reinterpret_cast<const unsigned char *>(png.data() + phys + 4);
    const long perMetre = (long(p[0]) << 24) | (long(p[1]) << 16) | (long(p[2]) << 8) | long(p[3]);
    EXPECT_NEAR(perMetre, 3937, 1) << "100 dots per inch";

    // A folder that is not there, or cannot be written, is said so and
    // keeps no partial file.
    const fs::path missing = s.folder / "missing" / "canvas.png";
    EXPECT_EQ(patcherview_doexportimage(s.view, missing.string().c_str(), 72, nullptr), -1);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    const fs::path closed = s.folder / "closed";
    fs::create_directories(closed);
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
    const bool writable = ::access(closed.c_str(), W_OK) == 0; // root writes anywhere
    const fs::path denied = closed / "canvas.png";
    const long err = patcherview_doexportimage(s.view, denied.string().c_str(), 72, nullptr);
    if (!writable) {
        EXPECT_EQ(err, -1);
        EXPECT_TRUE(fs::is_empty(closed)) << "a partial file was left";
    }
    fs::permissions(closed, fs::perms::owner_all);
}

// The sidebar button of the bottom toolbar opens the side drawer beside
// the canvas on the console, which shows what was posted; its Inspector tab

// The inspector the drawer shows, inside what holds it there.
InspectorComponent *inspector_in(juce::Component *shown)
{
    if (auto *i = dynamic_cast<InspectorComponent *>(shown))
        return i;
    for (juce::Component *child : shown ? shown->getChildren() : juce::Array<juce::Component *>())
        if (auto *i = dynamic_cast<InspectorComponent *>(child))
            return i;
    return nullptr;
}

// shows the inspector of the patcher in its place; the button closes it.
TEST(ToolbarStory, TheSidebarButtonOpensTheDrawerOnTheConsoleAndItsTabShowsTheInspector)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    PatcherToolbarItemComponent *sidebar = s.item(0, "sidebar");
    ASSERT_TRUE(sidebar);
    post("seen in the drawer");
    const int canvasWidth = s.canvas->getWidth(), windowWidth = s.window->getWidth();
    const juce::Point<int> canvasAt = s.canvas->getScreenPosition();
    click_at(sidebar->getScreenBounds().getCentre());
    ASSERT_TRUE(s.frame->isDrawerOpen()) << "the sidebar button opens the drawer";
    ASSERT_TRUE(kivtest::pump_until([&] { return !s.frame->isAnimatingWindow(); }, 2000));
    // With room on the screen the window grows for the drawer; the canvas
    // keeps its size and its place.
    EXPECT_FALSE(s.frame->isDrawerContentOnly());
    EXPECT_EQ(s.window->getWidth(), windowWidth + s.frame->getDrawerWidth()) << "the window grows";
    EXPECT_EQ(s.canvas->getWidth(), canvasWidth) << "the canvas keeps its width";
    EXPECT_EQ(s.canvas->getScreenPosition(), canvasAt);
    // The drawer's console is a view of the console's patcher, without a
    // window of its own: its canvas holds the list.
    juce::Component *console = s.frame->getDrawerComponent();
    EventViewerComponent *list = kivtest::find_in<EventViewerComponent>(console);
    ASSERT_TRUE(list) << "on the console first";
    EXPECT_TRUE(list->isShowing());
    EXPECT_GE(console->getScreenBounds().getX(), s.canvas->getScreenBounds().getRight());
    kivtest::pump(300);
    kivtest::save_screenshot(*s.window, ".console");

    // The tab bar above the view: its Inspector tab.
    juce::Component *holder = console->getParentComponent();
    ASSERT_TRUE(holder);
    juce::TabbedButtonBar *tabs = nullptr;
    for (juce::Component *child : holder->getChildren())
        if (auto *t = dynamic_cast<juce::TabbedButtonBar *>(child))
            tabs = t;
    ASSERT_TRUE(tabs) << "the drawer shows its tabs";
    const int inspectorTab = tabs->getTabNames().indexOf("Inspector");
    ASSERT_GE(inspectorTab, 0);
    click_at(tabs->getTabButton(inspectorTab)->getScreenBounds().getCentre());
    InspectorComponent *inspector = inspector_in(s.frame->getDrawerComponent());
    ASSERT_TRUE(inspector) << "the Inspector tab shows the inspector";
    EXPECT_TRUE(inspector->isShowing());
    EXPECT_EQ(console->getParentComponent(), nullptr) << "the console is kept, out of sight";
    kivtest::pump(300);
    kivtest::save_screenshot(*s.window, ".inspector");

    // A box selected later is what the drawer's inspector shows next.
    t_object *plus = box_of(s.patcher, "+");
    ASSERT_TRUE(plus);
    BoxComponent *plusbox = s.canvas->boxComponentFromBox(plus);
    ASSERT_TRUE(plusbox);
    click_at(plusbox->getScreenBounds().getCentre());
    ASSERT_TRUE(kivtest::pump_until([&] {
        InspectorComponent *now = inspector_in(s.frame->getDrawerComponent());
        return now && now->inspector && now->inspector->list && objectlist_count(now->inspector->list) == 1 &&
               now->inspector->list->objects[0] == plus;
    })) << "the drawer's inspector follows the selection";
    kivtest::save_screenshot(*s.window, ".inspectorfollows");

    click_at(sidebar->getScreenBounds().getCentre());
    EXPECT_FALSE(s.frame->isDrawerOpen()) << "the button closes the drawer";
    ASSERT_TRUE(kivtest::pump_until([&] { return !s.frame->isAnimatingWindow(); }, 2000));
    EXPECT_EQ(s.canvas->getWidth(), canvasWidth);
    EXPECT_EQ(s.window->getWidth(), windowWidth) << "the window gives the drawer's width back";
    // Opened again it shows the tab shown last; the window then closes with
    // the drawer open (the fixture closes it).
    click_at(sidebar->getScreenBounds().getCentre());
    EXPECT_TRUE(inspector_in(s.frame->getDrawerComponent()));
}

// Where the window cannot grow for the drawer (less than 280 pixels free
// right of it), the canvas gives the drawer its room inside the window and
// takes it back when the drawer closes. With the drawer open, resizing the
// window with Ctrl held resizes the drawer, the canvas keeping its width,
// and the drawer's width is kept.
TEST(ToolbarStory, ADrawerWithoutRoomBesideTheWindowNarrowsTheCanvasAndCtrlResizesIt)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    const juce::Rectangle<int> area =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    s.window->setTopLeftPosition(area.getRight() - s.window->getWidth() - 150, s.window->getY());
    kivtest::pump(300);
    PatcherToolbarItemComponent *sidebar = s.item(0, "sidebar");
    ASSERT_TRUE(sidebar);
    const int canvasWidth = s.canvas->getWidth(), windowWidth = s.window->getWidth();
    click_at(sidebar->getScreenBounds().getCentre());
    ASSERT_TRUE(s.frame->isDrawerOpen());
    ASSERT_TRUE(kivtest::pump_until([&] { return !s.frame->isAnimatingWindow(); }, 2000));
    EXPECT_TRUE(s.frame->isDrawerContentOnly()) << "150 pixels are no room for the window to grow";
    EXPECT_EQ(s.window->getWidth(), windowWidth);
    const int drawer = s.frame->getDrawerWidth();
    EXPECT_EQ(s.canvas->getWidth(), canvasWidth - drawer) << "the canvas gives the drawer its room";
    kivtest::save_screenshot(*s.window, ".contentonly");

    // Ctrl held while the window is resized: the drawer takes the change.
    ASSERT_TRUE(s.window->getPeer());
    const juce::String id(juce::String(
        static_cast<juce::int64>(reinterpret_cast<uintptr_t>(s.window->getPeer()->getNativeHandle()))));
    s.window->setTopLeftPosition(area.getX() + 20, s.window->getY());
    kivtest::pump(200);
    const int narrowCanvas = s.canvas->getWidth();
    xdotool("keydown ctrl");
    kivtest::pump(100);
    xdotool("windowsize " + id + " " + juce::String(s.window->getWidth() + 80) + " " +
            juce::String(s.window->getHeight()));
    kivtest::pump_until([&] { return s.window->getWidth() == windowWidth + 80; }, 2000);
    kivtest::pump(200);
    xdotool("keyup ctrl");
    kivtest::pump(100);
    EXPECT_EQ(s.window->getWidth(), windowWidth + 80);
    EXPECT_EQ(s.frame->getDrawerWidth(), drawer + 80) << "the drawer takes the window's change";
    EXPECT_EQ(s.canvas->getWidth(), narrowCanvas) << "the canvas keeps its width";
    // Without the key the canvas takes a resize.
    xdotool("windowsize " + id + " " + juce::String(s.window->getWidth() + 40) + " " +
            juce::String(s.window->getHeight()));
    kivtest::pump_until([&] { return s.window->getWidth() == windowWidth + 120; }, 2000);
    kivtest::pump(200);
    EXPECT_EQ(s.frame->getDrawerWidth(), drawer + 80);
    EXPECT_EQ(s.canvas->getWidth(), narrowCanvas + 40);

    click_at(sidebar->getScreenBounds().getCentre());
    ASSERT_FALSE(s.frame->isDrawerOpen());
    ASSERT_TRUE(kivtest::pump_until([&] { return !s.frame->isAnimatingWindow(); }, 2000));
    EXPECT_EQ(s.window->getWidth(), windowWidth + 120) << "a content-only drawer leaves the window";
    EXPECT_EQ(s.canvas->getWidth(), narrowCanvas + 40 + drawer + 80) << "the canvas takes the room back";
    // Opened again, now with room for the window to grow, at the width the
    // resize gave it.
    click_at(sidebar->getScreenBounds().getCentre());
    ASSERT_TRUE(s.frame->isDrawerOpen());
    ASSERT_TRUE(kivtest::pump_until([&] { return !s.frame->isAnimatingWindow(); }, 2000));
    EXPECT_FALSE(s.frame->isDrawerContentOnly());
    EXPECT_EQ(s.frame->getDrawerWidth(), drawer + 80) << "the width is kept";
    EXPECT_EQ(s.window->getWidth(), windowWidth + 120 + drawer + 80);
    kivtest::save_screenshot(*s.window, ".grown");
    click_at(sidebar->getScreenBounds().getCentre());
    kivtest::pump_until([&] { return !s.frame->isAnimatingWindow(); }, 2000);
    // The next test's windows share the width: give back the one it had.
    object_method(s.view, gensym("drawerwidthchanged"), reinterpret_cast<void *>(long(drawer)));
}

// The popup list that showed last on the desktop (the menus are temporary
// windows of their own).
juce::Component *shown_menu(const std::vector<juce::Component *> &before)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (juce::Component *c = juce::Desktop::getInstance().getComponent(i);
            c->isVisible() && std::find(before.begin(), before.end(), c) == before.end())
            return c;
    return nullptr;
}

std::vector<juce::Component *> desktop_now()
{
    std::vector<juce::Component *> all;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        all.push_back(juce::Desktop::getInstance().getComponent(i));
    return all;
}

// The bottom toolbar's zoom menu shows the view's zoom; a click opens the
// list of the zoom table with 100% ticked, and the 200% entry zooms the
// canvas, which the menu then shows; a zoom from elsewhere (the View menu's
// Zoom Out) shows too.
TEST(ToolbarStory, TheZoomMenuListsTheZoomsAndTheChosenOneZoomsTheCanvas)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    PatcherToolbarItemComponent *zoom = s.item(0, "zoomcontrol");
    ASSERT_TRUE(zoom);
    ASSERT_EQ(zoom->getNumChildComponents(), 1) << "the zoom control shows its menu";
    auto *menu = dynamic_cast<ToolbarMenuComponent *>(zoom->getChildComponent(0));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getShownText(), "100%");
    long index200 = -1;
    for (size_t i = 0; i < menu->items.size(); i++)
        if (menu->items[i].itemText == "200%")
            index200 = long(i);
    ASSERT_GE(index200, 0) << "the zoom table has 200%";
    const auto before = desktop_now();
    click_at(menu->getScreenBounds().getCentre());
    kivtest::pump(300);
    juce::Component *list = shown_menu(before);
    ASSERT_TRUE(list) << "a click opens the zoom list";
    kivtest::save_screenshot(*list, ".list");
    // The list's entries are its children from the top, one per zoom.
    std::vector<juce::Component *> entries;
    std::function<void(juce::Component *)> collect = [&](juce::Component *c) {
        for (juce::Component *child : c->getChildren()) {
            if (child->getHeight() > 0 && child->getHeight() < 40 && child->getWidth() > 30)
                entries.push_back(child);
            collect(child);
        }
    };
    collect(list);
    std::sort(entries.begin(), entries.end(),
              [](juce::Component *a, juce::Component *b) { return a->getScreenY() < b->getScreenY(); });
    ASSERT_EQ(entries.size(), menu->items.size()) << "one entry per zoom";
    click_at(entries[size_t(index200)]->getScreenBounds().getCentre());
    kivtest::pump(300);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(s.view, gensym("zoomfactor")), 2.0)
        << "the chosen zoom zooms the view";
    EXPECT_EQ(menu->getShownText(), "200%");
    kivtest::save_screenshot(*s.window, ".zoomed");

    object_attr_setfloat(s.view, gensym("zoomfactor"), 1.1);
    kivtest::pump(100);
    EXPECT_EQ(menu->getShownText(), "110%") << "a zoom not in the table shows its percentage";
    EXPECT_EQ(menu->selectedIndex, -1) << "with no entry ticked";
}

// The top toolbar's transport starts the patcher's time source with a
// click, and pauses it with the next.
TEST(ToolbarStory, TheTransportButtonStartsAndPausesThePatchersTime)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    PatcherToolbarItemComponent *transport = s.item(1, "transport");
    ASSERT_TRUE(transport);
    ASSERT_EQ(transport->getNumChildComponents(), 1) << "the transport shows its ring";
    juce::Component *ring = transport->getChildComponent(0);
    auto state = [&] {
        t_itm *itm = itm_getfromarg(s.patcher, gensym(""));
        return itm ? itm_getstate(itm) : -1;
    };
    ASSERT_EQ(state(), 0) << "the patcher's time stands at first";
    click_at(ring->getScreenBounds().getCentre());
    EXPECT_EQ(state(), 1) << "a click starts the time";
    kivtest::pump(200);
    kivtest::save_screenshot(*transport, ".running");

    // The ring is cut into as many beats as the time signature has: light
    // cuts met going once round the ring.
    auto cuts = [&] {
        const juce::Image img = ring->createComponentSnapshot(ring->getLocalBounds(), true, 1.0f);
        const float cx = img.getWidth() * 0.5f, cy = img.getHeight() * 0.5f;
        int runs = 0;
        bool was = false, first = false;
        for (int i = 0; i < 720; i++) {
            const float a = float(i) * juce::MathConstants<float>::twoPi / 720.0f + 0.01f;
            const juce::Colour c = img.getPixelAt(int(cx + 9.5f * std::sin(a)), int(cy - 9.5f * std::cos(a)));
            const bool light = c.getBrightness() > 0.75f;
            if (i == 0)
                first = light;
            if (light && !was)
                runs++;
            was = light;
        }
        return was && first && runs > 1 ? runs - 1 : runs;
    };
    t_object *control = transport->getControlObject();
    ASSERT_TRUE(control);
    long num = 0;
    object_method(control, gensym("getnum"), &num);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(cuts(), 4) << "4/4: four beats";
    itm_settimesignature(itm_getfromarg(s.patcher, gensym("")), 3, 4);
    ring->repaint();
    kivtest::pump(100);
    EXPECT_EQ(cuts(), 3) << "3/4: three";
    itm_settimesignature(itm_getfromarg(s.patcher, gensym("")), 4, 4);
    click_at(ring->getScreenBounds().getCentre());
    EXPECT_EQ(state(), 0) << "the next click pauses it";
    kivtest::save_screenshot(*transport, ".paused");
}

PatcherComponent *canvas_in(juce::Component *c)
{
    if (!c)
        return nullptr;
    if (auto *p = dynamic_cast<PatcherComponent *>(c))
        return p;
    for (juce::Component *child : c->getChildren())
        if (PatcherComponent *p = canvas_in(child))
            return p;
    return nullptr;
}

// The boxes of a patcher by class, in patcher order.
std::vector<t_object *> boxes_of(t_object *patcher, const char *classname)
{
    std::vector<t_object *> out;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == gensym(classname))
            out.push_back(b);
    return out;
}

t_symbol *text_of(t_object *box)
{
    if (t_object *tf = jbox_get_textfield(box)) {
        char *text = nullptr;
        long size = 0;
        object_method(tf, gensym("gettextptr"), &text, &size);
        return gensym(text ? std::string(text, size_t(std::max(0L, size))).c_str() : "");
    }
    t_symbol *t = object_attr_getsym(box, gensym("text"));
    return t ? t : gensym("");
}

// The left toolbar's palette button opens the palette beside it on its
// first page; resting on an icon names the class; the Control title turns
// the page; a click on an icon makes that box in the middle of the
// document's canvas; a click outside closes the palette and the button
// shows it closed.
TEST(ToolbarStory, ThePaletteButtonShowsTheClassesAndAClickedIconMakesItsBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    PatcherToolbarItemComponent *button = s.item(2, "objectpalette");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->hasIcon());
    ASSERT_TRUE(kivtest::save_screen(".before"));
    click_at(button->getScreenBounds().getCentre());
    kivtest::pump(400);
    auto *popup = on_desktop<JPopupHolderComponent>();
    ASSERT_TRUE(popup) << "the palette shows";
    {
        // Without a compositor its window is cut to its rounded outline: the
        // corners show what was under them, not black.
        ASSERT_TRUE(kivtest::save_screen(".shown"));
        const juce::Image before = juce::ImageFileFormat::loadFrom(kivtest::screenshot_file(".before"));
        const juce::Image after = juce::ImageFileFormat::loadFrom(kivtest::screenshot_file(".shown"));
        const juce::Rectangle<int> b = popup->getScreenBounds();
        for (const juce::Point<int> p : {juce::Point<int>(b.getRight() - 1, b.getY()),
                                         juce::Point<int>(b.getX(), b.getBottom() - 1),
                                         juce::Point<int>(b.getRight() - 1, b.getBottom() - 1)})
            EXPECT_EQ(after.getPixelAt(p.x, p.y), before.getPixelAt(p.x, p.y)) << "at " << p.toString();
    }
    EXPECT_TRUE(button->getToggleState()) << "its button shows it open";
    PatcherComponent *palette = canvas_in(popup);
    ASSERT_TRUE(palette);
    EXPECT_TRUE(palette->getLocked()) << "its boxes are used, not edited";
    const std::vector<t_object *> icons = boxes_of(palette->patcher, "svgcolor");
    ASSERT_EQ(icons.size(), 16u) << "one icon per class of the three pages";
    auto icon_named = [&](const char *name) -> BoxComponent * {
        for (t_object *b : icons)
            if (object_attr_getsym(b, gensym("dataname")) == gensym(name))
                return palette->boxComponentFromBox(b);
        return nullptr;
    };
    BoxComponent *print = icon_named("print");
    ASSERT_TRUE(print && print->isShowing()) << "the first page shows first";
    kivtest::save_screenshot(*popup, ".basic");

    // The texts are comments, or the tool windows' text boxes where the
    // program has no comment box.
    std::vector<t_object *> texts = boxes_of(palette->patcher, "comment");
    if (texts.empty())
        texts = boxes_of(palette->patcher, "tarn.text");
    ASSERT_EQ(texts.size(), 5u) << "the name, the digest and a title per page";
    xdotool("mousemove " + juce::String(print->getScreenBounds().getCentreX()) + " " +
            juce::String(print->getScreenBounds().getCentreY()));
    kivtest::pump(300);
    auto shows = [&](const char *text) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](t_object *b) { return text_of(b) == gensym(text); });
    };
    EXPECT_TRUE(shows("print")) << "resting on an icon names its class";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](t_object *b) {
        const juce::String t(text_of(b)->name);
        return t.length() > 12;
    })) << "and says what it does";

    // The page titles are comments with a click screen over each.
    const std::vector<t_object *> screens = boxes_of(palette->patcher, "clickscreen");
    ASSERT_EQ(screens.size(), 3u);
    // The boxes list the newest first.
    BoxComponent *control = palette->boxComponentFromBox(screens[1]);
    ASSERT_TRUE(control);
    click_at(control->getScreenBounds().getCentre());
    kivtest::pump(300);
    BoxComponent *route = icon_named("route");
    ASSERT_TRUE(route);
    t_rect r{};
    jbox_get_patching_rect(boxes_of(palette->patcher, "svgcolor")[0], &r);
    EXPECT_LT(r.x, 0) << "the first page's icons move out of sight";
    ASSERT_TRUE(route->isShowing());
    EXPECT_TRUE(palette->getLocalBounds().contains(palette->getLocalPoint(route, juce::Point<int>(2, 2))));
    kivtest::save_screenshot(*popup, ".control");

    const long before = jpatcher_get_count(s.patcher);
    click_at(route->getScreenBounds().getCentre());
    kivtest::pump(300);
    ASSERT_EQ(jpatcher_get_count(s.patcher), before + 1) << "the clicked icon makes its box";
    std::string classes;
    for (t_object *b = jpatcher_get_firstobject(s.patcher); b; b = jbox_get_nextobject(b))
        classes += std::string(jbox_get_kivclass(b)->name) + "/" +
                   (jbox_get_object(b) ? object_classname(jbox_get_object(b))->name : "?") + " ";
    EXPECT_NE(classes.find("route"), std::string::npos) << "an object box of the class: " << classes;
    EXPECT_TRUE(popup->isVisible()) << "the palette stays for the next one";
    // The next one made goes below the last, not on top of it.
    click_at(route->getScreenBounds().getCentre());
    kivtest::pump(300);
    ASSERT_EQ(jpatcher_get_count(s.patcher), before + 2);
    std::vector<juce::Rectangle<double>> made;
    for (t_object *b = jpatcher_get_firstobject(s.patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_object(b) && object_classname(jbox_get_object(b)) == gensym("route")) {
            t_rect br{};
            jbox_get_patching_rect(b, &br);
            made.emplace_back(br.x, br.y, br.width, br.height);
        }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FALSE(made[0].intersects(made[1])) << made[0].toString() << " and " << made[1].toString();

    click_at(s.canvas->getScreenBounds().getCentre() + juce::Point<int>(0, 100));
    kivtest::pump(400);
    EXPECT_EQ(on_desktop<JPopupHolderComponent>(), nullptr) << "a click outside closes the palette";
    EXPECT_FALSE(button->getToggleState()) << "and its button shows it closed";
    kivtest::save_screenshot(*s.window, ".made");
}

// The drawer's divider dragged to the left widens the drawer and narrows
// the canvas; the width is remembered: the drawer opens at it again, and a
// drag past the window's room stops where the canvas keeps its least width.
TEST(ToolbarStory, DraggingTheDrawersDividerResizesItAndTheWidthIsKept)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    // Room for the drawer to grow.
    s.window->setSize(1000, 480);
    kivtest::pump(200);
    PatcherToolbarItemComponent *sidebar = s.item(0, "sidebar");
    ASSERT_TRUE(sidebar);
    click_at(sidebar->getScreenBounds().getCentre());
    ASSERT_TRUE(s.frame->isDrawerOpen());
    const int width = s.frame->getDrawerWidth(), canvasWidth = s.canvas->getWidth();
    juce::Component *divider = s.frame->getDrawerDivider();
    ASSERT_TRUE(divider && divider->isShowing());
    const juce::Point<int> grip = divider->getScreenBounds().getCentre();
    auto drag_by = [&](int dx) {
        xdotool("mousemove " + juce::String(grip.x) + " " + juce::String(grip.y) + " mousedown 1");
        kivtest::pump(100);
        xdotool("mousemove " + juce::String(grip.x + dx / 2) + " " + juce::String(grip.y));
        kivtest::pump(100);
        xdotool("mousemove " + juce::String(grip.x + dx) + " " + juce::String(grip.y) + " mouseup 1");
        kivtest::pump(300);
    };
    drag_by(-60);
    EXPECT_EQ(s.frame->getDrawerWidth(), width + 60) << "dragged left, the drawer grows";
    EXPECT_EQ(s.canvas->getWidth(), canvasWidth - 60) << "and the canvas gives it the room";
    kivtest::save_screenshot(*s.window, ".wider");

    click_at(sidebar->getScreenBounds().getCentre());
    ASSERT_FALSE(s.frame->isDrawerOpen());
    click_at(sidebar->getScreenBounds().getCentre());
    ASSERT_TRUE(s.frame->isDrawerOpen());
    EXPECT_EQ(s.frame->getDrawerWidth(), width + 60) << "it opens again at the width it was given";

    const juce::Point<int> moved = s.frame->getDrawerDivider()->getScreenBounds().getCentre();
    xdotool("mousemove " + juce::String(moved.x) + " " + juce::String(moved.y) + " mousedown 1");
    kivtest::pump(100);
    xdotool("mousemove " + juce::String(s.window->getScreenX() + 2) + " " + juce::String(moved.y) +
            " mouseup 1");
    kivtest::pump(300);
    EXPECT_EQ(s.canvas->getWidth(), PatcherFrameComponent::k_minCanvasWidth)
        << "a drag past the window's room leaves the canvas its least width";
    // The next test's windows share the width: give back the one it had.
    object_method(s.view, gensym("drawerwidthchanged"), reinterpret_cast<void *>(long(width)));
}

// A help patcher's window opens with its sidebar while "Help Patcher Shows
// Sidebar" is on, and without it while the preference is off.
TEST(ToolbarStory, AHelpPatchersWindowShowsItsSidebarAsThePreferenceSays)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    const fs::path folder = fs::temp_directory_path() / ("kiv_help_drawer_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "arithmetic.kivpat";
    fs::copy_file(kivtest::examples_folder() / "arithmetic.kivpat", file,
                  fs::copy_options::overwrite_existing);
    auto open_as_help = [&]() -> bool {
        char filename[MAX_PATH_CHARS];
        short vol = 0;
        if (path_frompathname(file.string().c_str(), &vol, filename) != 0)
            return false;
        t_object *patcher = jpatcher_load(filename, vol, 0, nullptr);
        if (!patcher)
            return false;
        object_attr_setchar(patcher, gensym("ishelpfile"), 1);
        t_object *view = jpatcher_vis_imp(patcher, 1);
        kivtest::pump(300);
        kiv::KivTopLevelWindow *window = view ? jwind_getwindow(patcherview_get_window(view)) : nullptr;
        auto *frame = window ? dynamic_cast<PatcherFrameComponent *>(window->getContentComponent()) : nullptr;
        const bool open = frame && frame->isDrawerOpen();
        if (window)
            kivtest::save_screenshot(*window, open ? ".shown" : ".hidden");
        object_free(patcher);
        kivtest::pump(100);
        return open;
    };
    ASSERT_TRUE(preferences_getlong("helppatchershowsdrawer"));
    EXPECT_TRUE(open_as_help()) << "the help patcher shows its sidebar";
    preferences_setlong("helppatchershowsdrawer", 0);
    EXPECT_FALSE(open_as_help()) << "with the preference off, none";
    preferences_setlong("helppatchershowsdrawer", 1);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}

namespace
{

// A window that another takes the focus from (an inspector opened on one of
// its boxes) draws its toolbars in one ground: not the old state's colour
// around the buttons that were redrawn in the new one.
TEST(ToolbarStory, AWindowThatLosesTheFocusRedrawsItsToolbarsWhole)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s("arithmetic.kivpat");
    ASSERT_TRUE(s.ok()) << "the window did not get the display's input focus";
    BoxComponent *box = s.canvas->boxComponentFromBox(s.box_of("loadbang"));
    ASSERT_TRUE(box);
    click_at(box->getScreenBounds().getCentre());
    xdotool("key --clearmodifiers ctrl+i");
    ASSERT_TRUE(kivtest::pump_until([&] { return !s.window->isActiveWindow(); })) << "nothing took the focus";
    kivtest::pump(600);
    ASSERT_TRUE(kivtest::save_screen(".inactive"));
    const juce::Image screen = juce::ImageFileFormat::loadFrom(kivtest::screenshot_file(".inactive"));
    ASSERT_TRUE(screen.isValid());
    juce::Rectangle<int> covered;
    if (juce::Component *inspector = inspectorcontroller_current())
        covered = inspector->getScreenBounds();
    // The bars' ground at a button's corner and where no button is.
    for (int bar : {0, 2}) {
        SCOPED_TRACE("toolbar " + std::to_string(bar));
        PatcherToolbarComponent *t = s.frame->getPatcherToolbarComponent(bar);
        ASSERT_TRUE(t && t->getNumItems() > 0);
        const juce::Rectangle<int> r = t->getScreenBounds();
        const juce::Point<int> corner = t->getItemComponent(0)->getScreenBounds().getTopLeft() + juce::Point<int>(1, 1);
        const juce::Point<int> bare = bar == 2 ? juce::Point<int>(r.getCentreX(), r.getBottom() - 3)
                                               : juce::Point<int>(r.getCentreX(), r.getY() + 2);
        ASSERT_FALSE(covered.contains(bare) || covered.contains(corner));
        EXPECT_EQ(screen.getPixelAt(corner.x, corner.y), screen.getPixelAt(bare.x, bare.y))
            << "at " << corner.toString() << " and " << bare.toString();
    }
}

} // namespace
