// File handles: files, memory handles and blocks, and windows onto either,
// behind one set of operations.

#include "kernel/files/sysfile_internal.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_symbols.h"
#include "kernel/platform/fsref.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// One call of the operating system moves at most this many bytes.
constexpr uint64_t k_max_transfer = 4294967295ULL;
// Size of the stack buffer in sysfile_spoolcopy_64, and so the most that one pass of its loop
// moves.
constexpr long k_spool_block = 4096;

// A non-null memory field decides which state counts. Memory kinds keep their place in position,
// relative to windowstart, and carry -1 as reference. File kinds leave position alone and use the
// descriptor's own offset.
bool is_memory(const t_filestruct *fh)
{
    return fh->memory != nullptr;
}

bool is_window(const t_filestruct *fh)
{
    return fh->flags & FILEHANDLE_WINDOW;
}

// Goes through the double pointer on each call, because resizing a handle can move its block.
// Don't hold the result across a resize.
char *memory_bytes(const t_filestruct *fh)
{
    return *fh->memory;
}

// Bytes the memory under a memory kind can hold from the window start on.
uint64_t memory_room(const t_filestruct *fh)
{
    uint64_t total =
        (fh->flags & FILEHANDLE_POINTER) ? fh->capacity : (uint64_t)sysmem_handlesize(fh->memory);
    // The comparison keeps the unsigned subtraction from wrapping when the window starts past the
    // end. A 100-byte handle with windowstart 30 has room for 70; with windowstart 120 it has 0.
    return total > fh->windowstart ? total - fh->windowstart : 0;
}

// Returns a negative value when the descriptor can't seek, so callers test for that before using
// it as an offset.
int64_t file_position(const t_filestruct *fh)
{
    return lseek(fh->reference, 0, SEEK_CUR);
}

// Loops because one read may deliver less than asked. The count becomes what really arrived, even
// on an error: asking for 100 with 60 left gives a count of 60 and FSREF_ERR_EOF. A request above
// k_max_transfer is cut to it and still returns 0, so callers must look at the count.
t_kiv_err read_file(t_filestruct *fh, t_atom_long *count, void *bytes)
{
    uint64_t want = std::min<uint64_t>((uint64_t)*count, k_max_transfer);
    uint64_t got = 0;
    while (got < want) {
        ssize_t n = read(fh->reference, (char *)bytes + got, want - got);
        if (n < 0) {
            // A signal arrived before any data moved; nothing is lost by asking again.
            if (errno == EINTR)
                continue;
            *count = (t_atom_long)got;
            return fsref_oserror(errno);
        }
        if (n == 0)
            break;
        got += (uint64_t)n;
    }
    *count = (t_atom_long)got;
    return got < want ? FSREF_ERR_EOF : 0;
}

t_kiv_err write_file(t_filestruct *fh, t_atom_long *count, const void *bytes)
{
    uint64_t want = std::min<uint64_t>((uint64_t)*count, k_max_transfer);
    uint64_t done = 0;
    while (done < want) {
        ssize_t n = write(fh->reference, (const char *)bytes + done, want - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *count = (t_atom_long)done;
            // Stays set for the life of the record. sysfile_close reads it to decide whether the
            // temporary file may replace the target, even if later writes succeed.
            fh->writefailed = 1;
            return fsref_oserror(errno);
        }
        done += (uint64_t)n;
    }
    *count = (t_atom_long)done;
    return 0;
}

// The fields have to start at zero: a null memory means a file kind, a null replacetarget means a
// plain close, and a null object means nobody is told.
t_filestruct *newrecord()
{
    return (t_filestruct *)sysmem_newptrclear(sizeof(t_filestruct));
}

char *copytext(const char *s)
{
    size_t n = strlen(s) + 1;
    char *p = (char *)sysmem_newptr((long)n);
    if (p)
        memcpy(p, s, n);
    return p;
}

} // namespace

// Takes over the descriptor at once: it is closed here if no record can be made, and otherwise by
// sysfile_close unless the flags hold FILEHANDLE_BORROWED.
t_filestruct *sysfile_fromfd(int fd, uint32_t flags)
{
    t_filestruct *fh = newrecord();
    if (!fh) {
        close(fd);
        return nullptr;
    }
    fh->reference = fd;
    fh->flags = flags;
    return fh;
}

