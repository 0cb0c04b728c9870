// The photo grid box and the play circle without a display: the columns a
// width and a wished cell size give, a grid never lower than 100 pixels,
// cells loaded from a controller's results (and reused from the run's
// cache on a refresh), portrait images cropped to their middle or their top
// square, the hover overlay fading in two 100 ms ticks and out again, drops
// taken only without a controller, a failed cell that starts no drag,
// selection by modifier keys, and the play circle's "resume" then "pause".
#include "support/frame_fixtures.h"
#include "support/gui_fixtures.h"

#include "support/one_box_document.h"

#include "kiv_jbox.h"
#include "patcher/frame/browserviews/PhotoGrid2Component.h"
#include "patcher/frame/browserviews/PlayCircleComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// A controller answering the grid's "results_" questions over a list of
// files in one folder, and recording what it hears.
struct Controller {
    // The object header comes first, so that a pointer to it is also a pointer to the whole
    // record. object_alloc runs no C++ constructor, which is why the record holds only pointers to
    // the fixture's strings and vectors; it does not own them, and they must outlive it.
    t_object ob;
    std::vector<std::string> *files;
    std::string *folder;
    std::vector<std::string> *log;
    void note(const char *what, long i) { log->push_back(std::string(what) + " " + std::to_string(i)); }
};

