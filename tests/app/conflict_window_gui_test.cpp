// The conflict window of a frozen device in the started program: the
// patcher's "resolveconflicts" opens it over the patcher's collective; its
// rows are the entries that differ from their files on disk, "No Action"
// chosen from a row's menu turns the row red and keeps the unfreeze
// refusing, "refreshconflicts" drops the row of a file made identical, and
// the window opens again where it was closed.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "projects/xpcoll.h"
#include "projects/xpcoll_merge.h"
#include "kernel/seams/app_services.h"
#include "projects/xpcoll_write.h"
#include "ui/dataview/resolveconflicts.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

t_symbol *S(const char *s)
{
    return gensym(s);
}

int16_t folder_of(const fs::path &dir)
{
    char name[MAX_PATH_CHARS];
    short id = 0;
    path_frompathname((dir.string() + "/").c_str(), &id, name);
    return id;
}

void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

void click(juce::Point<int> at)
{
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y));
    kivtest::pump(80);
    xdotool("click 1");
    kivtest::pump(200);
}

// Sets a file's modification time to a date counted from 1904 (local time).
void set_date(const fs::path &file, uint32_t mdat)
{
    std::time_t guess = std::time_t(int64_t(mdat) - 2082844800LL);
    std::tm tm{};
    localtime_r(&guess, &tm);
    struct timespec times[2] = {{guess - tm.tm_gmtoff, 0}, {guess - tm.tm_gmtoff, 0}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// A patcher document holding one comment-less object box.
std::string patcher_text(const char *word)
{
    return std::string(R"({ "patcher" : { "fileversion" : 1, "rect" : [ 50, 50, 300, 200 ], "boxes" : [ { "box" : )"
                       R"({ "kivclass" : "newobj", "text" : "t )") +
           word + R"(", "id" : "obj-1", "numinlets" : 1, "numoutlets" : 1, "patching_rect" : [ 20, 20, 60, 22 ] } } ], "lines" : [ ] } })";
}

// A device's collective of three texts beside disk versions found along the
// search path: "same.txt" identical, the two others different.
struct Device {
    fs::path root;
    t_xpcoll *coll = nullptr;
    t_object *patcher = nullptr;
    static constexpr uint32_t k_date = 3800000000u;