// Keeps its own copies of both names, which sysfile_close frees. A set replacetarget switches
// sysfile_close from a plain close to renaming temp over target.
bool sysfile_setreplace(t_filestruct *fh, const char *target, const char *temp)
{
    fh->replacetarget = copytext(target);
    fh->replacetemp = copytext(temp);
    return fh->replacetarget && fh->replacetemp;
}

// The handle stays the caller's: FILEHANDLE_HANDLE makes sysfile_close leave it allocated, unless
// FILEHANDLE_DISPOSE or FILEHANDLE_RESOURCE is set too. On failure *fh is null.
t_kiv_err sysfile_openhandle(char **h, long flags, t_filehandle *fh)
{
    if (!fh)
        return -2;
    *fh = nullptr;
    if (!h)
        return -2;
    t_filestruct *x = newrecord();
    if (!x)
        return -4;
    x->memory = h;
    x->flags = (uint32_t)flags | FILEHANDLE_HANDLE;
    x->size = (uint64_t)sysmem_handlesize(h);
    x->reference = -1;
    *fh = x;
    return 0;
}

t_kiv_err sysfile_openptrsize(char *p, t_atom_long size, long flags, t_filehandle *fh)
{
    if (!fh)
        return -2;
    *fh = nullptr;
    // A caller's block cannot be resized.
    if (flags & FILEHANDLE_GROW)
        return -1;
    if (!p || size < 0)
        return -2;
    t_filestruct *x = newrecord();
    if (!x)
        return -4;
    // An allocated cell holding the pointer gives the block the same double-pointer shape as a
    // handle, so reads and writes need no separate path.
    auto **holder = (char **)sysmem_newptr(sizeof(char *));
    if (!holder) {
        sysmem_freeptr(x);
        return -4;
    }
    *holder = p;
    x->memory = holder;
    x->flags = (uint32_t)flags | FILEHANDLE_POINTER;
    x->size = (uint64_t)size;
    // Size can change later through sysfile_seteof_64, but capacity keeps the block's real length.
    // A 100-byte block can be cut to 40 and set back to 100, while 101 is refused.
    x->capacity = (uint64_t)size;
    x->reference = -1;
    *fh = x;
    return 0;
}

// The start counts from the beginning of the underlying data, not from an earlier window.
// Afterwards fh->size is the window's length and positions count from its start, so the place is
// reset to 0 as well.
void sysfile_subfile_64(t_filehandle fh, uint64_t start, uint64_t size)
{
    if (!fh)
        return;
    fh->flags |= FILEHANDLE_WINDOW;
    fh->windowstart = start;
    fh->size = size;
    fh->position = 0;
    if (!is_memory(fh))
        lseek(fh->reference, (off_t)start, SEEK_SET);
}

// Negative values become 0 before the cast, which would otherwise turn them into huge unsigned
// numbers.
void sysfile_subfile(t_filehandle fh, t_atom_long start, t_atom_long size)
{
    sysfile_subfile_64(fh, (uint64_t)std::max<t_atom_long>(start, 0),
                       (uint64_t)std::max<t_atom_long>(size, 0));
}

// Memory reads that run short return 0 and tell only through the count: with size 100 and position
// 90, asking for 20 gives 10. File reads go to read_file, which reports a short read as
// FSREF_ERR_EOF.
t_kiv_err sysfile_read(t_filehandle fh, t_atom_long *count, void *bytes)
{
    if (!fh || !count || (*count > 0 && !bytes))
        return -2;
    if (*count < 0)
        *count = 0;
    if (is_memory(fh)) {
        uint64_t pos = (uint64_t)std::max<int64_t>(fh->position, 0);
        uint64_t left = fh->size > pos ? fh->size - pos : 0;
        uint64_t n = std::min<uint64_t>((uint64_t)*count, left);
        if (n)
            memcpy(bytes, memory_bytes(fh) + fh->windowstart + pos, n);
        fh->position = (int64_t)(pos + n);
        *count = (t_atom_long)n;
        return 0;
    }
    if (is_window(fh)) {
        int64_t p = file_position(fh);
        // Descriptor offsets are absolute, so the end is too. For a window at 100 of length 50 the
        // end is 150; at offset 140 a request for 20 is cut to 10 and succeeds, and the next read
        // gets FSREF_ERR_EOF.
        uint64_t end = fh->windowstart + fh->size;
        if (p < 0 || (uint64_t)p >= end) {
            *count = 0;
            return FSREF_ERR_EOF;
        }
        *count = (t_atom_long)std::min<uint64_t>((uint64_t)*count, end - (uint64_t)p);
    }
    return read_file(fh, count, bytes);
}

