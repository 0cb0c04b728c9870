// A component with a DragRecipient in a real window: files dropped on it
// through its window's peer (as the X drop protocol hands them over) reach
// its receiver's "dropfiles" with the drop point; a receiver without
// "dropfiles" refuses file drags; the text form of a drag description
// dropped on it runs the receiver's drag protocol.
#include "support/gui_fixtures.h"

#include "kernel/object/startup.h"
#include "kiv.h"
#include "ui/windows/DragRecipient.h"

#include <string>
#include <vector>

namespace
{

// Sends drags into a window through its peer and records what the kernel object behind the
// component is told. The fixture puts a component with a given receiver in a window, and its drop
// helper plays one move and one drop. The receiver's handlers write to one global record, which
// the tests compare, the component paints and the teardown clears. Dropped files arrive in a
// single call; a drag description goes through three, in which the receiver offers an action,
// processes the drop and is then sent that action. The classes must be made before a receiver is
// allocated.
struct Receiver {
    t_object ob;
};
// Null until the classes are made, and so also the mark that they already are.
t_kivclass *s_receiver = nullptr;
// Has no methods of its own, so a file drag finds no "dropfiles" on it.
t_kivclass *s_deaf = nullptr;

struct Heard {
    std::vector<std::string> files;
    // Starting at -1 keeps "nothing was dropped" apart from a drop at 0, 0.
    long x = -1, y = -1;
    std::vector<std::string> messages;
};
Heard s_heard;

// The cast hides the real signature from the compiler, so each handler's parameters must match by
// hand what its message is sent with.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Each atom holds one path as a symbol; returning 1 tells the sender that the files were taken.
t_atom_long receiver_dropfiles(Receiver *, t_object *, t_pt *point, t_atom_long count, t_atom *atoms)
{
    for (t_atom_long i = 0; i < count; i++)
        s_heard.files.push_back(atom_getsym(atoms + i)->name);
    s_heard.x = static_cast<long>(point->x);
    s_heard.y = static_cast<long>(point->y);
    return 1;
}

t_atom_long receiver_acceptsdrag(Receiver *x, t_jdrag *drag, t_object *)
{
    s_heard.messages.push_back("acceptsdrag");
    // Offers "dropped" on the receiver itself as the action for this drag; this is the message
    // that processing the drop later sends back.
    jdrag_add(drag, &x->ob, gensym("dropped"), "Drop", 0);
    return 1;
}

void receiver_dragdrop(Receiver *x, t_jdrag *drag, t_object *view, t_atom_long px, t_atom_long py)
{
    // Recorded before the drop is processed, because processing sends "dropped" from inside the
    // next call and the list has to keep that order.
    s_heard.messages.push_back("dragdrop " + std::to_string(px) + " " + std::to_string(py));
    jdrag_process_drop(drag, &x->ob, view, gensym("dropaction"), static_cast<long>(px), static_cast<long>(py),
                       0);
}

void receiver_dropped(Receiver *, t_jdrag *, t_atom_long, t_object *, t_atom_long)
{
    s_heard.messages.push_back("dropped");
}

void make_classes()
{
    if (s_receiver)
        return;
    s_receiver = class_new("kvdroptestreceiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
    class_addmethod(s_receiver, fn(receiver_dropfiles), "dropfiles", A_CANT, 0);
    class_addmethod(s_receiver, fn(receiver_acceptsdrag), "acceptsdrag", A_CANT, 0);
    class_addmethod(s_receiver, fn(receiver_dragdrop), "dragdrop", A_CANT, 0);
    class_addmethod(s_receiver, fn(receiver_dropped), "dropped", A_CANT, 0);
    class_register(gensym("nobox"), s_receiver);
    s_deaf = class_new("kvdroptestdeaf", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
    class_register(gensym("nobox"), s_deaf);
}

// Shows what was dropped on it, so that the screenshot shows the drop.
class DropTarget : public juce::Component, public DragRecipient
{
  public:
    explicit DropTarget(t_object *receiver)
        : DragRecipient(static_cast<juce::Component &>(*this)), receiver_(receiver)
    {
        setSize(360, 160);
    }
    t_object *getDragReceiver() override { return receiver_; }
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colours::darkblue);
        g.drawRect(getLocalBounds(), 2);
        g.setFont(15.0f);
        juce::String text = "Drop files here";
        for (const std::string &f : s_heard.files)
            text << "\n" << juce::String::fromUTF8(f.c_str());
        g.drawFittedText(text, getLocalBounds().reduced(8), juce::Justification::topLeft, 6);
    }

  private:
    t_object *receiver_;
};

class DragRecipientWindow : public ::testing::Test
{
  protected:
    void open(t_object *receiver)
    {
        target_ = std::make_unique<DropTarget>(receiver);
        window_ = std::make_unique<juce::DocumentWindow>("drop", juce::Colours::white, 0, true);
        window_->setUsingNativeTitleBar(true);
        // The fixture keeps ownership of the component; the window only shows it.
        window_->setContentNonOwned(target_.get(), true);
        window_->setTopLeftPosition(60, 60);
        window_->setVisible(true);
        kivtest::pump(200);
        // This returns from the helper only, so the test body would still go on after a failure
        // here.
        ASSERT_NE(window_->getPeer(), nullptr);
    }
    void TearDown() override
    {
        // The window goes first because it still refers to the component. Clearing the record then
        // lets the next test start with no files and no messages.
        window_.reset();
        target_.reset();
        s_heard = {};
    }
    bool drop(const juce::StringArray &files, const juce::String &text, juce::Point<int> where)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.text = text;
        // Tests give the point in the component's own coordinates, while the peer expects the
        // window's. The recipient turns it back, so 40, 30 comes out as 40, 30 wherever the
        // content lies in the window.
        info.position = window_->getLocalPoint(target_.get(), where);
        juce::ComponentPeer *peer = window_->getPeer();
        // A drag moves over its target before it is dropped, so the move is sent first; only the
        // drop's answer is returned.
        peer->handleDragMove(info);
        const bool taken = peer->handleDragDrop(info);
        kivtest::pump(100);
        // The handlers change the record without telling the component, so it is asked to paint
        // again before a screenshot is taken.
        target_->repaint();
        kivtest::pump(100);
        return taken;
    }
    std::unique_ptr<DropTarget> target_;
    std::unique_ptr<juce::DocumentWindow> window_;
};

