// Byte-wise reading for the old readers that walk a file one byte at a
// time: the file is read whole once, so each byte costs no system call.
#include "kiv_memory.h"
#include "kiv_path.h"
#include "kiv_sysfile.h"

struct _toolfile {
    char *bytes;
    t_atom_long size;
    t_atom_long position;
};

t_toolfile *toolfile_new(const char *name, short path, long)
{
    t_filehandle fh = nullptr;
    if (!name || path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh)
        return nullptr;
    char *bytes = nullptr;
    t_atom_long size = 0;
    const bool ok = sysfile_geteof(fh, &size) == 0 && sysfile_readtoptr(fh, &bytes) == 0;
    sysfile_close(fh);
    if (!ok) {
        sysmem_freeptr(bytes);
        return nullptr;
    }
    auto *t = static_cast<t_toolfile *>(sysmem_newptrclear(sizeof(t_toolfile)));
    if (!t) {
        sysmem_freeptr(bytes);
        return nullptr;
    }
    t->bytes = bytes;
    t->size = bytes ? size : 0;
    return t;
}

long toolfile_getc(t_toolfile *file)
{
    if (!file || file->position >= file->size)
        return -1;
    return static_cast<unsigned char>(file->bytes[file->position++]);
}

void toolfile_free(t_toolfile *file)
{
    if (!file)
        return;
    sysmem_freeptr(file->bytes);
    sysmem_freeptr(file);
}