    // With `patchers`, also a patcher document whose disk version differs.
    explicit Device(bool conflicts, bool patchers = false)
    {
        root = fs::temp_directory_path() / ("kiv_conflicts_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "disk");
        std::ofstream(root / "disk" / "same.txt") << "same";
        set_date(root / "disk" / "same.txt", k_date);
        if (conflicts) {
            std::ofstream(root / "disk" / "changed.txt") << "old disk text";
            std::ofstream(root / "disk" / "kept.txt") << "disk wins";
        }
        if (patchers)
            std::ofstream(root / "disk" / "tune.kivpat") << patcher_text("disk");
        // A file of its own: a collective once opened stays a volume by its name.
        static int s_serial = 0;
        const std::string file = "device" + std::to_string(++s_serial) + ".kvf";
        t_xpcoll *w = nullptr;
        if (xpcoll_beginwrite(file.c_str(), folder_of(root), &w) != 0)
            return;
        for (auto [name, text] : {std::pair{"same.txt", "same"},
                                  {"changed.txt", "collective text"},
                                  {"kept.txt", "collective copy"}}) {
            const std::string t = text;
            char **h = sysmem_newhandle(long(t.size()));
            std::copy(t.begin(), t.end(), *h);
            xpcoll_addhandle(w, h, name, KIV_FOURCC('T', 'E', 'X', 'T'), 0, 0, 0, k_date);
            sysmem_freehandle(h);
        }
        if (patchers) {
            const std::string t = patcher_text("device");
            char **h = sysmem_newhandle(long(t.size()));
            std::copy(t.begin(), t.end(), *h);
            xpcoll_addhandle(w, h, "tune.kivpat", KIV_FOURCC('J', 'S', 'O', 'N'), 0, 0, 0, k_date);
            sysmem_freehandle(h);
        }
        xpcoll_endwrite(w);
        xpcoll_free(w);
        coll = xpcoll_open(file.c_str(), folder_of(root), KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr);
        // The device holds the collective as a holder does: the patcher's
        // release then leaves it to the device's own.
        xpcoll_reference(coll);
        path_setdefault(folder_of(root / "disk"), 0);
        t_dictionary *d = dictionary_sprintf("@defrect 100 100 300 200 @name device");
        t_atom a;
        atom_setobj(&a, d);
        patcher = static_cast<t_object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        if (patcher && coll)
            object_attr_setobj(patcher, S("collective"), reinterpret_cast<t_object *>(coll));
    }
    ~Device()
    {
        if (patcher)
            object_free(patcher);
        kivtest::pump(200);
        if (coll)
            xpcoll_dereference(coll);
        path_setdefault(0, 0);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    juce::TableListBox *table() const { return resolveconflicts_table(patcher); }
    juce::Component *window() const
    {
        juce::TableListBox *t = table();
        return t && t->isShowing() ? t->getTopLevelComponent() : nullptr;
    }
    juce::Component *open() const
    {
        object_method(patcher, S("resolveconflicts"));
        kivtest::pump_until([this] { return window() && window()->getPeer(); });
        kivtest::pump(300);
        return window();
    }
    void close() const
    {
        t_object *editor = nullptr;
        object_obex_lookup(patcher, S("resolveconflicts_editor"), &editor);
        juce::Component *w = window();
        if (w)
            if (auto *dw = dynamic_cast<juce::DocumentWindow *>(w))
                dw->closeButtonPressed();
        kivtest::pump_until([this] { return table() == nullptr; });
        kivtest::pump(200);
    }
    void command(const char *name) const
    {
        t_object *editor = nullptr;
        object_obex_lookup(patcher, S("resolveconflicts_editor"), &editor);
        ASSERT_TRUE(editor);
        t_atom rv;
        object_method_typed(editor, S(name), 0, nullptr, &rv);
        kivtest::pump(100);
    }
};

TEST(ConflictWindow, ACollectiveWithoutConflictsOpensAnEmptyTable)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Device d(false);
    ASSERT_TRUE(d.coll && d.patcher);
    juce::Component *w = d.open();
    ASSERT_TRUE(w) << "no conflict window";
    EXPECT_EQ(w->getName(), "device Conflicts");
    EXPECT_EQ(d.table()->getNumRows(), 0);
    kivtest::save_screenshot(*w);
    d.close();
}

TEST(ConflictWindow, NoActionTurnsARowRedAndARefreshDropsAFileMadeIdentical)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Device d(true);
    ASSERT_TRUE(d.coll && d.patcher);
    juce::Component *w = d.open();
    ASSERT_TRUE(w) << "no conflict window";
    juce::TableListBox *t = d.table();
    ASSERT_EQ(t->getNumRows(), 2) << "changed.txt and kept.txt";
    t_xpcentry *changed = resolveconflicts_conflict(d.coll, 1);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->rec->name, "changed.txt");
    bool red = true;
    EXPECT_EQ(resolveconflicts_actiontext(xpcentry_mergeaction(changed), &red),
              "\xe2\x86\x90 Use Device Version");
    EXPECT_FALSE(red);
    kivtest::save_screenshot(*w, ".listed");

    // "No Action" from the Action cell's menu of the first row.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    click(t->localPointToGlobal(t->getCellPosition(3, 0, true).getCentre()));
    ASSERT_TRUE(kivtest::pump_until([windows] {
        return juce::Desktop::getInstance().getNumComponents() > windows;
    })) << "no action menu";
    kivtest::pump(200);
    kivtest::save_screen(".menu");
    click(kivtest::menu_line(0));
    ASSERT_TRUE(kivtest::pump_until([changed] {
        return xpcentry_mergeaction(changed) == XPCENTRY_MERGE_UNRESOLVED;
    })) << "No Action was not chosen";
    resolveconflicts_actiontext(xpcentry_mergeaction(changed), &red);
    EXPECT_TRUE(red);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(d.coll), 1) << "the unfreeze keeps refusing";
    kivtest::pump(200);
    const juce::Image shot = kivtest::save_screenshot(*w, ".noaction");
    const juce::Rectangle<int> cell = w->getLocalArea(t, t->getCellPosition(3, 0, true));
    int reds = 0;
    for (int y = cell.getY(); y < cell.getBottom(); y++)
        for (int x = cell.getX(); x < cell.getRight(); x++) {
            const juce::Colour c = shot.getPixelAt(x, y);
            reds += c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90;
        }
    EXPECT_GT(reds, 5) << "\"Choose...\" in red";

    // kept.txt's disk file made identical: its row goes.
    std::ofstream(d.root / "disk" / "kept.txt") << "collective copy";
    set_date(d.root / "disk" / "kept.txt", Device::k_date);
    d.command("refreshconflicts");
    EXPECT_EQ(t->getNumRows(), 1);
    d.close();
}

