// Path objects and file references: equality, names, types, dates, file
// creation that replaces a file only when the new content is whole, and
// names that try to leave their folder.
#include "files_test_support.h"
#include "kernel/files/path_internal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace
{

using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');
// Creator code expected on every file this test saves with a type, also while
// path_setnotypeinfo(1) keeps the type itself from being written.
const t_fourcc k_kiv2 = KIV_FOURCC('k', 'i', 'v', '2');

// Support depends on the file system that holds dir, so the answer comes from setting a real user
// attribute on a small file. The probe is removed before returning and leaves no extra entry in
// the folder.
bool xattrs_supported(const std::string &dir)
{
    std::string probe = dir + "/.xattr-probe";
    write_file(probe, "x");
    bool ok = setxattr(probe.c_str(), "user.kiv.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return ok;
}

// Gives each test one folder in three forms that must name the same place: dir for direct disk
// access, po for the pathobject_ calls and id for the path_ calls. Checking through dir keeps the
// results independent of the code under test.
class PathObjects : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = fresh_folder("po");
        ASSERT_EQ(pathobject_fromstring(&po, dir.c_str()), 0);
        id = pathobject_genpath(&po);
        // A generated id is negative. Zero stays free to mean no folder, which is how id starts
        // and what is passed along with absolute names.
        ASSERT_LT(id, 0);
    }
    // Runs a complete save (create, write, set the end, close) and returns what is on disk
    // afterwards, so callers compare the file a reader would see and not the state of the handle.
    // If the create fails there is no handle to close and the result is an empty string.
    std::string save(const char *name, const std::string &content, t_fourcc type = k_text)
    {
        t_filehandle fh = nullptr;
        EXPECT_EQ(path_createsysfile(name, id, type, &fh), 0) << name;
        if (!fh)
            return {};
        t_atom_long n = (t_atom_long)content.size();
        EXPECT_EQ(sysfile_write(fh, &n, content.data()), 0);
        // The handle starts with a copy of an existing file, so the end has to be set. Without it,
        // saving "new" over "old content that is long" would read back as "new content that is
        // long".
        sysfile_seteof(fh, n);
        EXPECT_EQ(sysfile_close(fh), 0);
        return read_file(dir + "/" + name);
    }
    std::string dir;
    t_pathobject po{};
    int16_t id = 0;
};

TEST_F(PathObjects, EqualityByIdOrByTheFolderOnDisk)
{
    t_pathobject a{}, b{};
    a.id = b.id = -5;
    EXPECT_EQ(pathobject_equal(&a, &b), 1); // no disk access: the records are empty
    b.id = -6;
    EXPECT_EQ(pathobject_equal(&a, &b), 0);

    // These are two folders only where the file system tells letter case apart, and the inequality
    // below depends on that.
    std::filesystem::create_directory(dir + "/Same");
    std::filesystem::create_directory(dir + "/same");
    t_pathobject upper, lower, again;
    ASSERT_EQ(pathobject_fromstring(&upper, (dir + "/Same").c_str()), 0);
    ASSERT_EQ(pathobject_fromstring(&lower, (dir + "/same").c_str()), 0);
    // The same folder as upper, spelled with the volume prefix and a trailing slash; neither may
    // count as a difference.
    ASSERT_EQ(pathobject_fromstring(&again, ("Root:" + dir + "/Same/").c_str()), 0);
    // The keys ignore letter case, the file system does not.
    EXPECT_EQ(upper.key, lower.key);
    EXPECT_EQ(pathobject_equal(&upper, &lower), 0);
    EXPECT_EQ(pathobject_equal(&upper, &again), 1);
    // The name is lowered and then reversed: "AbC" becomes "abc" and then "cba".
    EXPECT_EQ(pathobject_revlowerhash("AbC"), gensym("cba"));
}