t_kiv_err sysfile_readnocache(t_filehandle fh, t_atom_long *count, void *bytes)
{
    if (!fh || is_memory(fh))
        return sysfile_read(fh, count, bytes);
    // Taken before the read, which moves the offset; the advice below needs the range's start.
    int64_t start = file_position(fh);
    t_kiv_err err = sysfile_read(fh, count, bytes);
    if (start >= 0 && count && *count > 0)
        posix_fadvise(fh->reference, start, *count, POSIX_FADV_DONTNEED);
    return err;
}

// Memory must carry FILEHANDLE_WRITABLE. Past the end it either grows, with FILEHANDLE_GROW, or
// takes what fits and returns 0 with the smaller count. Windows onto files refuse writes.
t_kiv_err sysfile_write(t_filehandle fh, t_atom_long *count, const void *bytes)
{
    if (!fh || !count || (*count > 0 && !bytes))
        return -2;
    if (*count < 0)
        *count = 0;
    if (is_memory(fh)) {
        if (!(fh->flags & FILEHANDLE_WRITABLE))
            return -1;
        uint64_t pos = (uint64_t)std::max<int64_t>(fh->position, 0);
        uint64_t n = (uint64_t)*count;
        uint64_t room = fh->size > pos ? fh->size - pos : 0;
        if (n > room) {
            if (fh->flags & FILEHANDLE_GROW) {
                uint64_t newsize = pos + n;
                // Writing 20 bytes at the end of a full 100-byte handle needs 120, so it is
                // resized to 240 while size becomes 120. sysfile_close trims the spare part.
                if (memory_room(fh) < newsize) {
                    // Doubling keeps a stream of small writes from resizing
                    // on every call.
                    uint64_t want = (fh->windowstart + newsize) * 2;
                    if (want > (uint64_t)LONG_MAX || sysmem_resizehandle(fh->memory, (long)want) != 0)
                        return -1;
                }
                fh->size = newsize;
            } else {
                n = room;
            }
        }
        // The address is fetched only now, after any resize, since the block may have moved.
        if (n)
            memcpy(memory_bytes(fh) + fh->windowstart + pos, bytes, n);
        fh->position = (int64_t)(pos + n);
        *count = (t_atom_long)n;
        return 0;
    }
    if (is_window(fh))
        return -1;
    return write_file(fh, count, bytes);
}

t_kiv_err sysfile_writenocache(t_filehandle fh, t_atom_long *count, const void *bytes)
{
    if (!fh || is_memory(fh) || is_window(fh))
        return -1;
    int64_t start = file_position(fh);
    t_kiv_err err = sysfile_write(fh, count, bytes);
    if (start >= 0 && count && *count > 0) {
        // The pages must reach the disk first, because POSIX_FADV_DONTNEED doesn't drop pages that
        // are still dirty.
        fdatasync(fh->reference);
        posix_fadvise(fh->reference, start, *count, POSIX_FADV_DONTNEED);
    }
    return err;
}

// For memory and windows the recorded size is the answer. A plain file is asked each time, as
// fh->size isn't kept up to date for it.
t_kiv_err sysfile_geteof_64(t_filehandle fh, uint64_t *size)
{
    if (!fh || !size)
        return -2;
    if (is_memory(fh) || is_window(fh)) {
        *size = fh->size;
        return 0;
    }
    struct stat st;
    if (fstat(fh->reference, &st) != 0)
        return fsref_oserror(errno);
    *size = (uint64_t)st.st_size;
    return 0;
}

t_kiv_err sysfile_geteof(t_filehandle fh, t_atom_long *size)
{
    if (!size)
        return -2;
    *size = 0;
    uint64_t s = 0;
    t_kiv_err err = sysfile_geteof_64(fh, &s);
    if (!err)
        *size = (t_atom_long)s;
    return err;
}

// For memory this moves only the logical end and never allocates, even with FILEHANDLE_GROW; a
// size beyond the room gives -1.
t_kiv_err sysfile_seteof_64(t_filehandle fh, uint64_t size)
{
    if (!fh)
        return -2;
    if (is_memory(fh)) {
        if (size > memory_room(fh))
            return -1;
        fh->size = size;
        // Keeps the position within the new end. For a plain file ftruncate leaves the offset
        // where it was.
        if (fh->position > (int64_t)size)
            fh->position = (int64_t)size;
        return 0;
    }
    // A window over a file is read-only: the file under it stays as it is.
    if (is_window(fh))
        return -1;
    if (ftruncate(fh->reference, (off_t)size) != 0) {
        fh->writefailed = 1;
        return fsref_oserror(errno);
    }
    return 0;
}

