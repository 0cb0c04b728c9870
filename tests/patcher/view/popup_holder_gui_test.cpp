// A pop-up view beside a toolbar button of a document window under the
// display: placed at the button with its arrow pointing there, drawn in the
// patcher's background, and dismissed by a click outside.
#include "support/gui_fixtures.h"
#include "support/popup_owner.h"
#include "support/view_fixtures.h"

#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/JPopupHolderComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

using Owner = kivtest::PopupOwner;

struct Bar : juce::Component {
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::darkgrey); }
};

// Builds a one-box patcher document. rect and bg are comma-separated numbers pasted into the JSON
// arrays, and the same colour serves locked and unlocked, so a colour check holds in either state.
t_object *load(const char *name, const char *rect, const char *bg)
{
    const std::string doc =
        std::string("{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ ") + rect + " ], \"bgcolor\" : [ " +
        bg + " ], \"locked_bgcolor\" : [ " + bg +
        " ], \"boxes\" : [ { \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"id\" : "
        "\"obj-1\", \"patching_rect\" : [ 20, 20, 40, 22 ] } } ], \"lines\" : [ ] } }";
    return jpatcher_load_frombuffer(name, 0, doc.c_str(), long(doc.size()), 0, nullptr);
}

TEST(PopupHolderWindow, APopupBesideAToolbarButtonThatAClickOutsideDismisses)
{
    juce::Component window;
    Bar button;
    window.setOpaque(true);
    window.setBounds(150, 120, 500, 360);
    window.addAndMakeVisible(button);
    // Relative to the window, so on screen the button starts at 150 + 200 = 350, 120 + 10 = 130.
    button.setBounds(200, 10, 30, 24);
    window.addToDesktop(0);
    window.setVisible(true);
    // Static pointers to locals of this test, which is why they are cleared at its end.
    Owner::window = &window;
    Owner::buttonComponent = &button;
    t_object *ownerview = Owner::make();
    ASSERT_TRUE(kivtest::pump_until([&] { return window.isShowing(); }));
    t_rect button_rect{};
    long bar = -1;
    Owner::toolbarButton(nullptr, nullptr, &button_rect, &bar);

    t_object *content = load("popup.kivpat", "0, 0, 160, 80", "0.95, 0.8, 0.3, 1");
    ASSERT_TRUE(content);
    t_dictionary *d = dictionary_sprintf("@toolbarcmd save @drawarrow 1 @autodismiss 1 @borderthickness 1. "
                                         "@followownerview 1");
    // Appended separately because an object pointer cannot be written in the option text. It is
    // entered as a reference: freeing the dictionary must leave the owner view alive, since it is
    // used until the end of the test.
    dictionary_appendobject_flags(d, sym("ownerview"), ownerview, DICTIONARY_ENTRY_FLAG_REF);
    t_atom a[3];
    // The order counts: the patcher to show, the class of its holder, then the options.
    atom_setobj(a, content);
    atom_setsym(a + 1, sym("jpopupholder"));
    atom_setobj(a + 2, d);
    auto *view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, a));
    object_free(d);
    ASSERT_TRUE(view);
    t_object *holder = nullptr;
    // This method answers through the pointer it is given, whereas getcomponent returns its result
    // directly.
    object_method(view, sym("getholder"), &holder);
    ASSERT_TRUE(holder);
    auto *p = static_cast<JPopupHolderComponent *>(object_method(holder, sym("getcomponent")));
    ASSERT_TRUE(p);
    object_method(view, sym("vis"));
    ASSERT_TRUE(kivtest::pump_until([&] { return p->isShowing() && p->getPeer(); }));
    kivtest::pump(300);
    kivtest::save_screen();

    const juce::Rectangle<int> b = p->getBounds();
    const juce::Rectangle<int> btn =
        juce::Rectangle<double>(button_rect.x, button_rect.y, button_rect.width, button_rect.height)
            .toNearestInt();
    EXPECT_FALSE(b.intersects(btn)) << "the pop-up does not cover its button";
    // Rectangle::contains leaves out the right and bottom edges, so a tip lying exactly on one of
    // them passes only thanks to the 2 pixels added.
    EXPECT_TRUE(b.expanded(2).contains(p->arrowTip)) << "the arrow's tip reaches the button's edge";
    EXPECT_TRUE(p->isCurrentlyModal());
    EXPECT_TRUE(p->getFollower()) << "it follows the owner's window";
    const juce::Image shot = kivtest::save_screenshot(*p);
    const juce::Point<int> inner = p->getCanvas()->getBounds().getCentre();
    // The background's red of 0.95 is about 242 of 255, so a pixel in that colour clears 200 with
    // room for rounding.
    EXPECT_GT(shot.getPixelAt(inner.x, inner.y).getRed(), 200)
        << shot.getPixelAt(inner.x, inner.y).toString();

    // JUCE calls this when a click lands outside the modal component; calling it directly spares
    // the test a real click.
    p->inputAttemptWhenModal();
    kivtest::pump(100);
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(p->isCurrentlyModal());
    // The view goes before the patcher it shows, and the owner view it refers to goes last.
    object_free(view);
    object_free(content);
    object_free(ownerview);
    Owner::window = Owner::buttonComponent = nullptr;
    kivtest::pump(100);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