TEST_F(PathObjects, NamesParentsAndSubfolders)
{
    std::filesystem::create_directories(dir + "/sub/inner");
    t_pathobject sub, inner, up;
    ASSERT_EQ(pathobject_subfolder(&po, "sub", &sub), 0);
    ASSERT_EQ(pathobject_subfolder(&sub, "inner", &inner), 0);
    EXPECT_NE(pathobject_subfolder(&po, "missing", &up), 0);
    write_file(dir + "/file.txt", "x");
    // The entry exists here, unlike "missing" above, but it is a plain file and so cannot be
    // opened as a subfolder.
    EXPECT_NE(pathobject_subfolder(&po, "file.txt", &up), 0);
    char name[MAX_PATH_CHARS];
    ASSERT_EQ(pathobject_getname(&inner, name), 0);
    EXPECT_STREQ(name, "inner");
    ASSERT_EQ(pathobject_getparent(&inner, &up), 0);
    EXPECT_EQ(pathobject_equal(&up, &sub), 1);
    EXPECT_EQ(pathobject_isroot(&po), 0);
    t_pathobject root;
    ASSERT_EQ(pathobject_fromstring(&root, "/"), 0);
    // True is -1 here, while pathobject_equal gives 1, so callers should test for nonzero and not
    // compare with 1.
    EXPECT_EQ(pathobject_isroot(&root), -1);
    EXPECT_NE(pathobject_getparent(&root, &up), 0);

    char text[MAX_PATH_CHARS];
    ASSERT_EQ(pathobject_tostring(&inner, text), 0);
    EXPECT_EQ(std::string(text), "Root:" + dir + "/sub/inner");
    char leaf[MAX_PATH_CHARS];
    // A path that ends in a file is split into its parent folder and the leaf name. One that ends
    // in a folder, as in the second call, gives that folder itself and an empty leaf.
    ASSERT_EQ(pathobject_parse(("Root:" + dir + "/file.txt").c_str(), &up, leaf, 0), 0);
    EXPECT_STREQ(leaf, "file.txt");
    EXPECT_EQ(pathobject_equal(&up, &po), 1);
    ASSERT_EQ(pathobject_parse((dir + "/sub").c_str(), &up, leaf, 0), 0);
    EXPECT_STREQ(leaf, "");
    EXPECT_EQ(pathobject_equal(&up, &sub), 1);
}

TEST_F(PathObjects, PathIdsAndFileNamesBothWays)
{
    write_file(dir + "/real.txt", "r");
    int16_t folder = 0;
    char name[MAX_PATH_CHARS], abs[MAX_PATH_CHARS];
    ASSERT_EQ(path_frompathname(("Root:" + dir + "/real.txt").c_str(), &folder, name), 0);
    EXPECT_EQ(folder, id);
    EXPECT_STREQ(name, "real.txt");
    // path_frompathname needs the file to exist. The potential variant accepts a missing last name
    // but still needs its folder, which is why nofolder/x.txt fails below.
    EXPECT_NE(path_frompathname(("Root:" + dir + "/nope.txt").c_str(), &folder, name), 0);
    ASSERT_EQ(path_frompotentialpathname(("Root:" + dir + "/nope.txt").c_str(), &folder, name), 0);
    EXPECT_EQ(folder, id);
    EXPECT_STREQ(name, "nope.txt");
    EXPECT_NE(path_frompotentialpathname(("Root:" + dir + "/nofolder/x.txt").c_str(), &folder, name), 0);

    EXPECT_EQ(path_topathname(id, "real.txt", abs), 0);
    EXPECT_EQ(std::string(abs), "Root:" + dir + "/real.txt");
    // The same split in the other direction: path_topathname refuses a missing file, while
    // path_topotentialname builds the name anyway.
    EXPECT_NE(path_topathname(id, "nope.txt", abs), 0);
    EXPECT_EQ(path_topotentialname(id, "nope.txt", abs, 0), 0);
    // The system path carries no "Root:" prefix and can be handed directly to the operating
    // system; the file need not exist.
    EXPECT_EQ(path_toabsolutesystempath(id, "nope.txt", abs), 0);
    EXPECT_EQ(std::string(abs), dir + "/nope.txt");

    // Receives a buffer of 16-bit units that the caller owns and must release with sysmem_freeptr.
    // The accented letter is the two bytes C3 A9 in UTF-8 and a single unit here, and the way back
    // has to restore both bytes.
    uint16_t *u = nullptr;
    long n = 0;
    ASSERT_EQ(path_topotentialunicodename(id, "r\xC3\xA9.txt", &u, &n), 0);
    write_file(dir + "/r\xC3\xA9.txt", "e");
    ASSERT_EQ(path_fromunicodepathname(u, &folder, name, 1), 0);
    EXPECT_EQ(folder, id);
    EXPECT_STREQ(name, "r\xC3\xA9.txt");
    sysmem_freeptr(u);

    write_file(dir + "/with space.txt", "s");
    char url[MAX_PATH_CHARS];
    // The part from '#' on is set aside as a fragment, so the file looked for is "with space.txt".
    // Only the path is escaped: the space turns into %20, and the '#' stays as it is.
    ASSERT_EQ(path_tourl(("Root:" + dir + "/with space.txt#part").c_str(), url), 0);
    EXPECT_EQ(std::string(url), "file://" + dir + "/with%20space.txt#part");
    EXPECT_EQ(path_tourl(("Root:" + dir + "/missing.txt").c_str(), url), -1);

    t_symbol *resolved = nullptr;
    EXPECT_EQ(path_absolutepath(&resolved, gensym(("Root:" + dir + "/real.txt").c_str()), nullptr, 0), 0);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(std::string(resolved->name), "Root:" + dir + "/real.txt");
    // A name that cannot be resolved gives 1 as its result, not a negative code.
    EXPECT_EQ(path_absolutepath(&resolved, gensym("nowhere-to-be-found.txt"), nullptr, 0), 1);
}