// The static initialiser registers the class once, on the first call, and later calls return the
// same pointer. The plus sign before each lambda turns it into a plain function pointer, which is
// possible because none of them captures anything.
t_kivclass *controllerClass()
{
    static t_kivclass *c = [] {
        using kivtest::as_method;
        t_kivclass *k = class_new("gridcontroller", nullptr, nullptr, sizeof(Controller), nullptr, 0);
        class_addmethod(k, as_method(+[](Controller *x, long *n) { *n = long(x->files->size()); }),
                        "results_count", A_CANT, 0);
        // The answer is kept in a static and freed on the next question, so a caller may use a
        // dictionary only until it asks again. The index is not checked and must be below the
        // number that results_count gives.
        class_addmethod(k, as_method(+[](Controller *x, long i, t_dictionary **out) {
                            static t_dictionary *d = nullptr;
                            if (d)
                                object_free(d);
                            d = dictionary_new();
                            t_dictionary *meta = dictionary_new();
                            dictionary_appendstring(meta, sym("path"), x->folder->c_str());
                            dictionary_appenddictionary(d, sym("metadata"), &meta->ob);
                            dictionary_appendsym(d, sym("filename"), sym((*x->files)[size_t(i)].c_str()));
                            *out = d;
                        }),
                        "getnthresult", A_CANT, 0);
        class_addmethod(k, as_method(+[](Controller *x, long i) { x->note("results_itemselected", i); }),
                        "results_itemselected", A_CANT, 0);
        class_addmethod(k, as_method(+[](Controller *x, long i) { x->note("results_itemdblclick", i); }),
                        "results_itemdblclick", A_CANT, 0);
        class_addmethod(k, as_method(+[](Controller *x, long i) { x->note("results_displayinfo", i); }),
                        "results_displayinfo", A_CANT, 0);
        class_addmethod(k, as_method(+[](Controller *x, long cell, long item) {
                            x->log->push_back("contextmenu " + std::to_string(cell) + " " + std::to_string(item));
                        }),
                        "results_contextmenu", A_CANT, 0);
        // The array of names is allocated here and handed over to the caller; nothing in this
        // class frees it. Its length of 3 has to match *n and the names filled in.
        class_addmethod(k, as_method(+[](Controller *, long, long *n, t_symbol ***names) {
                            *n = 3;
                            *names = static_cast<t_symbol **>(sysmem_newptr(3 * sizeof(t_symbol *)));
                            (*names)[0] = sym("Open");
                            (*names)[1] = sym("Show in Folder");
                            (*names)[2] = sym("Add to Collection");
                        }),
                        "results_getcontextmenu", A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// A picture w × h, its top half red and its bottom half blue.
void writeImage(const std::string &file, int w, int h)
{
    juce::Image img(juce::Image::ARGB, w, h, true);
    juce::Graphics g(img);
    g.setColour(juce::Colours::red);
    // The halves are taken as h / 2 and h - h / 2, so an odd height is still covered in full: 5
    // rows give 2 red and 3 blue.
    g.fillRect(0, 0, w, h / 2);
    g.setColour(juce::Colours::blue);
    g.fillRect(0, h / 2, w, h - h / 2);
    // A juce::FileOutputStream appends to a file that exists, so an image left by an earlier run
    // would stay in front of the new one.
    std::filesystem::remove(file);
    juce::FileOutputStream out{juce::File(file)};
    juce::PNGImageFormat().writeImageToStream(img, out);
}

// Each test calls open() itself, because the attributes and the presence of a controller differ.
// grid, box and view are borrowed from the document and are no longer valid once patcher is freed.
class PhotoGrid : public ::testing::Test
{
  protected:
    // Both box classes are registered once, before the first test of the suite opens a document
    // that uses one.
    static void SetUpTestSuite()
    {
        photogrid2_initclass();
        playcircle_initclass();
    }
    void open(const std::string &attrs = "", bool controlled = true)
    {
        // The controller is complete and bound to its name before the document is made, because
        // the box refers to it by that name in its attributes. attrs is JSON text added behind the
        // others, so it has to begin with a comma.
        if (controlled) {
            auto *c = static_cast<Controller *>(object_alloc(controllerClass()));
            c->files = &files;
            c->folder = &folder;
            c->log = &log;
            controller = &c->ob;
            sym("gridtestcontroller")->thing = controller;
        }
        const kivtest::OneBoxDocument doc = kivtest::one_box_document(
            "photogrid", ", \"patching_rect\" : [ 0, 0, 400, 300 ], \"kind\" : \"imagefile\"" +
                             std::string(controlled ? ", \"controllername\" : \"gridtestcontroller\"" : "") + attrs);
        patcher = doc.patcher;
        box = doc.box;
        view = doc.view;
        ASSERT_TRUE(patcher && box && view);
        juce::Component *held = doc.held();
        grid = dynamic_cast<PhotoGrid2Component *>(held);
        ASSERT_TRUE(grid);
    }
    // The patcher goes first, while the controller its grid talks to still exists. The symbol is
    // cleared before the controller is freed, so the name does not lead to a dead object. The last
    // call runs the queue once more, so that less is left over for the next test. A test that
    // frees patcher or controller itself sets it to nullptr to prevent a second free here.
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        if (controller) {
            sym("gridtestcontroller")->thing = nullptr;
            object_free(controller);
        }
        sched_dequeue();
    }
    // Refreshes and runs the queue until the grid has loaded every result.
    void load()
    {
        object_method(box, sym("refresh"));
        // Loading goes on from the queue, one pass at a time. The limit of 100 passes keeps a grid
        // that does not load everything from hanging the test; callers check the count afterwards.
        for (int i = 0; i < 100 && content().count() < int(files.size()); i++)
            sched_dequeue();
    }
    PhotoGrid2ContentComponent &content() { return grid->content(); }

    std::vector<std::string> files, log;
    std::string folder;
    t_object *patcher = nullptr, *view = nullptr, *box = nullptr, *controller = nullptr;
    PhotoGrid2Component *grid = nullptr;
};

TEST_F(PhotoGrid, ColumnsFollowTheWidthAndTheCellSizeAndTheGridIsAtLeast100High)
{
    open("", false);
    // 400 wide with cells of 80 gives 400 / 80 = 5 columns. 100 with 80 and 400 with 300 would
    // give one and come out as 2, the lowest number here. Size 0 gives the same 5 as 80 does, and
    // 60 with 10 gives 2 and not 6, so very small sizes are not taken literally.
    const struct {
        int width;
        long itemsize;
        int columns;
    } cases[] = {{100, 80, 2}, {400, 80, 5}, {400, 300, 2}, {400, 0, 5}, {60, 10, 2}};
    for (const auto &c : cases) {
        object_attr_setlong(box, sym("itemsize"), c.itemsize);
        grid->setSize(c.width, 300);
        grid->relayout();
        EXPECT_EQ(content().columns, c.columns) << c.width << " wide, cells of " << c.itemsize;
        EXPECT_EQ(content().getHeight(), 100) << "no cells";
    }
}

TEST_F(PhotoGrid, ResultsLoadOnePerPassAndARefreshReusesTheCachedCells)
{
    folder = kivtest::fresh_folder("photogrid");
    for (const char *f : {"a.png", "b.png", "c.png"}) {
        writeImage(folder + "/" + f, 40, 40);
        files.push_back(f);
    }
    open();
    grid->setSize(200, 300);
    object_method(box, sym("refresh"));
    // A single pass after the refresh must not be enough for three files; load() below then starts
    // again with a refresh of its own.
    sched_dequeue();
    EXPECT_LT(content().count(), 3) << "one cell a pass";
    load();
    ASSERT_EQ(content().count(), 3);
    // At 200 wide there are two columns of 100, so the third cell opens the second row at (0,
    // 100), and two rows make the height 200.
    EXPECT_EQ(content().cell(2)->getBounds(), juce::Rectangle<int>(0, 100, 100, 100));
    EXPECT_EQ(content().getHeight(), 200);
    EXPECT_EQ(log.front(), "results_itemselected -1") << "a refresh deselects";

    Photo2Component *first = content().cell(0);
    // The snapshot serves only to make the cells paint, since no window is on screen to do it.
    grid->createComponentSnapshot(grid->getLocalBounds());
    EXPECT_TRUE(kivtest::pump_until([&] { return first->thumbnail.isValid(); }))
        << "made after the first paint, off the main thread";
    // Taken before the second refresh: the same cell pointer and an unchanged cache count together
    // show that nothing was built anew.
    const long cached = photogrid_cache_count();
    load();
    EXPECT_EQ(content().cell(0), first) << "the same cell, thumbnail and all";
    EXPECT_TRUE(first->thumbnail.isValid());
    EXPECT_EQ(photogrid_cache_count(), cached);
}

TEST_F(PhotoGrid, APortraitImageIsCroppedToItsMiddleOrItsTopSquare)
{
    folder = kivtest::fresh_folder("photocrop");
    writeImage(folder + "/tall.png", 20, 80);
    files = {"tall.png"};
    // The image is 20 by 80, red down to row 40. The middle square covers rows 30 to 50, so its
    // thumbnail is red at the top and blue at the bottom; the top square covers rows 0 to 20 and
    // is red throughout. The pixel near the bottom therefore tells the two modes apart.
    for (const auto &[centre, bottom] : {std::pair{1, juce::Colours::blue}, std::pair{0, juce::Colours::red}}) {
        open(", \"centeringmode\" : " + std::to_string(centre));
        grid->setSize(200, 300);
        load();
        ASSERT_EQ(content().count(), 1);
        // Called directly, so the crop is checked without painting or waiting for a background
        // thread.
        const juce::Image t = content().cell(0)->makeThumbnail(40, 40);
        ASSERT_TRUE(t.isValid());
        EXPECT_EQ(t.getPixelAt(20, 2), juce::Colours::red) << "centring " << centre;
        EXPECT_EQ(t.getPixelAt(20, 37), bottom) << "centring " << centre;
        // Each round opens its own document, so the first one is taken down here in the order
        // TearDown uses, and the pointers are cleared so that TearDown does not free them again.
        object_free(patcher);
        patcher = nullptr;
        sym("gridtestcontroller")->thing = nullptr;
        object_free(controller);
        controller = nullptr;
    }
}

TEST_F(PhotoGrid, TheOverlayFadesInOverTwoTicksAndOutAgain)
{
    folder = kivtest::fresh_folder("photofade");
    writeImage(folder + "/a.png", 40, 40);
    files = {"a.png"};
    open();
    grid->setSize(200, 300);
    load();
    Photo2Component *c = content().cell(0);
    ASSERT_TRUE(c);
    const juce::MouseEvent e = kivtest::mouse_at(*c, {10, 10});
    c->mouseEnter(e);
    EXPECT_FLOAT_EQ(c->alpha, 0.2f);
    EXPECT_EQ(log.back(), "results_displayinfo 0");
    // The timer callback is called by hand, so the steps do not depend on real time. Entering sets
    // 0.2 at once, the first tick makes it 0.4, and the second finds it complete and stops the
    // timer.
    c->timerCallback();
    EXPECT_FLOAT_EQ(c->alpha, 0.4f);
    c->timerCallback();
    EXPECT_FLOAT_EQ(c->alpha, 0.4f) << "it stays";
    EXPECT_FALSE(c->isTimerRunning());
    c->mouseExit(e);
    const float out[] = {0.2f, 0.0f, 0.0f};
    for (float expected : out) {
        c->timerCallback();
        // Subtracting 0.2 twice from 0.4 need not give an exact zero in floating point, so a small
        // absolute tolerance is used; the third tick shows that the value does not go below zero.
        EXPECT_NEAR(c->alpha, expected, 1e-6);
    }
    EXPECT_FALSE(c->isTimerRunning());
}

TEST_F(PhotoGrid, AMenuChoiceReachesTheControllerCountedFromZero)
{
    folder = kivtest::fresh_folder("photomenu");
    writeImage(folder + "/m0.png", 10, 10);
    writeImage(folder + "/m1.png", 10, 10);
    files = {"m0.png", "m1.png"};
    open();
    grid->setSize(200, 300);
    load();
    Photo2Component *c = content().cell(1);
    ASSERT_TRUE(c);
    juce::PopupMenu menu;
    EXPECT_EQ(c->contextMenu(menu), 3);
    EXPECT_EQ(menu.getNumItems(), 3);
    // Loading has already written to the log, so it is emptied to leave only what the menu choices
    // send.
    log.clear();
    // Menu results count from 1 and 0 means that the menu was dismissed, so 3 becomes item 2, sent
    // for cell 1.
    c->contextChosen(3);
    c->contextChosen(0);
    EXPECT_EQ(log, std::vector<std::string>{"contextmenu 1 2"}) << "the third item; no choice sends nothing";
}

TEST_F(PhotoGrid, DropsAreTakenOnlyWithoutAControllerAndAddedFilesShow)
{
    open();
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(box, sym("acceptsdrag"), nullptr, view)), 0);
    // Only the patcher is replaced. The controller stays set for TearDown to free, and the next
    // document does not name it, so its grid runs without one.
    object_free(patcher);
    patcher = nullptr;

    open("", false);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(box, sym("acceptsdrag"), nullptr, view)), 1);
    folder = kivtest::fresh_folder("photoadd");
    writeImage(folder + "/added.png", 30, 30);
    grid->setSize(200, 300);
    // Files added this way are given by full path, while the title read back below is the bare
    // file name.
    object_method(box, sym("additem"), sym((folder + "/added.png").c_str()));
    object_method(box, sym("additem"), sym((folder + "/missing.png").c_str()));
    ASSERT_EQ(content().count(), 1) << "a file that is not found adds nothing";
    const char *title = nullptr, *info = nullptr;
    object_method(box, sym("gettext"), nullptr, &title, &info);
    EXPECT_STREQ(title, "added.png");
}

