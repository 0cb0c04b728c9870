// The kernel's buffered byte stream: single bytes through a 512-byte buffer,
// over a file or over a memory handle, for the old binary patcher reader and
// writer and the sequencer's dump.
#include "kiv.h"
#include "kiv_sysfile.h"
#include "kiv_toolfile.h"

#include <algorithm>
#include <cstring>

// The direction is fixed at creation: toolfile_getc refuses a writing stream and toolfile_putc a
// reading one. A read takes buffer[cur] until cur meets readend, then refill fetches the next
// block; a write appends at writeend until flush empties the buffer. Memory mode reads straight
// from the handle at mempos and bypasses the buffer. Seek, length and free flush a writing stream
// first, since buffered bytes have not reached the file yet. toolfile_burp turns a file reader
// into a memory reader, whose handle toolfile_freedata releases before toolfile_free.
struct _toolfile {
    t_object ob;
    t_filehandle fh;
    char ateof;
    char writing;
    short path;
    long cur;      // next byte of the buffer to read
    long readend;  // end of the buffered input
    long writeend; // end of the buffered output
    unsigned char buffer[512];
    long error;     // -1 after a failed write
    char readerror; // a refill read failed
    t_handle memory;
    long savedlock;
    char memmode;
    long memsize; // the memory mode's bytes
    long mempos;
    long version;
};

namespace
{

t_kivclass *s_class = nullptr;

constexpr long k_size = 512;

// Writes the buffered output; -1 when the write failed.
long flush(t_toolfile *x)
{
    if (!x->writing || x->writeend == 0)
        return 0;
    long rc = 0;
    if (x->memmode) {
        if (x->mempos + x->writeend > x->memsize) {
            if (sysmem_resizehandle(x->memory, x->mempos + x->writeend) != 0)
                rc = -1;
            else
                x->memsize = x->mempos + x->writeend;
        }
        if (!rc) {
            std::memcpy(*x->memory + x->mempos, x->buffer, static_cast<size_t>(x->writeend));
            x->mempos += x->writeend;
        }
    } else {
        t_atom_long count = x->writeend;
        if (sysfile_write(x->fh, &count, x->buffer) != 0 || count != x->writeend)
            rc = -1;
    }
    // Reset after a failed write too; the failure stays on record in x->error, which toolfile_seek
    // does not clear.
    x->writeend = 0;
    if (rc)
        x->error = -1;
    return rc;
}

// Runs only once the buffer is used up, as it overwrites it from the start. A short block is
// normal input; a block of no bytes sets ateof, and further reads fail without touching the file
// until a seek clears it.
bool refill(t_toolfile *x)
{
    if (x->ateof || x->memmode || !x->fh)
        return false;
    t_atom_long count = k_size;
    if (sysfile_read(x->fh, &count, x->buffer) != 0 && count < k_size && count <= 0) {
        // A failing read hands on what it got; none means the end.
        x->readerror = 1;
    }
    x->cur = 0;
    x->readend = count > 0 ? static_cast<long>(count) : 0;
    if (x->readend == 0) {
        x->ateof = 1;
        return false;
    }
    return true;
}

t_toolfile *make()
{
    toolfile_initclass();
    auto *x = s_class ? static_cast<t_toolfile *>(object_alloc(s_class)) : nullptr;
    if (!x)
        return nullptr;
    x->fh = nullptr;
    x->ateof = x->writing = x->readerror = x->memmode = 0;
    x->path = 0;
    x->cur = x->readend = x->writeend = 0;
    x->error = 0;
    x->memory = nullptr;
    x->savedlock = 0;
    x->memsize = x->mempos = 0;
    x->version = 0;
    return x;
}

// The class's free method, reached through object_free. It does not free the memory handle, only
// restores its lock; after toolfile_freedata the pointer is null and there is nothing to restore.
void toolfile_dofree(t_toolfile *x)
{
    if (x->writing)
        flush(x);
    if (x->memmode) {
        if (x->memory)
            sysmem_lockhandle(x->memory, x->savedlock);
        return;
    }
    if (x->fh) {
        sysfile_close(x->fh);
        x->fh = nullptr;
    }
}

} // namespace

void toolfile_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("toolfile", nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)()>(toolfile_dofree)), sizeof(t_toolfile),
                              nullptr, 0);
    if (!c)
        return;
    class_register(gensym("box"), c);
    s_class = c;
}

t_toolfile *toolfile_new(const char *name, short path, t_fourcc type)
{
    if (!name)
        return nullptr;
    t_filehandle fh = nullptr;
    if (type == 0) {
        if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh)
            return nullptr;
    } else {
        if (path_createsysfile(name, path, type, &fh) != 0 || !fh)
            return nullptr;
        // An existing file may be longer than the new output, so its old contents are cut off
        // before the first write.
        sysfile_seteof(fh, 0);
    }
    t_toolfile *x = make();
    if (!x) {
        // No stream owns the file yet, so it is closed here.
        sysfile_close(fh);
        return nullptr;
    }
    x->fh = fh;
    x->path = path;
    x->writing = type != 0;
    return x;
}