TEST_F(DragRecipientWindow, DroppedFilesReachTheReceiverWithThePoint)
{
    make_classes();
    t_object *receiver = static_cast<t_object *>(object_alloc(s_receiver));
    open(receiver);
    // The spaces in this name check that a path arrives whole; the second file checks the count
    // and the order.
    const juce::File a =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kiv drop a.json");
    const juce::File b =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kivdrop_b.txt");
    a.replaceWithText("{}");
    b.replaceWithText("b");
    EXPECT_TRUE(drop({a.getFullPathName(), b.getFullPathName()}, {}, {40, 30}));
    ASSERT_EQ(s_heard.files.size(), 2u);
    EXPECT_EQ(s_heard.files[0], a.getFullPathName().toStdString());
    EXPECT_EQ(s_heard.files[1], b.getFullPathName().toStdString());
    EXPECT_EQ(s_heard.x, 40);
    EXPECT_EQ(s_heard.y, 30);
    kivtest::save_screenshot(*target_);
    a.deleteFile();
    b.deleteFile();
    object_free(receiver);
}

TEST_F(DragRecipientWindow, AReceiverWithoutDropfilesRefusesFiles)
{
    make_classes();
    t_object *receiver = static_cast<t_object *>(object_alloc(s_deaf));
    open(receiver);
    // The refusal comes from the receiver's missing method, so the path need not name a real file.
    EXPECT_FALSE(drop({"/tmp/none.json"}, {}, {10, 10}));
    EXPECT_TRUE(s_heard.files.empty());
    kivtest::save_screenshot(*target_);
    object_free(receiver);
}

TEST_F(DragRecipientWindow, ADragDescriptionDroppedRunsTheDragProtocol)
{
    make_classes();
    t_object *receiver = static_cast<t_object *>(object_alloc(s_receiver));
    open(receiver);
    t_jdrag *drag = jdrag_new();
    // With no files in the drag, the text alone decides: the string form of even an empty drag is
    // recognised and taken.
    EXPECT_TRUE(drop({}, jdrag_tostring(drag), {70, 20}));
    EXPECT_EQ(s_heard.messages, (std::vector<std::string>{"acceptsdrag", "dragdrop 70 20", "dropped"}));
    // A text that is not a drag description is refused.
    s_heard.messages.clear();
    EXPECT_FALSE(drop({}, "just some text", {70, 20}));
    EXPECT_TRUE(s_heard.messages.empty());
    kivtest::save_screenshot(*target_);
    object_free(receiver);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The kernel has to be up before the tests make classes, symbols and objects.
    kernel_startup();
    ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);
    return RUN_ALL_TESTS();
}