TEST_F(PhotoGrid, AFailedCellShowsThePlaceholderAndStartsNoDrag)
{
    folder = kivtest::fresh_folder("photobad");
    // The file exists and has an image's extension, but its content cannot be decoded, so the
    // failure comes from loading and not from a missing file.
    kivtest::write_file(folder + "/broken.png", "not a picture");
    files = {"broken.png"};
    open();
    grid->setSize(200, 300);
    load();
    Photo2Component *c = content().cell(0);
    ASSERT_TRUE(c);
    grid->createComponentSnapshot(grid->getLocalBounds());
    EXPECT_TRUE(kivtest::pump_until([&] { return c->failed; }));
    int started = 0;
    // JUCE looks for a drag container among a component's parents, so the grid is placed inside
    // this one, which counts the drags that start.
    class Drags : public juce::Component, public juce::DragAndDropContainer
    {
      public:
        explicit Drags(int &n) : count(n) {}
        void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails &) override { count++; }
        int &count;
    } holder(started);
    holder.addAndMakeVisible(grid);
    // The cell is selected and the pointer moves 30 pixels each way, so the gesture is a drag and
    // not a click.
    content().selectCell(0, false);
    c->mouseDown(kivtest::mouse_at(*c, {50, 50}));
    c->mouseDrag(kivtest::mouse_at(*c, {80, 80}));
    c->mouseUp(kivtest::mouse_at(*c, {80, 80}));
    // The grid belongs to the document's box and not to holder, so it is taken out again before
    // holder goes away.
    holder.removeChildComponent(grid);
    EXPECT_EQ(started, 0);
}

