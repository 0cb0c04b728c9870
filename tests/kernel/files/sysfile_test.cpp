// File handles over memory handles, memory blocks, files and windows.
#include "files_test_support.h"
#include "kiv_toolfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// Runs one set of calls (open, position, read, write, close) against memory handles, raw blocks, a
// window into a disk file and plain disk files. The count given to a read or write goes in as the
// amount wanted and comes back as the amount moved, so it is set again before the next transfer.
// Memory sources are built inside the tests, while the disk tests share a fixture that supplies a
// new folder and its id. Several tests look at the data again after the close, because closing can
// still trim or free the memory behind the file handle.
char **handle_of(const std::string &bytes)
{
    char **h = sysmem_newhandle((long)bytes.size());
    // An empty string skips the copy, so *h is not used for a handle of size zero.
    if (!bytes.empty())
        memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// A short read from memory is not an error: asking for 20 of 10 bytes returns 0 with n cut to 10,
// and a read at the end returns 0 with n at 0. Disk files answer SYSFILE_EOF_ERR instead.
TEST(SysfileMemory, ReadingPastTheEndGivesWhatIsThere)
{
    char **h = handle_of("0123456789");
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    EXPECT_EQ(fh->flags & FILEHANDLE_HANDLE, (uint32_t)FILEHANDLE_HANDLE);
    char buf[32];
    t_atom_long n = 20;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // The first read left 10 in n, so the request has to be stated anew.
    n = 20;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    // Flags 0: the caller's handle is left to the caller, whole.
    EXPECT_EQ(sysmem_handlesize(h), 10);
    EXPECT_EQ(std::string(*h, 10), "0123456789");
    sysmem_freehandle(h);
}

TEST(SysfileMemory, PositioningIsClampedToTheData)
{
    char **h = sysmem_newhandleclear(50);
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    // The rows run on one open handle, so their order matters for the relative modes. FROMLEOF -10
    // leaves the mark at 40, from which FROMMARK -15 gives 25, and then +100 stops at 50. ATMARK
    // ignores its offset and stays at 50.
    const struct {
        long mode;
        t_atom_long offset;
        t_atom_long want;
    } cases[] = {
        {SYSFILE_FROMSTART, 80, 50}, {SYSFILE_FROMSTART, -5, 0},  {SYSFILE_FROMSTART, 20, 20},
        {SYSFILE_FROMLEOF, -70, 0},  {SYSFILE_FROMLEOF, 10, 50},  {SYSFILE_FROMLEOF, -10, 40},
        {SYSFILE_FROMMARK, -15, 25}, {SYSFILE_FROMMARK, 100, 50}, {SYSFILE_ATMARK, -10, 50},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sysfile_setpos(fh, c.mode, c.offset), 0);
        // No row expects -1, so a getpos that stores nothing shows up as a failure.
        t_atom_long pos = -1;
        EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
        EXPECT_EQ(pos, c.want) << "mode " << c.mode << " offset " << c.offset;
    }
    sysfile_close(fh);
    sysmem_freehandle(h);
}

TEST(SysfileMemory, WritingGrowsOrStopsAtTheSize)
{
    std::string text(30, 'x');
    // Growing: 30 bytes into an 8-byte handle.
    char **grow = sysmem_newhandleclear(8);
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(grow, FILEHANDLE_WRITABLE | FILEHANDLE_GROW, &fh), 0);
    t_atom_long n = 30;
    EXPECT_EQ(sysfile_write(fh, &n, text.data()), 0);
    EXPECT_EQ(n, 30);
    t_atom_long size = 0;
    sysfile_geteof(fh, &size);
    EXPECT_EQ(size, 30);
    // While open, the grown handle has spare room, 60 bytes for 30 of data. The end of file, not
    // the handle size, tells how much is valid.
    EXPECT_EQ(sysmem_handlesize(grow), 60);
    sysfile_close(fh);
    // Closing trims the spare room away, so the handle's size equals the data again.
    EXPECT_EQ(sysmem_handlesize(grow), 30);
    sysmem_freehandle(grow);

    // Not growing: only what fits is written and reported.
    char **fixed = sysmem_newhandleclear(8);
    ASSERT_EQ(sysfile_openhandle(fixed, FILEHANDLE_WRITABLE, &fh), 0);
    // Starting at 3 in an 8-byte handle leaves room for 5 of the 30 bytes.
    sysfile_setpos(fh, SYSFILE_FROMSTART, 3);
    n = 30;
    EXPECT_EQ(sysfile_write(fh, &n, text.data()), 0);
    EXPECT_EQ(n, 5);
    sysfile_close(fh);
    EXPECT_EQ(std::string(*fixed, 8), std::string(3, '\0') + "xxxxx");
    sysmem_freehandle(fixed);

    // Read-only memory refuses writes.
    char **ro = sysmem_newhandleclear(8);
    ASSERT_EQ(sysfile_openhandle(ro, 0, &fh), 0);
    n = 4;
    EXPECT_EQ(sysfile_write(fh, &n, "abcd"), -1);
    EXPECT_EQ(std::string(*ro, 4), std::string(4, '\0'));
    sysfile_close(fh);
    sysmem_freehandle(ro);
}

