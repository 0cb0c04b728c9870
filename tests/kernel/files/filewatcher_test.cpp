// File watchers: a burst of saves gives one "filechanged" a second after the
// last one; other files of the folder do not count for a watched file; a
// watched folder reports any change; a deleted file reports once.
#include "files_test_support.h"
#include "kiv_filewatcher.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::write_file;

struct Heard {
    std::string name;
    int16_t path;
};

struct Owner {
    t_object ob;
    std::vector<Heard> *heard;
};

void owner_filechanged(Owner *x, char *name, t_atom_long path)
{
    x->heard->push_back({name ? name : "", (int16_t)path});
}

t_kivclass *owner_class()
{
    static t_kivclass *s_class = [] {
        t_kivclass *c = class_new("filewatcher_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(c, as_method(owner_filechanged), "filechanged", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    return s_class;
}

// Each test starts at a scheduler time well past the last one's; between
// polls the scheduler's time runs on with the clock on the wall.
double fresh_time()
{
    static double s_base = 5.0e7;
    s_base += 1.0e6;
    return s_base;
}

double sched_now()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

class Watchers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = fresh_folder("watch");
        id = folder_id(dir);
        owner = (Owner *)object_alloc(owner_class());
        owner->heard = &heard;
        now = fresh_time();
        poll(0);
        poll(0);
    }
    void TearDown() override
    {
        if (watcher)
            object_free(watcher);
        object_free(owner);
    }
    // Runs what is due `after` ms past `now`, and the main-thread queue.
    void poll(double after)
    {
        double t = now + after;
        sched_takepoll(1, &t);
        sched_dequeue();
    }
    // Changes reach the watcher on another thread; give them time to arrive,
    // then measure the delay from here: the last change came at most this
    // long before.
    void settle()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(k_settle));
        now = sched_now();
    }
    static constexpr int k_settle = 150;
    void save(const std::string &name, const std::string &text, int second)
    {
        write_file(dir + "/" + name, text);
        struct timespec times[2] = {{second, 0}, {second, 0}};
        utimensat(AT_FDCWD, (dir + "/" + name).c_str(), times, 0);
    }
    std::string dir;
    int16_t id = 0;
    Owner *owner = nullptr;
    t_object *watcher = nullptr;
    std::vector<Heard> heard;
    double now = 0;
};

TEST_F(Watchers, ThreeQuickSavesGiveOneNotificationAfterTheDelay)
{
    save("doc.txt", "0", 1000000);
    watcher = filewatcher_new(&owner->ob, id, "doc.txt");
    ASSERT_NE(watcher, nullptr);
    ASSERT_EQ(filewatcher_start(watcher), 0);
    for (int i = 1; i <= 3; i++)
        save("doc.txt", std::to_string(i), 1000000 + i);
    settle();
    poll(FILEWATCHER_DELAY_MS - 2 * k_settle);
    EXPECT_TRUE(heard.empty()) << "nothing before the quiet second has passed";
    poll(FILEWATCHER_DELAY_MS + 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "doc.txt");
    EXPECT_EQ(heard[0].path, id);
    poll(3 * FILEWATCHER_DELAY_MS);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(Watchers, AnotherFileOfTheFolderIsNotTheWatchedFile)
{
    save("doc.txt", "0", 1000000);
    watcher = filewatcher_new(&owner->ob, id, "doc.txt");
    ASSERT_EQ(filewatcher_start(watcher), 0);
    save("other.txt", "x", 1000005);
    settle();
    poll(2 * FILEWATCHER_DELAY_MS);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Watchers, AFolderReportsAnyChangeWithAnEmptyName)
{
    fs::create_directories(dir + "/sub");
    watcher = filewatcher_new(&owner->ob, id, "sub");
    ASSERT_EQ(filewatcher_start(watcher), 0);
    write_file(dir + "/sub/new.txt", "x");
    settle();
    poll(2 * FILEWATCHER_DELAY_MS);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "");
    EXPECT_EQ(heard[0].path, folder_id(dir + "/sub"));
}

TEST_F(Watchers, ADeletedFileReportsOnceThenRecreatedAgain)
{
    save("doc.txt", "0", 1000000);
    watcher = filewatcher_new(&owner->ob, id, "doc.txt");
    ASSERT_EQ(filewatcher_start(watcher), 0);
    fs::remove(dir + "/doc.txt");
    settle();
    poll(2 * FILEWATCHER_DELAY_MS);
    EXPECT_EQ(heard.size(), 1u);
    save("unrelated.txt", "x", 1000009);
    settle();
    poll(4 * FILEWATCHER_DELAY_MS);
    EXPECT_EQ(heard.size(), 1u) << "no more while the file is missing";
    save("doc.txt", "back", 1000010);
    settle();
    poll(6 * FILEWATCHER_DELAY_MS);
    EXPECT_EQ(heard.size(), 2u) << "re-created: its date moved again";
}

TEST_F(Watchers, StartFailsForACollectiveOrAMissingFile)
{
    watcher = filewatcher_new(&owner->ob, 3, "entry.txt");
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(filewatcher_start(watcher), -1);
    object_free(watcher);
    watcher = filewatcher_new(&owner->ob, id, "missing.txt");
    EXPECT_EQ(filewatcher_start(watcher), -1);
    EXPECT_EQ(object_attr_getlong(watcher, gensym("started")), 0);
}

TEST_F(Watchers, AStoppedWatcherIsSilent)
{
    save("doc.txt", "0", 1000000);
    watcher = filewatcher_new(&owner->ob, id, "doc.txt");
    ASSERT_EQ(filewatcher_start(watcher), 0);
    save("doc.txt", "1", 1000001);
    settle();
    filewatcher_stop(watcher);
    poll(2 * FILEWATCHER_DELAY_MS);
    EXPECT_TRUE(heard.empty());
}

} // namespace