t_toolfile *toolfile_fromhandle(t_handle h, long size)
{
    if (!h || size < 0)
        return nullptr;
    t_toolfile *x = make();
    if (!x)
        return nullptr;
    x->memmode = 1;
    x->memory = h;
    // The caller's size may exceed the handle: with size 100 and a 60-byte handle, reading ends
    // after 60 bytes.
    x->memsize = std::min(size, sysmem_handlesize(h));
    x->savedlock = sysmem_lockhandle(h, 1);
    return x;
}

void toolfile_free(t_toolfile *x)
{
    if (x)
        object_free(x);
}

// Returns 0 to 255, or -1 when there is no byte; the unsigned conversion keeps a 0xFF byte apart
// from -1.
long toolfile_getc(t_toolfile *x)
{
    if (!x || x->writing)
        return -1;
    if (x->memmode) {
        if (x->mempos >= x->memsize)
            return -1;
        return static_cast<unsigned char>((*x->memory)[x->mempos++]);
    }
    if (x->cur >= x->readend && !refill(x))
        return -1;
    return x->buffer[x->cur++];
}

long toolfile_fread(t_toolfile *x, char *buffer, long n)
{
    long got = 0;
    while (buffer && got < n) {
        const long c = toolfile_getc(x);
        if (c < 0)
            break;
        buffer[got++] = static_cast<char>(c);
    }
    return got;
}

long toolfile_putc(t_toolfile *x, long byte)
{
    if (!x || !x->writing)
        return -1;
    // A full buffer is written when the next byte arrives, so the 513th byte triggers the first
    // write. If that write fails, the new byte is not taken.
    if (x->writeend >= k_size && flush(x) != 0)
        return -1;
    x->buffer[x->writeend++] = static_cast<unsigned char>(byte);
    return 0;
}

long toolfile_fwrite(t_toolfile *x, const char *buffer, long n)
{
    for (long i = 0; buffer && i < n; i++)
        if (toolfile_putc(x, static_cast<unsigned char>(buffer[i])) != 0)
            return i;
    return n;
}

void toolfile_seek(t_toolfile *x, long position)
{
    if (!x || position < 0)
        return;
    // Pending output belongs at the old position and must be written before the file position
    // moves.
    if (x->writing)
        flush(x);
    if (x->memmode)
        x->mempos = std::min(position, x->memsize);
    else if (x->fh)
        sysfile_setpos(x->fh, SYSFILE_FROMSTART, position);
    x->cur = x->readend = 0;
    x->ateof = x->readerror = 0;
}

long toolfile_error(t_toolfile *x)
{
    return x ? x->error : -1;
}

long toolfile_length(t_toolfile *x)
{
    if (!x)
        return 0;
    if (x->memmode)
        return x->memsize;
    if (x->writing)
        flush(x);
    t_atom_long size = 0;
    if (x->fh)
        sysfile_geteof(x->fh, &size);
    return static_cast<long>(size);
}

// Loads the rest of the file from the stream's position, closes the file and goes on in memory.
// With 512 of 1000 bytes buffered and cur at 100, from is 512 - 412 = 100 and 900 bytes are
// loaded. Later seeks count from that position, not from the start of the file.
void toolfile_burp(t_toolfile *x)
{
    if (!x || x->memmode || x->writing || !x->fh)
        return;
    // The stream's position: what is buffered but not yet taken comes first.
    t_atom_long pos = 0;
    sysfile_getpos(x->fh, &pos);
    sysfile_setpos(x->fh, SYSFILE_FROMSTART, pos - (x->readend - x->cur));
    const t_atom_long from = pos - (x->readend - x->cur);
    t_atom_long size = 0;
    sysfile_geteof(x->fh, &size);
    t_atom_long count = size > from ? size - from : 0;
    t_handle h = sysmem_newhandle(static_cast<long>(count));
    if (h && count > 0) {
        sysfile_read(x->fh, &count, *h);
        // A short read shrinks the handle, so memsize counts only bytes that arrived.
        sysmem_resizehandle(h, static_cast<long>(count > 0 ? count : 0));
    }
    sysfile_close(x->fh);
    x->fh = nullptr;
    x->cur = x->readend = 0;
    x->memmode = 1;
    x->mempos = 0;
    if (!h) {
        x->memory = nullptr;
        x->memsize = 0;
        return;
    }
    x->memory = h;
    x->memsize = sysmem_handlesize(h);
    x->savedlock = sysmem_lockhandle(h, 1);
}

void toolfile_freedata(t_toolfile *x)
{
    if (!x || !x->memory)
        return;
    sysmem_lockhandle(x->memory, 0);
    sysmem_freehandle(x->memory);
    x->memory = nullptr;
    x->memsize = x->mempos = 0;
    x->savedlock = 0;
}

// The version is stored even when refused; 2 and 3 give 0, other values 1.
long toolfile_check(t_toolfile *x, long version)
{
    if (x)
        x->version = version;
    return version == 2 || version == 3 ? 0 : 1;
}

void byteorder_swap_pointer_32(unsigned char *b)
{
    if (b)
        std::reverse(b, b + 4);
}

void byteorder_swap_pointer_64(unsigned char *b)
{
    if (b)
        std::reverse(b, b + 8);
}
