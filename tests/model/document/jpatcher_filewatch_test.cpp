// Shared file watchers: patchers showing one file share one manager and
// one watch, a notification reaches every client but the muted one once,
// clients made or freed during a notification are handled, and saving a
// patcher tells the other patchers showing its file at once.
#include "tests/model/model_test_support.h"

#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"

#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// An owner that counts what it hears; on request it renews its client
// while it is told, as a reloading abstraction does.
struct Owner {
    // The header comes first so that an Owner pointer and a pointer to its ob are the same
    // address. The tests pass &x->ob to the client, and the handlers get the whole Owner back.
    t_object ob;
    long filechanged;
    long pupdates;
    t_object *client;
    char renew;
    int16_t path;
    const char *name;
};

void owner_filechanged(Owner *x)
{
    // Counting comes before the renewal, so the call that renews is counted too. Freeing and
    // remaking the client here changes the manager's client list while filewatchermanager_notify
    // is still going through it.
    x->filechanged++;
    if (x->renew && x->client) {
        object_free(x->client);
        x->client = filewatcherclient_new(&x->ob, x->path, x->name);
    }
}

void owner_pupdate(Owner *x, t_object *, t_object *)
{
    x->pupdates++;
}

void owner_pclose(Owner *, t_object *) {}

t_kivclass *owner_class()
{
    // The lambda runs on the first call alone, so the class is registered once and later calls
    // return the same pointer.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kvwatchowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(owner_filechanged)),
                        "filechanged", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(owner_pupdate)), "pupdate",
                        A_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(owner_pclose)), "pclose",
                        A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

Owner *new_owner()
{
    // object_alloc runs no C++ constructor, so each field the handlers read is set here. With
    // renew at 0 and client null, owner_filechanged does nothing but count.
    auto *x = static_cast<Owner *>(object_alloc(owner_class()));
    x->filechanged = x->pupdates = 0;
    x->client = nullptr;
    x->renew = 0;
    x->path = 0;
    x->name = nullptr;
    return x;
}

class FileWatch : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        modeltest::start_model();
        modeltest::start_saving();
    }

    void SetUp() override
    {
        console_rows();
        // mkdtemp writes the unique name over the X characters, so tmpl has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kiv-watch-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir / "song.kivpat") << "{}";
        char name[MAX_FILENAME_CHARS];
        // The call splits a full path into a folder number and a file name. Nothing creates
        // x.kivpat: it merely gives the path a last part, and the tests go on to use the folder
        // alone.
        ASSERT_EQ(path_frompotentialpathname((dir / "x.kivpat").c_str(), &folder, name), 0);
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    int16_t folder = 0;
};

TEST_F(FileWatch, ClientsOfOneFileShareOneManagerUntilTheLastLeaves)
{
    Owner *a = new_owner(), *b = new_owner();
    t_object *ca = filewatcherclient_new(&a->ob, folder, "song.kivpat");
    t_object *cb = filewatcherclient_new(&b->ob, folder, "song.kivpat");
    ASSERT_TRUE(ca && cb);
    t_object *m = filewatchermanager_find(folder, "song.kivpat");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(filewatcherclient_getmanager(ca), m);
    EXPECT_EQ(filewatcherclient_getmanager(cb), m);
    EXPECT_EQ(filewatchermanager_clientcount(m), 2);
    EXPECT_EQ(filewatcherclient_start(ca), 0);
    EXPECT_EQ(filewatcherclient_start(cb), 0);
    EXPECT_TRUE(filewatcherclient_watching(cb));

    // Telling the others: b hears, a (the saver) does not.
    filewatcherclient_notifyothers(ca);
    EXPECT_EQ(a->filechanged, 0);
    EXPECT_EQ(b->filechanged, 1);

    // Freeing ca takes the count from 2 to 1 and leaves the same manager in place; freeing cb
    // takes away the last client, and the lookup then finds nothing. The owners go after the
    // clients that were given their addresses.
    object_free(ca);
    EXPECT_EQ(filewatchermanager_find(folder, "song.kivpat"), m);
    EXPECT_EQ(filewatchermanager_clientcount(m), 1);
    object_free(cb);
    EXPECT_EQ(filewatchermanager_find(folder, "song.kivpat"), nullptr);
    object_free(&a->ob);
    object_free(&b->ob);
}