t_kiv_err sysfile_seteof(t_filehandle fh, t_atom_long size)
{
    return sysfile_seteof_64(fh, (uint64_t)std::max<t_atom_long>(size, 0));
}

// Positions in a window count from its start: offset 130 in a window at 100 reads as 30.
t_kiv_err sysfile_getpos_64(t_filehandle fh, int64_t *position)
{
    if (!fh || !position)
        return -2;
    if (is_memory(fh)) {
        *position = fh->position;
        return 0;
    }
    int64_t p = file_position(fh);
    if (p < 0)
        return fsref_oserror(errno);
    *position = is_window(fh) ? p - (int64_t)fh->windowstart : p;
    return 0;
}

t_kiv_err sysfile_getpos(t_filehandle fh, t_atom_long *position)
{
    if (!position)
        return -2;
    *position = 0;
    int64_t p = 0;
    t_kiv_err err = sysfile_getpos_64(fh, &p);
    if (!err)
        *position = p;
    return err;
}

// Plain files follow lseek and may go past their end. Memory and windows are held between 0 and
// size.
t_kiv_err sysfile_setpos_64(t_filehandle fh, long mode, int64_t offset)
{
    if (!fh)
        return -2;
    if (!is_memory(fh) && !is_window(fh)) {
        if (mode == SYSFILE_ATMARK)
            return 0;
        int whence = mode == SYSFILE_FROMLEOF ? SEEK_END : mode == SYSFILE_FROMMARK ? SEEK_CUR : SEEK_SET;
        if (lseek(fh->reference, (off_t)offset, whence) < 0)
            return fsref_oserror(errno);
        return 0;
    }
    int64_t size = (int64_t)fh->size;
    int64_t ws = (int64_t)fh->windowstart;
    int64_t target;
    switch (mode) {
    case SYSFILE_FROMSTART:
        target = offset < 0 ? 0 : std::min(offset, size);
        break;
    case SYSFILE_FROMLEOF:
        // With size 50, an offset of -10 gives 40, -80 gives 0 and anything positive gives 50.
        target = offset > 0 ? size : std::max<int64_t>(size + offset, 0);
        break;
    case SYSFILE_FROMMARK: {
        // Both kinds are brought to an absolute offset first, so that one clamp serves them. With
        // ws 100, size 50 and raw 120, moving by 40 is held at 150, which gives target 50.
        int64_t raw = is_memory(fh) ? ws + fh->position : file_position(fh);
        if (raw >= ws + size)
            return 0;
        target = std::clamp<int64_t>(raw + offset, ws, ws + size) - ws;
        break;
    }
    default:
        return 0;
    }
    if (is_memory(fh)) {
        fh->position = target;
        return 0;
    }
    if (lseek(fh->reference, (off_t)(ws + target), SEEK_SET) < 0)
        return fsref_oserror(errno);
    return 0;
}

t_kiv_err sysfile_setpos(t_filehandle fh, long mode, t_atom_long offset)
{
    return sysfile_setpos_64(fh, mode, offset);
}

// Copies from the current place of src to that of dst. A count of 0 stands for the full size of
// src, and the loop ends early if src runs out first.
t_kiv_err sysfile_spoolcopy_64(t_filehandle src, t_filehandle dst, uint64_t count)
{
    if (!src || !dst)
        return -2;
    if (count == 0) {
        t_kiv_err err = sysfile_geteof_64(src, &count);
        if (err)
            return err;
    }
    char buf[k_spool_block];
    while (count > 0) {
        t_atom_long n = (t_atom_long)std::min<uint64_t>(count, k_spool_block);
        // The loop goes by n rather than the result: the last block of a file may come with
        // FSREF_ERR_EOF and still hold bytes to write. 10000 bytes go as 4096, 4096 and 1808.
        sysfile_read(src, &n, buf);
        if (n <= 0)
            break;
        t_atom_long w = n;
        sysfile_write(dst, &w, buf);
        if (w <= 0)
            break;
        count -= std::min<uint64_t>((uint64_t)w, count);
    }
    // Ends dst where the copy stopped, so that longer old content leaves no tail behind.
    int64_t end = 0;
    if (sysfile_getpos_64(dst, &end) == 0)
        sysfile_seteof_64(dst, (uint64_t)end);
    return 0;
}