TEST_F(PathObjects, FileReferences)
{
    write_file(dir + "/doc.txt", "12345");
    t_fileref ref;
    ASSERT_EQ(fileref_frompath(&ref, id, "doc.txt"), 0);
    t_symbol *name = nullptr;
    fileref_getname(&ref, &name);
    EXPECT_EQ(name, gensym("doc.txt"));
    EXPECT_EQ(fileref_isfolder(&ref), 0);
    EXPECT_EQ(fileref_getparentpath(&ref), id);
    uint64_t size = 0, modified = 0, accessed = 0, created = 0;
    ASSERT_EQ(fileref_getdatesandsize(&ref, &modified, &accessed, &created, &size), 0);
    EXPECT_EQ(size, 5u);
    // Seconds since 1904: today is well past 3.7 billion.
    EXPECT_GT(modified, 3700000000u);
    // One day earlier, as the dates count seconds. Null stands for the dates that are not being
    // set or asked for, and the value must come back unchanged to the second.
    uint64_t older = modified - 86400;
    ASSERT_EQ(fileref_setdates(&ref, &older, nullptr, nullptr), 0);
    ASSERT_EQ(fileref_getdates(&ref, &modified, nullptr, nullptr), 0);
    EXPECT_EQ(modified, older);

    std::filesystem::create_directory(dir + "/folder");
    ASSERT_EQ(fileref_frompath(&ref, id, "folder"), 0);
    EXPECT_EQ(fileref_isfolder(&ref), 1);
    EXPECT_EQ(fileref_getfiletype(&ref, 0), KIV_FOURCC('f', 'o', 'l', 'd'));
    // Forcing overrides what the disk says: an ordinary folder now counts as a package, and
    // fileref_isfolder stops reporting it as a folder.
    fileref_forcepackage(&ref, 1);
    EXPECT_EQ(fileref_isfolder(&ref), 0);
    EXPECT_EQ(fileref_ispackage(&ref), 1);

    EXPECT_NE(fileref_frompath(&ref, id, "missing"), 0);
    // With folder id 0 the name itself has to be a full path.
    ASSERT_EQ(fileref_frompath(&ref, 0, ("Root:" + dir + "/doc.txt").c_str()), 0);
}

