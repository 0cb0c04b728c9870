/*
 * Fills a menu with the files of one search-path folder and opens the file behind a chosen entry.
 * Both steps share s_table: each enumeration builds a fresh table, and a command is later looked
 * up in it, so a command number counts only against the latest enumeration. The init function puts
 * both steps on the preferences class as methods, through lambdas that drop the receiver.
 */
#include "ui/windows/prefeditors.h"

#include "kiv_fileformat.h"
#include "kiv_globalsym.h"
#include "kiv_jmenu.h"
#include "kiv_locate.h"
#include "kiv_preferences.h"

#include <cstring>

namespace
{

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

bool s_looked = false;
int16_t s_folder = 0;
t_jmenu_enumtable *s_table = nullptr;

// The audio status window has an entry of its own in the Options menu.
long not_an_editor(const char *name, short, t_fourcc, void *)
{
    return std::strstr(name, "Audio Status") ? 1 : 0;
}

} // namespace

void prefeditors_enumerate(t_jmenu *menu, t_jcommand *command)
{
    // The lookup runs once per process, whether or not it succeeds; a folder that appears later is
    // not noticed.
    if (!s_looked) {
        s_looked = true;
        if (nameinpath("preference-editors", &s_folder) != 0)
            s_folder = 0;
    }
    if (!s_folder || !menu)
        return;
    // The previous table is released here because its commands belong to the menu contents being
    // replaced.
    if (s_table)
        jmenu_enumtable_free(s_table);
    s_table = jmenu_enumtable_new();
    t_fourcc types[64];
    short count = 0;
    typelist_make(types, 1, &count);
    jmenu_enumerate_path(menu, command, s_folder, JMENU_ENUMERATE_STRIPSUFFIX | JMENU_ENUMERATE_ELLIPSIS,
                         not_an_editor, types, count, s_table, nullptr);
}

void prefeditors_fromcmd(long command)
{
    post("prefeditors_fromcmd cmd %lx", static_cast<unsigned long>(command));
    char name[MAX_FILENAME_CHARS] = "";
    t_fourcc type = 0;
    short path = 0;
    if (s_table && jmenu_enumerate_getfile(s_table, command, &type, name, &path, nullptr) == 0)
        onecopy_fileload(name, path);
}

void prefeditors_initclass()
{
    if (t_kivclass *k = preferences_class()) {
        class_replacemethod(k,
                            fm(+[](t_object *, t_jmenu *m, t_jcommand *c) { prefeditors_enumerate(m, c); }),
                            "prefeditors_enumerate", A_CANT, 0);
        class_replacemethod(k, fm(+[](t_object *, long command) { prefeditors_fromcmd(command); }),
                            "prefeditors_fromcmd", A_CANT, 0);
    }
}