t_kiv_err sysfile_spoolcopy(t_filehandle src, t_filehandle dst, t_atom_long count)
{
    return sysfile_spoolcopy_64(src, dst, (uint64_t)std::max<t_atom_long>(count, 0));
}

// Sizes the handle by the whole length but reads from the current position, so set that to 0 first
// to get everything. When the read fails the handle is still passed out along with the error, and
// the caller has to free it.
t_kiv_err sysfile_readtohandle(t_filehandle fh, char ***h)
{
    if (!fh || !h)
        return -2;
    *h = nullptr;
    uint64_t size = 0;
    t_kiv_err err = sysfile_geteof_64(fh, &size);
    if (err)
        return err;
    if (size > (uint64_t)LONG_MAX)
        return -1;
    char **mem = sysmem_newhandle((long)size);
    if (!mem)
        return -1;
    // Locked so that the block can't move while the read uses its bare address; the earlier lock
    // state is put back afterwards.
    long wasLocked = sysmem_lockhandle(mem, 1);
    t_atom_long n = (t_atom_long)size;
    // Empty input skips the read, since an empty window onto a file would answer with
    // FSREF_ERR_EOF.
    err = size ? sysfile_read(fh, &n, *mem) : 0;
    sysmem_lockhandle(mem, wasLocked);
    *h = mem;
    return err;
}

// Works like sysfile_readtohandle, with a plain block as the result. No terminating zero is added,
// so the bytes can't be used as a C string as they are.
t_kiv_err sysfile_readtoptr(t_filehandle fh, char **p)
{
    if (!fh || !p)
        return -2;
    *p = nullptr;
    uint64_t size = 0;
    t_kiv_err err = sysfile_geteof_64(fh, &size);
    if (err)
        return err;
    if (size > (uint64_t)LONG_MAX - 1)
        return -1;
    // An empty file still gets a block, so that the caller has one to free.
    char *mem = (char *)sysmem_newptr((long)std::max<uint64_t>(size, 1));
    if (!mem)
        return -1;
    t_atom_long n = (t_atom_long)size;
    err = size ? sysfile_read(fh, &n, mem) : 0;
    *p = mem;
    return err;
}

void sysfile_setobject(t_filehandle fh, t_object *o)
{
    if (fh)
        fh->object = o;
}

// Frees the record whatever the result, so the handle must not be used again even after an error.
t_kiv_err sysfile_close(t_filehandle fh)
{
    if (!fh)
        return -2;
    t_kiv_err result = 0;
    if (is_memory(fh)) {
        uint32_t f = fh->flags;
        if (f & FILEHANDLE_POINTER) {
            // Only our holder goes; the caller's block is never freed.
            sysmem_freeptr(fh->memory);
        } else if (!(f & FILEHANDLE_KEEP)) {
            // Gives back what sysfile_write reserved by doubling: 240 allocated bytes holding 120
            // shrink to 120.
            if (f & FILEHANDLE_GROW)
                sysmem_resizehandle(fh->memory, (long)(fh->windowstart + fh->size));
            if ((f & FILEHANDLE_RESOURCE) || !(f & FILEHANDLE_HANDLE) || (f & FILEHANDLE_DISPOSE))
                sysmem_freehandle(fh->memory);
        }
    } else if (!(fh->flags & FILEHANDLE_BORROWED)) {
        if (fh->replacetarget) {
            // The new content replaces the old file only once it is whole.
            bool ok = !fh->writefailed && fsync(fh->reference) == 0;
            // Closed before the rename because close can still report a failed write, and then the
            // old file must stay.
            if (close(fh->reference) != 0)
                ok = false;
            if (ok && rename(fh->replacetemp, fh->replacetarget) != 0) {
                result = fsref_oserror(errno);
                ok = false;
            }
            if (!ok) {
                // The target keeps its old content and no temporary file is left lying around.
                unlink(fh->replacetemp);
                if (!result)
                    result = -1;
            }
        } else if (fh->reference >= 0 && close(fh->reference) != 0 && !(fh->flags & FILEHANDLE_RESFILE)) {
            result = fsref_oserror(errno);
        }
    }
    // Sent after the file work, so the object finds a replaced file already under its final name.
    if (fh->object)
        object_method(fh->object, gensym("fclose"));
    sysmem_freeptr(fh->replacetarget);
    sysmem_freeptr(fh->replacetemp);
    sysmem_freeptr(fh);
    return result;
}