TEST_F(PathObjects, PackagesAreKnownByTheirNames)
{
    // A .kvo needs no disk to be known as a package.
    t_fileref ref{};
    ref.name = gensym("thing.kvo");
    EXPECT_EQ(fileref_ispackage(&ref), 1);
    // The first call stores the type in the reference as a side effect. The repeated call checks
    // that a reference already carrying the type gets the same answer.
    EXPECT_EQ(ref.type, KIV_FOURCC('i', 'L', 'a', 'X'));
    EXPECT_EQ(fileref_ispackage(&ref), 1);
    std::filesystem::create_directory(dir + "/Plug.vst3");
    ASSERT_EQ(fileref_frompath(&ref, id, "Plug.vst3"), 0);
    EXPECT_EQ(fileref_ispackage(&ref), 1);
    t_fileinformation info;
    ASSERT_EQ(pathobject_getfileinfo(&po, "Plug.vst3", &info, nullptr, 0, 0), 0);
    // The file information sets both flags for a package, so code that looks for ordinary folders
    // has to test the package flag as well.
    EXPECT_EQ(info.flags, (uint32_t)(PATH_FILEINFO_FOLDER | PATH_FILEINFO_PACKAGE));
}

TEST_F(PathObjects, NewFilesCarryTypeAndCreator)
{
    if (!xattrs_supported(dir))
        GTEST_SKIP() << "this file system keeps no extended attributes";
    t_fileinformation info;
    save("typed.txt", "t");
    ASSERT_EQ(pathobject_getfileinfo(&po, "typed.txt", &info, nullptr, 0, 0), 0);
    EXPECT_EQ(info.type, k_text);
    EXPECT_EQ(info.creator, k_kiv2);

    // The switch is global state, so it is turned off again right after the one save it is meant
    // for; the later saves expect types to be written.
    path_setnotypeinfo(1);
    save("untyped.txt", "u");
    path_setnotypeinfo(0);
    ASSERT_EQ(pathobject_getfileinfo(&po, "untyped.txt", &info, nullptr, 0, 0), 0);
    EXPECT_EQ(info.creator, k_kiv2);
    t_fourcc raw = 0;
    // Reads the attribute directly from the file system, where -1 means it is absent. The switch
    // holds back the type only; the creator was still reported above.
    EXPECT_EQ(getxattr((dir + "/untyped.txt").c_str(), "user.kiv.type", &raw, 4), -1);

    // A type of 0 means that neither attribute is written, the creator included.
    save("plain.bin", "p", 0);
    EXPECT_EQ(getxattr((dir + "/plain.bin").c_str(), "user.kiv.type", &raw, 4), -1);
    EXPECT_EQ(getxattr((dir + "/plain.bin").c_str(), "user.kiv.creator", &raw, 4), -1);

    // Saving over a file keeps its type.
    save("typed.txt", "second", KIV_FOURCC('J', 'S', 'O', 'N'));
    ASSERT_EQ(pathobject_getfileinfo(&po, "typed.txt", &info, nullptr, 0, 0), 0);
    EXPECT_EQ(info.type, k_text);

    // A type list that does not hold the kept type clears it.
    t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    ASSERT_EQ(pathobject_getfileinfo(&po, "typed.txt", &info, &json, 1, 0), 0);
    // The call itself still succeeds, so a caller notices the mismatch by the zero type and not by
    // the return value.
    EXPECT_EQ(info.type, 0u);
}

TEST_F(PathObjects, SavingReplacesTheWholeFileAtClose)
{
    write_file(dir + "/doc.txt", "old content that is long");
    EXPECT_EQ(save("doc.txt", "new"), "new");

    // While the handle is open the old file stays as it was.
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("doc.txt", id, k_text, &fh), 0);
    char buf[8];
    t_atom_long n = 3;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(std::string(buf, 3), "new"); // the handle starts as a copy
    // The read moved the position to 3. Writing from there would give "newfresh" instead of
    // "fresh".
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    n = 5;
    // Five bytes cover the whole three-byte copy, so no end has to be set here as it is in save.
    sysfile_write(fh, &n, "fresh");
    EXPECT_EQ(read_file(dir + "/doc.txt"), "new");
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(read_file(dir + "/doc.txt"), "fresh");
    // No temporary file is left behind.
    int entries = 0;
    // The iterator also returns names that begin with a dot, so a leftover hidden temporary would
    // raise the count above one.
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(PathObjects, AFailedSaveLeavesTheOldFileWhole)
{
    write_file(dir + "/keep.txt", "precious");
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("keep.txt", id, k_text, &fh), 0);
    // Let writes beyond 64 KiB fail the way a full disk fails them.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, because an ordinary process could not
    // raise it again afterwards.
    small.rlim_cur = 65536;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // 200000 bytes against a limit of 65536: the save can store a part before it fails, which is
    // the case that must not reach keep.txt.
    std::string big(200000, 'B');
    t_atom_long n = (t_atom_long)big.size();
    t_kiv_err err = sysfile_write(fh, &n, big.data());
    // The limit is lifted before the close, so the error expected from sysfile_close stems from
    // the earlier failed write and not from the limit still being in force.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_NE(err, 0);
    EXPECT_NE(sysfile_close(fh), 0);
    EXPECT_EQ(read_file(dir + "/keep.txt"), "precious");
    int entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        entries++;
    }
    // Only keep.txt remains: a failed save also has to clear away its temporary file.
    EXPECT_EQ(entries, 1);
}