TEST(SysfileMemory, CloseKeepsOrFreesTheHandleAsAsked)
{
    // With KEEP the handle is neither freed nor trimmed.
    char **h = sysmem_newhandleclear(8);
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, FILEHANDLE_WRITABLE | FILEHANDLE_GROW | FILEHANDLE_KEEP, &fh), 0);
    t_atom_long n = 30;
    // The temporary string lives until the end of this statement, long enough for the write to
    // copy from it.
    sysfile_write(fh, &n, std::string(30, 'k').data());
    sysfile_close(fh);
    EXPECT_EQ(sysmem_handlesize(h), 60);
    sysmem_freehandle(h);

    // With DISPOSE the handle goes with the file handle (a leak checker
    // would report it otherwise).
    char **gone = sysmem_newhandleclear(8);
    // After the close the handle no longer exists, so it must be neither read nor freed here.
    ASSERT_EQ(sysfile_openhandle(gone, FILEHANDLE_DISPOSE, &fh), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
}

// A raw block belongs to the caller and cannot be moved to a larger place, so asking for GROW
// makes the open itself fail.
TEST(SysfileMemory, BlocksCannotGrow)
{
    char block[16] = "abcdefghijklmno";
    // Starts as a non-null dummy, so the check below proves that a failed open stores null.
    t_filehandle fh = reinterpret_cast<t_filehandle>(1);
    EXPECT_EQ(sysfile_openptrsize(block, 16, FILEHANDLE_WRITABLE | FILEHANDLE_GROW, &fh), -1);
    EXPECT_EQ(fh, nullptr);
    ASSERT_EQ(sysfile_openptrsize(block, 16, FILEHANDLE_WRITABLE, &fh), 0);
    t_atom_long n = 40;
    // From position 10 of 16 only 6 bytes fit, and the write leaves the mark at 16.
    sysfile_setpos(fh, SYSFILE_FROMSTART, 10);
    EXPECT_EQ(sysfile_write(fh, &n, std::string(40, 'Z').data()), 0);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(sysfile_seteof(fh, 17), -1);
    // Lowering the end to 4 pulls the mark back from 16 to 4. The bytes beyond it are not erased,
    // as the final comparison of all 16 shows.
    EXPECT_EQ(sysfile_seteof(fh, 4), 0);
    t_atom_long pos = 0;
    sysfile_getpos(fh, &pos);
    EXPECT_EQ(pos, 4);
    sysfile_close(fh);
    EXPECT_EQ(std::string(block, 16), "abcdefghijZZZZZZ");
}

// An owner that counts the handles closed on it, as a collective counts its
// open entries.
struct CloseCounter {
    // Being the first member, the header has the same address as the whole struct, so the pointer
    // from object_alloc serves as both.
    t_object ob;
    // Not set before use: the expected count of 2 rests on object_alloc returning zeroed memory.
    long closed;
};
// Outlives the test, so running it again in the same process does not register the class twice.
t_kivclass *s_counter_class = nullptr;

void *counter_fclose(CloseCounter *x)
{
    x->closed++;
    return nullptr;
}

