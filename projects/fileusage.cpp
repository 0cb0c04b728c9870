// File-usage reports: each call appends one "#CX" message line to the
// buffer an object was handed with "fileusage".

#include "projects/packages.h"

#include "kiv.h"

#include <cstring>
#include <string>

namespace
{

// Writes the lines that the dependency list later evaluates, each made of "#CX", a verb and its
// arguments. The two reports that take a file's folder first pass the name through prepared, so
// the line carries a folder id where one can be found. The format strings fix the order of the
// atoms, which the verbs in dependencylist.cpp read by position.
t_symbol *cx()
{
    static t_symbol *s = gensym("#CX");
    return s;
}

t_binbuf *buf(void *b)
{
    return static_cast<t_binbuf *>(b);
}

// The name as a report carries it: its last part in a known folder, else
// located on the search path.
t_symbol *prepared(t_symbol *name, int16_t *path)
{
    char text[MAX_PATH_CHARS];
    strncpy_zero(text, name ? name->name : "", MAX_FILENAME_CHARS);
    // With a folder given, only the last part of the name is kept and the folder is left as it is.
    if (*path) {
        char last[MAX_PATH_CHARS];
        path_lastname(text, last);
        return gensym(last);
    }
    int16_t found = 0;
    t_fourcc type = 0;
    char located[MAX_PATH_CHARS];
    // The search gets its own copy, so the name returned stays as given. If nothing is found,
    // *path remains 0.
    strncpy_zero(located, text, MAX_FILENAME_CHARS);
    if (locatefile_extended(located, &found, &type, nullptr, 0) == 0)
        *path = found;
    return gensym(text);
}

} // namespace

extern "C" {

void fileusage_addfile(void *buffer, long flags, t_symbol *name, int16_t path)
{
    if (!buffer)
        return;
    // prepared changes the local path, so the line below must come after it to write the id that
    // was found.
    t_symbol *n = prepared(name, &path);
    binbuf_vinsert(buf(buffer), "sslsl", cx(), gensym("addfile"), flags, n, long(path));
}

void fileusage_addfiletype(void *buffer, long flags, t_symbol *name, int16_t path, uint32_t type)
{
    if (!buffer)
        return;
    t_symbol *n = prepared(name, &path);
    t_symbol *t = nullptr;
    fileformat_filetypetosym(type, &t);
    // A type without a symbol is written as an empty one, which keeps the atom count the same.
    binbuf_vinsert(buf(buffer), "sslsls", cx(), gensym("addfiletype"), flags, n, long(path),
                   t ? t : gensym(""));
}

void fileusage_addfilename(void *buffer, long flags, t_symbol *name)
{
    if (buffer)
        binbuf_vinsert(buf(buffer), "ssls", cx(), gensym("addfilename"), flags, name ? name : gensym(""));
}

void fileusage_addpathname(void *buffer, long flags, t_symbol *name)
{
    if (buffer)
        binbuf_vinsert(buf(buffer), "ssls", cx(), gensym("addpathname"), flags, name ? name : gensym(""));
}

void fileusage_copyfolder(void *buffer, t_symbol *name, long number)
{
    if (buffer)
        binbuf_vinsert(buf(buffer), "sssl", cx(), gensym("copyfolder"), name ? name : gensym(""), number);
}

void fileusage_makefolder(void *buffer, t_symbol *name)
{
    if (buffer)
        binbuf_vinsert(buf(buffer), "sss", cx(), gensym("makefolder"), name ? name : gensym(""));
}

void fileusage_addpackage(void *buffer, t_symbol *name, t_atomarray *subfolders)
{
    if (!buffer || !name)
        return;
    // A package that cannot be found is reported in the console and adds no line.
    if (!packages_getpackagepath(name->name)) {
        error("unable to locate package '%s', could not add to standalone", name->name);
        return;
    }
    std::string detail;
    if (subfolders) {
        // The detail joins the package name and its subfolders: "abc" with "x" and "y" gives
        // "abc_x_y". Atoms that are not symbols are skipped, and without an array the detail is
        // empty.
        detail = name->name;
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(subfolders, &ac, &av);
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == A_SYM)
                detail += std::string("_") + atom_getsym(av + i)->name;
    }
    binbuf_vinsert(buf(buffer), "ssss", cx(), gensym("addpackage"), name, gensym(detail.c_str()));
}

// Here the path precedes the flags, unlike in the file reports.
void fileusage_addfolder(void *buffer, int16_t path, long flags)
{
    if (buffer)
        binbuf_vinsert(buf(buffer), "ssll", cx(), gensym("addfolder"), long(path), flags);
}

} // extern "C"