// A save killed during its write leaves its temporary beside the document;
// the next save of that document removes it, and nothing another save may
// be writing: a temporary held locked, or one just made.
TEST_F(PathObjects, TheNextSaveRemovesTheTemporaryOfAKilledSave)
{
    write_file(dir + "/doc.txt", "old");
    // Writes a temporary as an interrupted save would leave it and, if old is set, moves both its
    // access and modification times back by an hour so that it no longer looks freshly made.
    const auto make = [&](const std::string &name, bool old) {
        write_file(dir + "/" + name, "partial");
        if (old) {
            const struct timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            utimensat(AT_FDCWD, (dir + "/" + name).c_str(), hour_ago, 0);
        }
    };
    make(".doc.txt.kivsave-a1b2c3", true);  // its writer was killed
    make(".doc.txt.kivsave-d4e5f6", true);  // a slow writer still holds it
    make(".doc.txt.kivsave-0a0b0c", false); // a writer has just made it
    // Old and unlocked, but it belongs to another document, so saving doc.txt must not touch it.
    make(".other.txt.kivsave-123456", true);
    // Old, unlocked and with an ending of the same length, but "keepme" has letters that are not
    // hexadecimal digits, unlike the endings above. The cleanup must match the ending and not just
    // the prefix.
    make(".doc.txt.kivsave-keepme", true);
    // A flock lock belongs to the open file description, so it also blocks a separate open within
    // this same process. The descriptor stays open until the checks are done, because closing it
    // would release the lock.
    const int held = open((dir + "/.doc.txt.kivsave-d4e5f6").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(save("doc.txt", "new"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir + "/.doc.txt.kivsave-a1b2c3"));
    for (const char *stays : {".doc.txt.kivsave-d4e5f6", ".doc.txt.kivsave-0a0b0c",
                              ".other.txt.kivsave-123456", ".doc.txt.kivsave-keepme"})
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + stays)) << stays;
    close(held);
}

// The user's own folders (settings, workspace, temporary files) are made
// 0700 and what the program saves there 0600, an older file saved again
// among them; elsewhere files keep the usual mode.
TEST_F(PathObjects, TheUsersOwnFoldersAndFilesAreClosedToOthers)
{
    // The mask applies to the whole process, so the old one is put back at the end. With 022, an
    // ordinary new file gets 0666 less those bits, which is the 0644 expected below.
    const mode_t was = umask(022);
    const auto mode = [](const std::string &p) {
        struct stat st {
        };
        // A failed stat gives 01000, a value outside the permission bits, so a missing file can
        // never equal an expected mode.
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
    };
    EXPECT_EQ(save("open.txt", "x"), "x");
    EXPECT_EQ(mode(dir + "/open.txt"), 0644u);

    int16_t prefs = 0, sub = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    ASSERT_EQ(preferences_subpath("Workspace", prefs, 1, &sub), 0);
    char abs[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(sub, "", abs), 0);
    const std::string workspace = abs;
    // Checks each folder from the workspace upwards and stops at the scratch root, which is not
    // checked itself. With a root of /r and a workspace of /r/x/Workspace, it visits
    // /r/x/Workspace and /r/x.
    for (std::string f = workspace; f.size() > kivtest::scratch().root().size();
         f = f.substr(0, f.rfind('/')))
        EXPECT_EQ(mode(f), 0700u) << f;
    ASSERT_EQ(path_toabsolutesystempath(path_tempfolder(), "", abs), 0);
    EXPECT_EQ(mode(abs), 0700u) << abs;

    write_file(workspace + "/older.json", "{}");
    // Starts out readable by others, so the second pass of the loop shows that saving over a file
    // tightens its mode and does not carry the old one over.
    chmod((workspace + "/older.json").c_str(), 0644);
    for (const char *name : {"kivworkspace.json", "older.json"}) {
        t_filehandle fh = nullptr;
        ASSERT_EQ(path_createsysfile(name, sub, k_text, &fh), 0);
        t_atom_long n = 2;
        sysfile_write(fh, &n, "{}");
        ASSERT_EQ(sysfile_close(fh), 0);
        EXPECT_EQ(mode(workspace + "/" + name), 0600u) << name;
    }
    umask(was);
}

