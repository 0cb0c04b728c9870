/*
 * Routes requests for file panels, the text editor, windows, keys and menu marks to the installed
 * table. Each wrapper loads the table once and tests both it and its own entry, so a partly filled
 * table works. The fallbacks differ by kind: 1 for the panels, 0 or null for the other calls that
 * return something, and no action for the rest.
 */
#include "kernel/seams/windows_services.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_windows_services> s_table;

const t_windows_services *table()
{
    return s_table.get();
}
} // namespace

void windows_services_set(const t_windows_services *s)
{
    s_table.set(s);
}

const t_windows_services *windows_services_get(void)
{
    // An installed table may still have null entries, so a caller that uses it directly must test
    // each one.
    return table();
}

short windows_getfile(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                      short startfolder, const char *message, const char *prompt)
{
    const t_windows_services *t = table();
    return (t && t->getfile) ? t->getfile(name, path, type, types, count, startfolder, message, prompt) : 1;
}

short windows_savefile(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                       short startfolder, const char *proposedname, const char *prompt, const char *message,
                       long autosuffix)
{
    const t_windows_services *t = table();
    // The order here is prompt, then message, the reverse of getfile. Both are plain strings, so a
    // swap would compile unnoticed.
    return (t && t->savefile) ? t->savefile(name, path, type, types, count, startfolder, proposedname, prompt,
                                            message, autosuffix)
                              : 1;
}

short windows_choosefolder(short *path, short startfolder)
{
    const t_windows_services *t = table();
    return (t && t->choosefolder) ? t->choosefolder(path, startfolder) : 1;
}

void windows_jed_binbuf(struct _binbuf *b)
{
    const t_windows_services *t = table();
    if (t && t->jed_binbuf)
        t->jed_binbuf(b);
}

long windows_jed_openfile(const char *name, short path)
{
    const t_windows_services *t = table();
    return t && t->jed_openfile ? t->jed_openfile(name, path) : 0;
}

void windows_iterate(long (*fn)(t_object *window, void *data), void *data)
{
    const t_windows_services *t = table();
    // A null fn also ends here and never reaches the installed walk.
    if (t && t->window_iterate && fn)
        t->window_iterate(fn, data);
}

t_object *windows_jed_open(void)
{
    const t_windows_services *t = table();
    return t && t->jed_open ? t->jed_open() : nullptr;
}

t_symbol *windows_nextuntitled(void)
{
    const t_windows_services *t = table();
    return t && t->nextuntitled ? t->nextuntitled() : nullptr;
}

long windows_getcurrentmodifiers(void)
{
    const t_windows_services *t = table();
    return t && t->getcurrentmodifiers ? t->getcurrentmodifiers() : 0;
}

long windows_menu_command_setstate(t_symbol *command, long state)
{
    const t_windows_services *t = table();
    return t && t->menu_command_setstate ? t->menu_command_setstate(command, state) : 0;
}

short windows_getfiles(struct _jdialog_filerecord **records, long *count, const t_fourcc *types,
                       long typecount, short startfolder, const char *message, const char *prompt)
{
    const t_windows_services *t = table();
    if (t && t->getfiles)
        return t->getfiles(records, count, types, typecount, startfolder, message, prompt);
    // Unlike the single-file panels, this fallback clears its outputs, and it accepts a null
    // pointer for either.
    if (records)
        *records = nullptr;
    if (count)
        *count = 0;
    return 1;
}