// Closing a file handle sends "fclose" to the object set on it. Two rounds with one owner show
// that each close is counted once.
TEST(SysfileMemory, TheAttachedObjectHearsOfTheClose)
{
    if (!s_counter_class) {
        s_counter_class =
            class_new("sysfile_test_counter", nullptr, nullptr, (long)sizeof(CloseCounter), nullptr, 0);
        class_addmethod(s_counter_class,
                        reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(counter_fclose)), "fclose",
                        A_CANT, 0);
        class_register(gensym("nobox"), s_counter_class);
    }
    auto *owner = (CloseCounter *)object_alloc(s_counter_class);
    ASSERT_NE(owner, nullptr);
    char block[4] = {1, 2, 3, 4};
    for (int i = 0; i < 2; i++) {
        t_filehandle fh = nullptr;
        ASSERT_EQ(sysfile_openptrsize(block, 4, 0, &fh), 0);
        sysfile_setobject(fh, &owner->ob);
        sysfile_close(fh);
    }
    EXPECT_EQ(owner->closed, 2);
    // The owner goes last, since closing a handle calls into it.
    object_free(owner);
}

class SysfileOnDisk : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = fresh_folder("sysfile");
        id = folder_id(dir);
        // A valid folder id is negative here. A failed assertion in SetUp keeps the test body from
        // running.
        ASSERT_LT(id, 0);
    }
    // Returns null when the open fails. ASSERT macros cannot be used in a function that returns a
    // value, so callers check the result themselves.
    t_filehandle open(const std::string &name, short perm = PATH_READ_PERM)
    {
        t_filehandle fh = nullptr;
        EXPECT_EQ(path_opensysfile(name.c_str(), id, &fh, perm), 0) << name;
        return fh;
    }
    std::string dir;
    int16_t id = 0;
};

TEST_F(SysfileOnDisk, WindowOverAFileIsConfinedAndReadOnly)
{
    std::string bytes;
    // The letters repeat every 26 bytes, so offset 1000 holds 'm' (1000 % 26 = 12) and a window
    // wrongly starting at 0 would read 'a'.
    for (int i = 0; i < 2000; i++)
        bytes += char('a' + i % 26);
    write_file(dir + "/big.bin", bytes);
    t_filehandle fh = open("big.bin");
    ASSERT_NE(fh, nullptr);
    sysfile_subfile(fh, 1000, 100);
    t_atom_long size = 0, pos = -1;
    EXPECT_EQ(sysfile_geteof(fh, &size), 0);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
    EXPECT_EQ(pos, 0);
    char buf[200];
    // Reading past the window's end succeeds with what was left, 100 of 150. Only the next read,
    // with nothing left, reports the end.
    t_atom_long n = 150;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(n, 100);
    EXPECT_EQ(std::string(buf, 100), bytes.substr(1000, 100));
    n = 10;
    EXPECT_EQ(sysfile_read(fh, &n, buf), SYSFILE_EOF_ERR);
    EXPECT_EQ(n, 0);
    // Positions count from the window and stay inside it.
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 40), 0);
    sysfile_getpos(fh, &pos);
    EXPECT_EQ(pos, 40);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMMARK, -500), 0);
    sysfile_getpos(fh, &pos);
    EXPECT_EQ(pos, 0);
    n = 3;
    EXPECT_EQ(sysfile_write(fh, &n, "xyz"), -1);
    EXPECT_EQ(sysfile_seteof(fh, 10), -1);
    sysfile_close(fh);
    EXPECT_EQ(read_file(dir + "/big.bin"), bytes);
}

// The error comes together with valid data: 3 of the 10 bytes asked for are in the buffer, so a
// caller must look at n before discarding the result.
TEST_F(SysfileOnDisk, ShortReadOfAFileReportsTheEnd)
{
    write_file(dir + "/short.txt", "abc");
    t_filehandle fh = open("short.txt");
    ASSERT_NE(fh, nullptr);
    char buf[16];
    t_atom_long n = 10;
    EXPECT_EQ(sysfile_read(fh, &n, buf), SYSFILE_EOF_ERR);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    sysfile_close(fh);
}