TEST_F(PathObjects, SavingThroughALinkReplacesItsTarget)
{
    std::filesystem::create_directory(dir + "/real");
    write_file(dir + "/real/target.txt", "before");
    std::filesystem::create_symlink(dir + "/real/target.txt", dir + "/alias.txt");
    EXPECT_EQ(save("alias.txt", "after"), "after");
    // Replacing the name alias.txt itself would turn the link into a plain file and leave "before"
    // in the target, so the save has to resolve the link first.
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/alias.txt"));
    EXPECT_EQ(read_file(dir + "/real/target.txt"), "after");
}

TEST_F(PathObjects, NamesMayNotLeaveTheirFolder)
{
    // The working folder lies one level down, so names that climb out of it would land in dir,
    // where the checks after the loop can see them.
    std::string inner = dir + "/inner";
    std::filesystem::create_directory(inner);
    write_file(dir + "/outside.txt", "outside");
    int16_t in = folder_id(inner);
    t_filehandle fh = nullptr;
    // An existing file outside, a new one outside, one that goes down before climbing out, and an
    // absolute path. Each entry point has to refuse all four, even path_topotentialname, which
    // only builds a name.
    for (const char *name : {"../outside.txt", "../escaped.txt", "a/../../escaped.txt", "/etc/passwd"}) {
        EXPECT_NE(path_createsysfile(name, in, k_text, &fh), 0) << name;
        EXPECT_EQ(fh, nullptr);
        EXPECT_NE(path_opensysfile(name, in, &fh, PATH_READ_PERM), 0) << name;
        t_pathobject ipo;
        ASSERT_EQ(pathobject_frompath(&ipo, in), 0);
        EXPECT_NE(pathobject_deletefile(&ipo, name), 0) << name;
        t_pathobject made;
        EXPECT_NE(pathobject_createfolder(&ipo, name, &made, 0), 0) << name;
        char abs[MAX_PATH_CHARS];
        EXPECT_NE(path_topotentialname(in, name, abs, 0), 0) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/escaped.txt"));
    EXPECT_EQ(read_file(dir + "/outside.txt"), "outside");
    // Going down and back inside is fine.
    EXPECT_EQ(path_createsysfile("x/../ok.txt", in, k_text, &fh), 0);
    sysfile_close(fh);
    EXPECT_TRUE(std::filesystem::exists(inner + "/ok.txt"));
}

TEST_F(PathObjects, CreateSysfileWithAnAbsoluteNameUsesItsFolder)
{
    std::string other = fresh_folder("elsewhere");
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile(("Root:" + other + "/abs.txt").c_str(), 0, k_text, &fh), 0);
    sysfile_close(fh);
    EXPECT_TRUE(std::filesystem::exists(other + "/abs.txt"));
    // An absolute name does not create missing folders on its way.
    EXPECT_NE(path_createsysfile(("Root:" + other + "/none/abs.txt").c_str(), 0, k_text, &fh), 0);
}