TEST_F(PhotoGrid, ModifierKeysChooseOneSeveralOrARange)
{
    folder = kivtest::fresh_folder("photoselect");
    for (const char *f : {"s0.png", "s1.png", "s2.png", "s3.png", "s4.png"}) {
        writeImage(folder + "/" + f, 10, 10);
        files.push_back(f);
    }
    open();
    grid->setSize(200, 300);
    load();
    using M = juce::ModifierKeys;
    // The steps build on each other. The command key adds 3 and then removes it, leaving 1, from
    // which shift extends to 4. A plain press on 2 changes nothing because 2 is already chosen,
    // while one on 0, which is not, replaces the whole selection.
    const struct {
        int cell;
        int mods;
        std::vector<long> selected;
    } steps[] = {
        {1, 0, {1}},
        {3, M::commandModifier, {1, 3}},
        {3, M::commandModifier, {1}},
        {4, M::shiftModifier, {1, 2, 3, 4}},
        // A press on a chosen cell keeps the others, for a drag of them all.
        {2, 0, {1, 2, 3, 4}},
        {0, 0, {0}},
    };
    for (const auto &s : steps) {
        content().selectByModifiers(s.cell, M(s.mods), false);
        EXPECT_EQ(content().selected(), s.selected) << "cell " << s.cell;
    }
    // Five cells are loaded, so of the indices 0 and 9 only 0 exists.
    t_atom av[2];
    atom_setlong(av, 0);
    atom_setlong(av + 1, 9);
    object_attr_setvalueof(box, sym("selected"), 2, av);
    EXPECT_EQ(content().selected(), std::vector<long>{0}) << "indices past the count are dropped";
}

