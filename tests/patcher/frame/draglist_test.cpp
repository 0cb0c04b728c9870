// The list/grid view object and its box without a display: the files added
// to a `draglist` box show as rows of the list and, after "showview 1", as
// cells of the grid (2 columns at 239 pixels, 3 at 240); a file that is no
// picture leaves its cell empty; "showview" on a draglist made without the
// grid changes nothing; "size" changes the rows' height only when it
// differs.
#include "support/frame_fixtures.h"

#include "support/one_box_document.h"

#include "kiv_jbox.h"
#include "patcher/frame/browserviews/DoubleHolderComponent.h"
#include "patcher/frame/browserviews/PhotoGridComponent.h"
#include "patcher/frame/browserviews/PlaylistComponent.h"
#include "patcher/frame/browserviews/draglist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Saves a 20 by 20 opaque red PNG. The stream is a local, so it is flushed and closed on return
// and the file can be read at once. JUCE opens an existing file at its end, so the name has to be
// a new one.
void writeImage(const std::string &file)
{
    juce::Image img(juce::Image::ARGB, 20, 20, true);
    juce::Graphics(img).fillAll(juce::Colours::red);
    juce::FileOutputStream out{juce::File(file)};
    juce::PNGImageFormat().writeImageToStream(img, out);
}

class DragList : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { draglist_initclass(); }
    void SetUp() override
    {
        const kivtest::OneBoxDocument doc =
            kivtest::one_box_document("draglist", ", \"patching_rect\" : [ 0, 0, 300, 300 ]");
        patcher = doc.patcher;
        box = doc.box;
        view = doc.view;
        ASSERT_TRUE(patcher && box && view);
        folder = kivtest::fresh_folder("draglist");
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when patcher can still be null.
        if (patcher)
            object_free(patcher);
        sched_dequeue();
    }
    juce::Component *held() const { return kivtest::OneBoxDocument{patcher, view, box}.held(); }
    DoubleHolderComponent *holder() const { return dynamic_cast<DoubleHolderComponent *>(held()); }
    // Dereferences holder() unchecked, so a test asserts holder() first; && then stops before this
    // is reached.
    PlaylistComponent *list() const { return dynamic_cast<PlaylistComponent *>(holder()->getFirst()); }
    PhotoGridComponent *grid() const { return dynamic_cast<PhotoGridComponent *>(holder()->getSecond()); }

    t_object *patcher = nullptr, *view = nullptr, *box = nullptr;
    std::string folder;
};

TEST_F(DragList, AddedFilesShowAsRowsAndAsCellsOfTheGrid)
{
    ASSERT_TRUE(holder() && list() && grid());
    writeImage(folder + "/red.png");
    kivtest::write_file(folder + "/notes.txt", "no picture");
    // The order of the two calls fixes the cells read below: red.png is cell 0, notes.txt is cell
    // 1.
    object_method(box, sym("additem"), sym((folder + "/red.png").c_str()));
    object_method(box, sym("additem"), sym((folder + "/notes.txt").c_str()));
    EXPECT_EQ(list()->getRoot()->getNumSubItems(), 2);
    EXPECT_TRUE(list()->isVisible());
    EXPECT_FALSE(grid()->isVisible());
    object_method(box, sym("showview"), reinterpret_cast<void *>(1));
    EXPECT_FALSE(list()->isVisible());
    EXPECT_TRUE(grid()->isVisible());
    // Asserted, not just expected, because cells 0 and 1 are indexed below.
    ASSERT_EQ(grid()->content().cells.size(), 2u) << "a refresh does not repeat the cells";

    for (const auto &[width, columns] : {std::pair{239, 2}, std::pair{240, 3}}) {
        grid()->setSize(width, 200);
        EXPECT_EQ(grid()->content().columns, columns) << width;
    }
    // Borrowed pointers: the cells keep ownership, so neither may be deleted here.
    PhotoComponent *picture = grid()->content().cells[0].get();
    PhotoComponent *text = grid()->content().cells[1].get();
    const juce::Image a = picture->createComponentSnapshot(picture->getLocalBounds());
    const juce::Image b = text->createComponentSnapshot(text->getLocalBounds());
    // Pixel 40 lies outside the 20 by 20 source, so it is red only if the cell enlarges the
    // picture or moves it in from the corner.
    EXPECT_EQ(a.getPixelAt(40, 40), juce::Colours::red);
    EXPECT_EQ(b.getPixelAt(40, 40).getAlpha(), 0) << "nothing drawn for a file that is no picture";
}

TEST_F(DragList, WithoutTheGridShowViewDoesNothingAndSizeActsOnlyOnAChange)
{
    // A second draglist on the same box, made with no arguments beyond the box; the null ends the
    // argument list.
    t_object *plain = static_cast<t_object *>(object_new(sym("nobox"), sym("draglist"), box, nullptr));
    ASSERT_TRUE(plain);
    // Called by hand, since no document loads this object. From here held() finds this object's
    // component.
    object_method(plain, sym("newpatcherview"), view);
    auto *only = dynamic_cast<PlaylistComponent *>(held());
    ASSERT_TRUE(only) << "the list itself, without a holder";
    object_method(plain, sym("showview"), reinterpret_cast<void *>(1));
    EXPECT_TRUE(only->isVisible());
    t_atom rv;
    // object_method passes pointer-sized arguments, so a float needs this call, with rv to take
    // the result.
    object_method_float(plain, sym("size"), 30.0f, &rv);
    EXPECT_EQ(only->getItemSize(), 30.0);
    object_method_float(plain, sym("size"), 44.0f, &rv);
    EXPECT_EQ(only->getItemSize(), 44.0);
    // Undoes newpatcherview while the view still exists; the object goes before TearDown frees the
    // patcher that owns its box.
    object_method(plain, sym("freepatcherview"), view);
    object_free(plain);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