TEST_F(SysfileOnDisk, SpoolCopyFromThePositionCutsTheDestination)
{
    write_file(dir + "/src.txt", "0123456789");
    write_file(dir + "/dst.txt", "a much longer old content");
    t_filehandle src = open("src.txt");
    t_filehandle dst = open("dst.txt", PATH_RW_PERM);
    ASSERT_TRUE(src && dst);
    // The copy starts at the source's mark, so 6 bytes arrive, and the 25-byte destination is cut
    // to those 6.
    sysfile_setpos(src, SYSFILE_FROMSTART, 4);
    EXPECT_EQ(sysfile_spoolcopy(src, dst, 0), 0);
    sysfile_close(src);
    sysfile_close(dst);
    EXPECT_EQ(read_file(dir + "/dst.txt"), "456789");
}

TEST_F(SysfileOnDisk, ReadToHandleAndBlock)
{
    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end.
    write_file(dir + "/data.bin", std::string("\0\1\2\3", 4));
    t_filehandle fh = open("data.bin");
    char **h = nullptr;
    ASSERT_EQ(sysfile_readtohandle(fh, &h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 4);
    EXPECT_EQ(std::string(*h, 4), std::string("\0\1\2\3", 4));
    sysmem_freehandle(h);
    // Rewinding lets the second read see the whole file, wherever the first one left the mark.
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    char *p = nullptr;
    ASSERT_EQ(sysfile_readtoptr(fh, &p), 0);
    EXPECT_EQ(std::string(p, 4), std::string("\0\1\2\3", 4));
    sysmem_freeptr(p);
    sysfile_close(fh);
}

TEST_F(SysfileOnDisk, OpeningMissingFilesAndFoldersFails)
{
    t_filehandle fh = nullptr;
    EXPECT_NE(path_opensysfile("missing.txt", id, &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(fh, nullptr);
    // Something of that name now exists, so the failure below is about its being a folder.
    std::filesystem::create_directory(dir + "/folder");
    EXPECT_NE(path_opensysfile("folder", id, &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(fh, nullptr);
    EXPECT_NE(path_opensysfile("x", -32000, &fh, PATH_READ_PERM), 0);
    // A name of 2,048 bytes or more is refused before the disk is asked.
    std::string long_name(2100, 'n');
    EXPECT_NE(path_opensysfile(long_name.c_str(), id, &fh, PATH_READ_PERM), 0);
    EXPECT_NE(path_createsysfile(long_name.c_str(), id, 0, &fh), 0);
    EXPECT_EQ(fh, nullptr);
}

TEST_F(SysfileOnDisk, ToolFileReadsByteByByteThenEnds)
{
    write_file(dir + "/tool.bin", std::string("\xff\0A", 3));
    t_toolfile *t = toolfile_new("tool.bin", id, 0);
    ASSERT_NE(t, nullptr);
    // Bytes come back as 0 to 255, which keeps 0xFF apart from the -1 that marks the end. The end
    // is reported again on further calls.
    EXPECT_EQ(toolfile_getc(t), 255);
    EXPECT_EQ(toolfile_getc(t), 0);
    EXPECT_EQ(toolfile_getc(t), 'A');
    EXPECT_EQ(toolfile_getc(t), -1);
    EXPECT_EQ(toolfile_getc(t), -1);
    toolfile_free(t);
    EXPECT_EQ(toolfile_new("missing.bin", id, 0), nullptr);
    // Files here have no second fork: opening it fails and hands nothing back.
    t_filehandle fh = reinterpret_cast<t_filehandle>(1);
    EXPECT_NE(path_openressysfile("tool.bin", id, &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(fh, nullptr);
    // Nor by reference number, nor made anew; the file stays as it was.
    short ref = 7;
    // The preset 7 must be replaced by -1, so a caller cannot mistake an old number for an open
    // file.
    EXPECT_NE(path_openresfile("tool.bin", id, &ref, PATH_READ_PERM), 0);
    EXPECT_EQ(ref, -1);
    fh = reinterpret_cast<t_filehandle>(1);
    EXPECT_NE(path_createressysfile("tool.bin", id, KIV_FOURCC('T', 'E', 'X', 'T'), &fh), 0);
    EXPECT_EQ(fh, nullptr);
    EXPECT_EQ(read_file(dir + "/tool.bin"), std::string("\xff\0A", 3));
}

} // namespace