TEST_F(PathObjects, FileOperations)
{
    write_file(dir + "/a.txt", "A");
    write_file(dir + "/b.txt", "B");
    EXPECT_EQ(pathobject_renamefile(&po, "a.txt", "b.txt"), -48); // would lose b.txt
    EXPECT_EQ(pathobject_renamefile(&po, "a.txt", "c.txt"), 0);
    EXPECT_EQ(read_file(dir + "/c.txt"), "A");
    EXPECT_NE(pathobject_renamefile(&po, "c.txt", "sub/x.txt"), 0);

    std::string other = fresh_folder("dest");
    t_pathobject dest;
    ASSERT_EQ(pathobject_fromstring(&dest, other.c_str()), 0);
    write_file(other + "/c.txt", "old");
    // Without a new name the copy keeps the old one. Unlike the rename above, copying replaces an
    // existing file, so "old" becomes "A".
    EXPECT_EQ(pathobject_copyfile(&po, "c.txt", &dest, nullptr), 0);
    EXPECT_EQ(read_file(other + "/c.txt"), "A");
    EXPECT_EQ(pathobject_movefile(&po, "b.txt", &dest, "moved.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/b.txt"));
    EXPECT_EQ(read_file(other + "/moved.txt"), "B");

    std::filesystem::create_directories(dir + "/tree/leaf");
    write_file(dir + "/tree/leaf/f.txt", "F");
    // A folder is copied with everything below it.
    EXPECT_EQ(pathobject_copyfile(&po, "tree", &dest, "treecopy"), 0);
    EXPECT_EQ(read_file(other + "/treecopy/leaf/f.txt"), "F");

    // Deleting a link deletes the link, never what it points at.
    std::filesystem::create_symlink(dir + "/c.txt", dir + "/link.txt");
    EXPECT_EQ(pathobject_deletefile(&po, "link.txt"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/c.txt"));
    EXPECT_EQ(pathobject_deletefile(&po, "c.txt"), 0);
    EXPECT_NE(pathobject_deletefile(&po, "c.txt"), 0);
    EXPECT_NE(pathobject_deletefile(&po, "tree"), 0); // not empty
}

TEST_F(PathObjects, FoldersAreMadeOrRenewed)
{
    t_pathobject made;
    // The last argument decides what happens to an existing folder: 0 keeps its contents and 1
    // empties it. A plain file of that name is an error, as the end of the test shows.
    ASSERT_EQ(pathobject_createfolder(&po, "box", &made, 0), 0);
    write_file(dir + "/box/inside.txt", "i");
    ASSERT_EQ(pathobject_createfolder(&po, "box", &made, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/box/inside.txt"));
    ASSERT_EQ(pathobject_createfolder(&po, "box", &made, 1), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/box"));
    write_file(dir + "/plainfile", "f");
    EXPECT_NE(pathobject_createfolder(&po, "plainfile", &made, 0), 0);
}

TEST(TempFolder, NameAndRenewal)
{
    EXPECT_EQ(pathobject_tempfoldername("com.verdalune.kiv"), "temp64-kiv");
    // The name comes from the part after the last dot and is cut to 19 characters, so a to y ends
    // at s.
    EXPECT_EQ(pathobject_tempfoldername("org.example.abcdefghijklmnopqrstuvwxy"),
              "temp64-abcdefghijklmnopqrs");
    EXPECT_EQ(pathobject_tempfoldername(""), "temp64-Zantiverse");

    int16_t temp = path_tempfolder();
    ASSERT_LT(temp, 0);
    char abs[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(temp, "", abs), 0);
    std::string sys = std::string(abs).substr(strlen("Root:"));
    EXPECT_NE(sys.find("/Verdalune/"), std::string::npos) << sys;
    EXPECT_EQ(sys.substr(sys.rfind('/') + 1), "temp64-kiv");
    // Files of this run survive later calls; a new run starts empty.
    write_file(sys + "/mine.tmp", "m");
    EXPECT_EQ(path_tempfolder(), temp);
    EXPECT_TRUE(std::filesystem::exists(sys + "/mine.tmp"));
    // Stands for the start of a new run: the next path_tempfolder call empties the folder but
    // returns the same id.
    pathobject_tempfolder_reset();
    EXPECT_EQ(path_tempfolder(), temp);
    EXPECT_FALSE(std::filesystem::exists(sys + "/mine.tmp"));
}

} // namespace