TEST(PlayCircle, APressResumesAndTheNextPauses)
{
    std::vector<std::string> log;
    t_object *owner = kivtest::recorder_new(log);
    static bool added = false;
    // The recorder class is shared by the whole run, so the two methods are added only once. The
    // lookup comes after recorder_new, when the class is in use.
    if (!added) {
        added = true;
        t_kivclass *c = class_findbyname(sym("nobox"), sym("framerecorder"));
        class_addmethod(c, kivtest::as_method(+[](kivtest::Recorder *x, t_symbol *name, void *) {
                            x->log->push_back(std::string("resume ") + name->name);
                        }),
                        "resume", A_CANT, 0);
        class_addmethod(c, kivtest::as_method(+[](kivtest::Recorder *x) { x->log->push_back("pause"); }),
                        "pause", A_CANT, 0);
    }
    PlayCircleComponent button(owner);
    // The component id is the name that goes out with "resume", which is why the log shows "resume
    // loop.wav"; "pause" carries no name.
    button.setComponentID("loop.wav");
    button.setSize(30, 30);
    const juce::MouseEvent e = kivtest::mouse_at(button, {15, 15});
    button.mouseDown(e);
    button.mouseUp(e);
    EXPECT_EQ(button.getState(), 1);
    button.mouseDown(e);
    button.mouseUp(e);
    EXPECT_EQ(log, (std::vector<std::string>{"resume loop.wav", "pause"}));
    // A progress other than zero is set first, so that the check after reset() shows it was really
    // cleared.
    button.setProgress(0.5);
    button.reset();
    EXPECT_EQ(button.getState(), 0);
    EXPECT_EQ(button.getProgress(), 0);
    object_free(owner);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
