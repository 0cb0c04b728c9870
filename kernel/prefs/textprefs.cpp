// Text preference files: messages to the global receiver `kiv`, written from
// a message buffer and read back by loading the file, which sends each
// message to its receiver.

#include "kernel/files/path_services.h"
#include "kernel/prefs/textprefs_services.h"
#include "kiv_atoms.h"
#include "kiv_memory.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_prefs.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');

// Posts a message to the console and returns -1 whatever the cause. textpreferences_read goes
// through it when kind is nonzero, so the caller gets -1 in place of the error from
// preferences_path.
short default_request()
{
    bug("textprefernces_default: not longer supported");
    return -1;
}

// The atoms of a format ("s" symbol, "l" 32-bit integer, "f" float at single
// precision, "o" object; other letters skipped) and its arguments.
void atoms_of(std::vector<t_atom> &atoms, const char *fmt, va_list ap)
{
    // A null format counts as an empty one and yields no atoms, so the argument list is never
    // touched.
    for (const char *p = fmt ? fmt : ""; *p; p++) {
        t_atom a;
        switch (*p) {
        case 's':
            atom_setsym(&a, va_arg(ap, t_symbol *));
            break;
        case 'l':
            // Reads an int, so callers must pass an int and cast a wider long before the call.
            atom_setlong(&a, va_arg(ap, int));
            break;
        case 'f':
            // A float passed through variable arguments arrives as a double, so it is read as one
            // and then narrowed.
            atom_setfloat(&a, (float)va_arg(ap, double));
            break;
        case 'o':
            atom_setobj(&a, va_arg(ap, t_object *));
            break;
        default:
            // Skips the append below as well and takes no argument, so "s l" reads two arguments
            // and gives two atoms, the space giving none.
            continue;
        }
        atoms.push_back(a);
    }
}

void insert(struct _binbuf *b, std::vector<t_atom> &atoms)
{
    textprefs_services *svc = textprefs_services_get();
    if (!b || !svc->buffer_insert || atoms.empty())
        return;
    // The selector argument stays null because the whole message, its first word included, is
    // already in the atoms.
    svc->buffer_insert(b, nullptr, (long)atoms.size(), atoms.data());
}

// Appends at the end, so it must run on the empty vector, before any other atom, for the receiver
// to come first.
void with_receiver(std::vector<t_atom> &atoms)
{
    t_atom kiv;
    atom_setsym(&kiv, gensym("kiv"));
    atoms.push_back(kiv);
}

} // namespace

textprefs_services *textprefs_services_get()
{
    // The one shared table starts with null pointers and is handed out writable. Its entries are
    // filled in through this pointer, so users test an entry before calling it.
    static textprefs_services s_services{};
    return &s_services;
}

// A nonzero skip returns 0 with nothing looked up or loaded. Otherwise the file is sought in the
// preferences folder only, and kind decides whether a failed lookup also posts a message.
short textpreferences_read(const char *filename, short skip, short kind)
{
    if (skip)
        return 0;
    int16_t folder = 0;
    short err = preferences_path(nullptr, 1, &folder);
    if (err)
        return kind ? default_request() : err;
    char name[256];
    snprintf(name, sizeof name, "%s", filename ? filename : "");
    t_pathobject po;
    t_fileref ref;
    // The path object and file reference only test that the name resolves inside the folder. The
    // load below uses the name and folder again. An empty name stops here before either is made.
    if (!name[0] || pathobject_frompath(&po, folder) != 0 || pathobject_getfileref_name(&po, &ref, name) != 0)
        return kind ? default_request() : -1;
    path_services *svc = path_services_get();
    // Without the loader the messages cannot be sent: nothing was read.
    if (!svc->loadfile)
        return -1;
    // The default path is put back after the load whether or not it succeeded, so a change made
    // while loading does not reach the caller.
    int16_t saved = path_getdefault();
    short loaded = svc->loadfile(name, folder);
    path_restoredefault(saved);
    return loaded == 0 ? 0 : -1;
}

// May return null. The add functions ignore a null buffer and textpreferences_close answers -1 for
// it, so a caller can run the whole sequence and test only the last result.
struct _binbuf *textpreferences_open(void)
{
    textprefs_services *svc = textprefs_services_get();
    return svc->buffer_new ? svc->buffer_new() : nullptr;
}

// With format "sl", a selector and 3, the buffer receives three atoms: kiv, the selector, 3.
void textpreferences_add(struct _binbuf *b, const char *fmt, ...)
{
    std::vector<t_atom> atoms;
    with_receiver(atoms);
    va_list ap;
    va_start(ap, fmt);
    atoms_of(atoms, fmt, ap);
    va_end(ap);
    insert(b, atoms);
}

// Adds no receiver, so the first argument is the first word of the message as written.
void textpreferences_addraw(struct _binbuf *b, const char *fmt, ...)
{
    std::vector<t_atom> atoms;
    va_list ap;
    va_start(ap, fmt);
    atoms_of(atoms, fmt, ap);
    va_end(ap);
    insert(b, atoms);
}

// Puts two words before the arguments: format "sl" with a name and 1 gives kiv, setoption, the
// name, 1.
void textpreferences_addoption(struct _binbuf *b, const char *fmt, ...)
{
    std::vector<t_atom> atoms;
    with_receiver(atoms);
    t_atom sel;
    atom_setsym(&sel, gensym("setoption"));
    atoms.push_back(sel);
    va_list ap;
    va_start(ap, fmt);
    atoms_of(atoms, fmt, ap);
    va_end(ap);
    insert(b, atoms);
}

void textpreferences_addrect(struct _binbuf *buf, const char *selector, long a, long b, long c, long d)
{
    std::vector<t_atom> atoms;
    with_receiver(atoms);
    t_atom x;
    atom_setsym(&x, gensym(selector ? selector : ""));
    atoms.push_back(x);
    for (long v : {a, b, c, d}) {
        atom_setlong(&x, v);
        atoms.push_back(x);
    }
    insert(buf, atoms);
}

// Takes over the buffer: past the null test it is released on success and failure alike, where a
// free function is installed, so the caller must not use it again. The file is created only after
// the text was made, so a failed conversion leaves an existing file alone.
short textpreferences_close(struct _binbuf *b, const char *filename, int16_t path)
{
    textprefs_services *svc = textprefs_services_get();
    if (!b)
        return -1;
    short err = 0;
    char **text = sysmem_newhandle(0);
    long size = 0;
    if (!text || !svc->buffer_totext || svc->buffer_totext(b, &text, &size) != 0)
        err = -1;
    if (svc->buffer_free)
        svc->buffer_free(b);
    if (!err) {
        t_filehandle fh = nullptr;
        err = path_createsysfile(filename, path, k_text, &fh);
        if (!err) {
            t_atom_long n = size;
            // The lock keeps *text in place during the write, and the earlier lock state is
            // restored afterwards.
            long locked = sysmem_lockhandle(text, 1);
            // n goes in as the bytes wanted and comes back as the bytes written, so a short write
            // counts as a failure too. Empty text skips the write.
            if (size > 0 && (sysfile_write(fh, &n, *text) != 0 || n != size))
                err = -1;
            // Cuts off what remains of a longer earlier file: 300 bytes written over 500 would
            // otherwise keep the last 200.
            if (!err && sysfile_seteof(fh, size) != 0)
                err = -1;
            sysmem_lockhandle(text, locked);
            // The file is closed even after a failed write, and the result of closing is returned
            // only if nothing failed before it.
            short closed = (short)sysfile_close(fh);
            if (!err)
                err = closed;
        }
    }
    if (text)
        sysmem_freehandle(text);
    return err;
}
