// The save-by-name overlay without a display, over an owner that records
// the protocol: Return then the focus lost stays saved, a focus lost while
// typing cancels, the display time of each outcome, a resting pointer
// keeping it past its time, the link for two or more things; and the
// snippet owner's proposed name and its refusal within a second of the last
// dismissal.
#include "support/frame_fixtures.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/SaveByNameComponent.h"
#include "patcher/frame/favoritesave.h"

#include <string>
#include <vector>

namespace
{

// An owner of the overlay that logs each message of the protocol.
struct Owner {
    // ob has to be the first member: the class allocates sizeof(Owner) bytes and its methods
    // receive the object pointer as an Owner *, so both must have the same address.
    t_object ob;
    // Borrowed from the fixture, which outlives the owner because TearDown frees the owners while
    // the vector still exists.
    std::vector<std::string> *log;
    long count;
};

// Erases the signature of a handler so that class_addmethod accepts it. The step through void
// (*)() marks the change of function type as deliberate. The compiler no longer compares the
// handler with its caller after this, so each lambda must match how its message is sent.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *owner_class()
{
    // The static local runs the registration once per process, and later tests get the same class
    // back.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("sbnowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // cast in as_method needs.
        class_addmethod(k, as_method(+[](Owner *x, long *out) { *out = x->count; }), "getcount", A_CANT, 0);
        class_addmethod(k, as_method(+[](Owner *, t_symbol **out) { *out = gensym("proposed"); }), "gettext",
                        A_CANT, 0);
        class_addmethod(k, as_method(+[](Owner *, t_symbol **out) { *out = gensym("savesnippet"); }),
                        "getcmd", A_CANT, 0);
        // Unlike gettext and getcmd, which write through an out pointer, the two string messages
        // hand their symbol back as the return value. Mixing up the two forms would still compile.
        class_addmethod(k, as_method(+[](Owner *) { return gensym("Typing"); }),
                        "savebynamedescriptionstring", A_CANT, 0);
        class_addmethod(k, as_method(+[](Owner *) { return gensym("Saved"); }), "savebynamesuccessstring",
                        A_CANT, 0);
        // The text is logged along with the message name, so one comparison checks both the order
        // of the protocol and what the owner was told to save.
        class_addmethod(k, as_method(+[](Owner *x, t_symbol *s) {
                            x->log->push_back(std::string("returnkey ") + s->name);
                        }),
                        "savebynamereturnkey", A_CANT, 0);
        class_addmethod(k, as_method(+[](Owner *x, t_symbol *s) {
                            x->log->push_back(std::string("focuslost ") + s->name);
                        }),
                        "savebynamefocuslost", A_CANT, 0);
        class_addmethod(k, as_method(+[](Owner *x) { x->log->push_back("editclicked"); }), "editclicked",
                        A_CANT, 0);
        class_addmethod(k, as_method(+[](Owner *x, t_atom_long) { x->log->push_back("disappeartime"); }),
                        "disappeartime", A_CANT, 0);
        // Only logs and does not free the object, so TearDown can free it later. The real snippet
        // owner used in the last test frees itself instead.
        class_addmethod(k, as_method(+[](Owner *x) { x->log->push_back("cleanup"); }), "cleanup", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class SaveByName : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        patcher = kivtest::load_document("savebyname.kivpat", 40, 40, 500, 400);
        ASSERT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        canvas.setSize(500, 400);
        frame = std::make_unique<PatcherFrameComponent>(view, &canvas);
        frame->setSize(500, 400);
        // The time of the last dismissal belongs to the process and not to the fixture. Left over
        // from an earlier test, it could make favoritesave_make refuse the first save of the next
        // one.
        favoritesave_forgetdismissal_for_tests();
    }
    void TearDown() override
    {
        // The frame goes first because it was built over the view and its overlay may still point
        // at one of the owners.
        frame.reset();
        for (t_object *o : owners)
            object_free(o);
        object_free(patcher);
    }
    // Makes a fresh owner that stands for count things and shows the overlay for it. The reference
    // belongs to the frame, so it must not be used after TearDown resets the frame.
    SaveByNameComponent &show(long count)
    {
        // log and count are filled in before showSaveByName, since the overlay may query the owner
        // as soon as it is shown.
        auto *o = static_cast<Owner *>(object_alloc(owner_class()));
        o->log = &log;
        o->count = count;
        owners.push_back(&o->ob);
        frame->showSaveByName(&o->ob);
        return *frame->getSaveByName();
    }
    t_object *patcher = nullptr, *view = nullptr;
    juce::Component canvas;
    std::unique_ptr<PatcherFrameComponent> frame;
    std::vector<std::string> log;
    std::vector<t_object *> owners;
};

TEST_F(SaveByName, ReturnThenTheFocusLostStaysSavedForThreeSeconds)
{
    SaveByNameComponent &s = show(1);
    EXPECT_EQ(s.getEditor().getEditor().getText(), "proposed") << "the owner's proposal";
    EXPECT_EQ(s.getPhaseText(), "Typing");
    // The false argument suppresses the editor's change notification; only the text that Return
    // reads matters here.
    s.getEditor().getEditor().setText("mine", false);
    s.returnPressed();
    s.editorFocusLost();
    // The display time is asked for once, on Return. The later focus lost still reaches the owner
    // but asks for no second time, so three entries are the whole log.
    EXPECT_EQ(log, (std::vector<std::string>{"returnkey mine", "disappeartime", "focuslost mine"}));
    EXPECT_TRUE(s.isDone());
    EXPECT_FALSE(s.isCancelled()) << "the focus lost after Return cancels nothing";
    EXPECT_EQ(s.getPhaseText(), "Saved");
    EXPECT_EQ(s.getDisplayMilliseconds(), 3000);
    EXPECT_FALSE(s.getEditor().isVisible());
}

TEST_F(SaveByName, TheFocusLostWhileTypingCancelsForOneSecond)
{
    // Three things would earn a link after a save, so the hidden link below is due to the
    // cancelling and not to the count.
    SaveByNameComponent &s = show(3);
    s.editorFocusLost();
    // The order is the reverse of the saved case: the owner hears of the lost focus first, with
    // the unedited proposal, and the display time follows.
    EXPECT_EQ(log, (std::vector<std::string>{"focuslost proposed", "disappeartime"}));
    EXPECT_TRUE(s.isCancelled());
    EXPECT_EQ(s.getPhaseText(), "Save cancelled");
    EXPECT_EQ(s.getDisplayMilliseconds(), 1000);
    EXPECT_FALSE(s.getLink().isVisible()) << "a cancelled save offers no link";
}

TEST_F(SaveByName, TheLinkFollowsASaveOfTwoOrMoreThings)
{
    for (long count : {1L, 2L, 5L}) {
        SaveByNameComponent &s = show(count);
        s.returnPressed();
        EXPECT_EQ(s.getLink().isVisible(), count >= 2) << count;
        // Ends this pass's display before the next owner is shown; the three owners pile up in the
        // fixture until TearDown.
        s.displayTimeOver();
    }
}

TEST_F(SaveByName, ARestingPointerKeepsItPastItsTimeUntilItLeaves)
{
    SaveByNameComponent &s = show(2);
    s.returnPressed();
    s.setHovered(true);
    // With the pointer resting on the overlay, the end of its time only marks it expired. The
    // owner stays attached and gets its cleanup when the pointer leaves.
    s.displayTimeOver();
    EXPECT_TRUE(s.isExpired());
    EXPECT_EQ(s.getOwner(), owners.back()) << "still showing for its owner";
    EXPECT_EQ(std::count(log.begin(), log.end(), "cleanup"), 0);
    s.setHovered(false);
    EXPECT_EQ(s.getOwner(), nullptr) << "leaving fades it";
    EXPECT_EQ(log.back(), "cleanup");
}

TEST_F(SaveByName, TheLinkTellsTheOwnerAndFades)
{
    SaveByNameComponent &s = show(2);
    s.returnPressed();
    ASSERT_TRUE(s.getLink().isVisible());
    s.getLink().triggerClick();
    // triggerClick posts the click as a message instead of handling it at once, so the loop has to
    // run before the log can show it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    // Stops the test before the index below, where a size under 2 would wrap around as an unsigned
    // number.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "editclicked");
    EXPECT_EQ(log.back(), "cleanup");
}

TEST_F(SaveByName, TheSnippetOwnerProposesANameAndIsRefusedWithinASecondOfTheLast)
{
    t_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"int 3\" @patching_rect 20 20 40 20");
    t_object *box = newobject_fromdictionary(patcher, d);
    // The box has been built from the dictionary by now, and the caller still has to free it.
    object_free(d);
    ASSERT_TRUE(box);
    t_atom a;
    atom_setobj(&a, box);
    t_object *save = favoritesave_make(view, frame.get(), gensym("savesnippet"), 1, 1, &a);
    ASSERT_TRUE(save);
    SaveByNameComponent *s = frame->getSaveByName();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getOwner(), save);
    // Named after the class of the box's object (in this suite's program
    // the class is not loaded, so its stand-in's), with a three-digit
    // serial.
    const juce::String proposed = s->getEditor().getEditor().getText();
    // The class name is read from the box, so the check holds whichever class stands behind it.
    // For a class named int the head would be 11 characters and the whole proposal 14.
    const juce::String head = juce::String("snippet-") + object_classname(jbox_get_object(box))->name;
    EXPECT_TRUE(proposed.startsWith(head)) << proposed;
    EXPECT_EQ(proposed.length(), head.length() + 3) << proposed;
    EXPECT_TRUE(proposed.getLastCharacters(3).containsOnly("0123456789")) << proposed;
    EXPECT_EQ(s->getPhaseText(), "Save Snippet");
    s->returnPressed();
    // This suite links no snippet store: nothing was saved, and the overlay
    // says so rather than claiming the save.
    EXPECT_EQ(s->getPhaseText(), "Snippet Not Saved");
    EXPECT_FALSE(s->getLink().isVisible());
    EXPECT_EQ(favoritesave_make(view, frame.get(), gensym("savesnippet"), 1, 1, &a), nullptr)
        << "dismissed a moment ago: refused";
    s->displayTimeOver(); // the owner frees itself
    EXPECT_EQ(s->getOwner(), nullptr);
    // Forgets the dismissal so the next save is accepted without the test waiting out the second.
    favoritesave_forgetdismissal_for_tests();
    t_object *again = favoritesave_make(view, frame.get(), gensym("savesnippet"), 1, 1, &a);
    ASSERT_TRUE(again);
    EXPECT_NE(s->getEditor().getEditor().getText(), proposed) << "the serial moved on after a save";
    // Cancelling and then ending the display lets this second owner go too; it is not in the
    // fixture's list, so TearDown would not free it.
    s->editorFocusLost();
    s->displayTimeOver();
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
