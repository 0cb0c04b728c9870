// Fuzzing the collective reader: any byte string is either refused with a
// reason or read into entries whose bytes all lie inside the entry data,
// apart from each other, under names that stay inside a folder; such a
// directory written again reads back the same.
#include "kiv.h"

#include "kernel/object/startup.h"
#include "projects/xpcoll_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

long read_bytes(const uint8_t *data, size_t size, std::vector<t_xpcoll_record> &out, std::string &why)
{
    // A private copy: the reader must not read past it (the address
    // sanitizer watches the block's end).
    char *copy = static_cast<char *>(malloc(size ? size : 1));
    if (size)
        memcpy(copy, data, size);
    t_filehandle fh = nullptr;
    long r = -99;
    if (sysfile_openptrsize(copy, t_atom_long(size), 0, &fh) == 0) {
        r = xpcoll_format_readdirectory(fh, out, why, nullptr);
        sysfile_close(fh);
    }
    free(copy);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<t_xpcoll_record> entries;
    std::string why;
    if (read_bytes(data, size, entries, why) != 0) {
        if (why.empty() || !entries.empty())
            abort();
        return 0;
    }
    for (const t_xpcoll_record &r : entries) {
        if (r.hasname && !xpcoll_format_safename(r.name))
            abort();
        if (r.size && (r.offset < XPCOLL_HEADERSIZE || uint64_t(r.offset) + r.size > size))
            abort();
    }
    // The same directory written over the same entry data reads back alike.
    size_t diroffset = 0;
    for (int i = 8; i < 16; i++)
        diroffset = (diroffset << 8) | data[i];
    std::string file(reinterpret_cast<const char *>(data), diroffset);
    file.replace(0, 4, "kv@c");
    std::vector<const t_xpcoll_record *> list;
    for (const t_xpcoll_record &r : entries)
        list.push_back(&r);
    char **h = sysmem_newhandle(0);
    t_filehandle fh = nullptr;
    sysfile_openhandle(h, FILEHANDLE_WRITABLE | FILEHANDLE_GROW | FILEHANDLE_KEEP, &fh);
    t_atom_long n = t_atom_long(file.size());
    sysfile_write(fh, &n, file.data());
    if (xpcoll_format_end(fh, list) != 0)
        abort();
    t_atom_long eof = 0;
    sysfile_geteof(fh, &eof);
    std::string written(*h, size_t(eof));
    sysfile_close(fh);
    sysmem_freehandle(h);
    std::vector<t_xpcoll_record> back;
    if (read_bytes(reinterpret_cast<const uint8_t *>(written.data()), written.size(), back, why) != 0)
        abort();
    if (back.size() != entries.size())
        abort();
    for (size_t i = 0; i < back.size(); i++)
        if (back[i].name != entries[i].name || back[i].size != entries[i].size ||
            back[i].offset != entries[i].offset || back[i].flags != entries[i].flags ||
            back[i].moddate != entries[i].moddate)
            abort();
    return 0;
}