// The rows are the conflicts in entry order, which a click on a column
// header leaves as they are: no column sorts.
TEST(ConflictWindow, AHeaderClickKeepsTheEntryOrder)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Device d(true);
    ASSERT_TRUE(d.coll && d.patcher);
    juce::Component *w = d.open();
    ASSERT_TRUE(w) << "no conflict window";
    juce::TableListBox *t = d.table();
    ASSERT_TRUE(t && t->getNumRows() == 2);
    const juce::Point<int> header =
        t->localPointToGlobal(t->getHeader().getColumnPosition(0).getCentre() + t->getHeader().getPosition());
    click(header);
    kivtest::pump(300);
    click(header);
    kivtest::pump(300);
    EXPECT_EQ(t->getHeader().getSortColumnId(), 0) << "no column sorts";
    kivtest::save_screenshot(*w, ".headerclicked");
    d.close();
}

TEST(ConflictWindow, TheWindowOpensAgainWhereItWasClosed)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Device d(true);
    ASSERT_TRUE(d.coll && d.patcher);
    juce::Component *w = d.open();
    ASSERT_TRUE(w);
    w->setBounds(w->getX() + 40, w->getY() + 30, 500, 300);
    kivtest::pump(400);
    const juce::Rectangle<int> moved = w->getBounds();
    d.close();
    t_object *prefs = nullptr;
    EXPECT_EQ(object_obex_lookup(d.patcher, S("resolveconflicts_editor_prefs"), &prefs), 0);
    w = d.open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->getBounds(), moved);
    kivtest::save_screenshot(*w);
    d.close();
}

// Whether the recent files hold a file of that name.
bool recent_holds(const char *name)
{
    long n = 0;
    t_atom *list = nullptr;
    app_recent_getlist(&n, &list);
    bool found = false;
    for (long i = 0; i < n && list; i++)
        found = found || std::string(atom_getsym(list + i)->name).find(name) != std::string::npos;
    if (list)
        sysmem_freeptr(list);
    return found;
}

// A double click on a row's Disk Version opens the disk file and adds it to
// the recent files; on its Device Version it opens the collective's copy,
// which is no file to open again.
TEST(ConflictWindow, ADoubleClickedDiskVersionOpensAndIsARecentFile)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Device d(false, true);
    ASSERT_TRUE(d.coll && d.patcher);
    ASSERT_TRUE(d.open()) << "no conflict window";
    juce::TableListBox *t = d.table();
    ASSERT_EQ(t->getNumRows(), 1) << "tune.kivpat";
    ASSERT_FALSE(recent_holds("tune.kivpat"));
    const auto doubleclick = [&](int column) {
        const juce::Point<int> at = t->localPointToGlobal(t->getCellPosition(column, 0, true).getCentre());
        xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y));
        kivtest::pump(80);
        xdotool("click --repeat 2 --delay 80 1");
        kivtest::pump(500);
    };
    doubleclick(2);
    EXPECT_FALSE(recent_holds("tune.kivpat")) << "the collective's copy";
    doubleclick(4);
    EXPECT_TRUE(kivtest::pump_until([] { return recent_holds("tune.kivpat"); })) << "the disk file is recent";
    kivtest::save_screen(".opened");
    d.close();
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