TEST_F(FileWatch, AClientRenewedDuringANotificationHearsTheNextOneOnce)
{
    Owner *a = new_owner(), *b = new_owner();
    // owner_filechanged makes its new client from these two fields, so they must name the same
    // file as the clients below, or the renewal would join another manager.
    a->path = b->path = folder;
    a->name = b->name = "song.kivpat";
    a->client = filewatcherclient_new(&a->ob, folder, "song.kivpat");
    b->client = filewatcherclient_new(&b->ob, folder, "song.kivpat");
    a->renew = 1;
    t_object *m = filewatchermanager_find(folder, "song.kivpat");
    filewatchermanager_notify(m);
    // A count of 2 here would mean that the client made during the notification had been told of
    // that same notification.
    EXPECT_EQ(a->filechanged, 1);
    EXPECT_EQ(b->filechanged, 1);
    // The manager outlived the renewal and lists both clients again.
    EXPECT_EQ(filewatchermanager_find(folder, "song.kivpat"), m);
    EXPECT_EQ(filewatchermanager_clientcount(m), 2);
    // With renewal off the second round is a plain one, so each count goes from 1 to 2.
    a->renew = 0;
    filewatchermanager_notify(m);
    EXPECT_EQ(a->filechanged, 2);
    EXPECT_EQ(b->filechanged, 2);
    object_free(a->client);
    object_free(b->client);
    EXPECT_EQ(filewatchermanager_find(folder, "song.kivpat"), nullptr);
    object_free(&a->ob);
    object_free(&b->ob);
}

TEST_F(FileWatch, AManagerLeftEmptyByItsNotificationGoes)
{
    Owner *a = new_owner();
    a->client = filewatcherclient_new(&a->ob, folder, "song.kivpat");
    struct Leaver {
        static void go(Owner *x, t_symbol *, long, t_atom *)
        {
            // The owner frees its client from inside the notification and forgets the pointer.
            // That was the manager's last client, so the manager is left empty while it is still
            // at work.
            x->filechanged++;
            object_free(x->client);
            x->client = nullptr;
        }
    };
    // An owner that closes when told: the manager goes after the notification.
    static t_kivclass *k = [] {
        t_kivclass *c = class_new("kvwatchleaver", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(Leaver::go)), "filechanged",
                        A_GIMME, 0);
        class_register(sym("nobox"), c);
        return c;
    }();
    auto *l = static_cast<Owner *>(object_alloc(k));
    l->filechanged = 0;
    l->client = filewatcherclient_new(&l->ob, folder, "other.kivpat");
    // The manager is gone once this call returns, so its pointer is not kept; the next check looks
    // it up afresh by folder and name.
    filewatchermanager_notify(filewatchermanager_find(folder, "other.kivpat"));
    EXPECT_EQ(l->filechanged, 1);
    EXPECT_EQ(filewatchermanager_find(folder, "other.kivpat"), nullptr);
    object_free(&l->ob);
    object_free(a->client);
    object_free(&a->ob);
}

TEST_F(FileWatch, SavingAPatcherTellsItsOtherOpenInstancesAtOnce)
{
    if (!jpatcher_write_init)
        GTEST_SKIP() << "no document writer";
    auto *x = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    auto *y = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    ASSERT_TRUE(x && y);
    jpatcher_filename(x, "song.kivpat", folder);
    jpatcher_filename(y, "song.kivpat", folder);
    t_jpatcher *px = reinterpret_cast<t_jpatcher *>(x), *py = reinterpret_cast<t_jpatcher *>(y);
    if (!px->filewatcher || !py->filewatcher)
        GTEST_SKIP() << "this folder is not watched";
    EXPECT_EQ(filewatcherclient_getmanager(px->filewatcher), filewatcherclient_getmanager(py->filewatcher));
    Owner *hx = new_owner(), *hy = new_owner();
    // The pupdate message is counted by the owner placed in assoc, so a separate owner for each
    // patcher shows which of the two was told.
    px->assoc = &hx->ob;
    py->assoc = &hy->ob;

    ASSERT_EQ(jpatcher_saveto(x, nullptr, "song.kivpat", folder, 0), 0);
    // No queue is run between the save and these checks, so y must have been told before
    // jpatcher_saveto returned.
    EXPECT_EQ(hy->pupdates, 1);
    EXPECT_EQ(hx->pupdates, 0);
    // The saver's own watch runs again.
    EXPECT_TRUE(filewatcherclient_watching(px->filewatcher));

    // The links to the owners are cut before the patchers are freed, so that closing them has no
    // owner to report to. Freeing x leaves y's client on the file, so the manager lasts until y
    // goes as well.
    px->assoc = py->assoc = nullptr;
    object_free(x);
    EXPECT_NE(filewatchermanager_find(folder, "song.kivpat"), nullptr);
    object_free(y);
    EXPECT_EQ(filewatchermanager_find(folder, "song.kivpat"), nullptr);
    object_free(&hx->ob);
    object_free(&hy->ob);
}

} // namespace
