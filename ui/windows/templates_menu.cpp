// The templates menu, rebuilt from the package folders each time it is asked
// for, so that templates saved since show up.
#include "ui/windows/templates_menu.h"

#include "kernel/files/files_seams.h"
#include "kiv_fileformat.h"

namespace
{
constexpr long k_maxfolders = 256;
t_jmenu_enumtable *s_table = nullptr;
t_jcommand *s_command = nullptr;
} // namespace

void templates_enumerate(t_jmenu *menu, t_jcommand *command)
{
    int16_t ids[k_maxfolders];
    const long n = filesseam_packages_createsubpathlist("templates", 0, ids, k_maxfolders);
    // Returning before the table is touched keeps the old lines and the table behind them
    // together.
    if (n <= 0)
        return;
    // A pointer got earlier from templates_enumtable is dead after this, so callers must fetch it
    // again after each filling.
    if (s_table)
        jmenu_enumtable_free(s_table);
    s_table = jmenu_enumtable_new();
    t_fourcc types[64];
    short ntypes = 0;
    typelist_make(types, 0x1, &ntypes);
    const long base = JMENU_ENUMERATE_RECURSE | JMENU_ENUMERATE_STRIPSUFFIX;
    // The second test keeps the loop inside ids should the count come back above 256.
    for (long i = 0; i < n && i < k_maxfolders; i++) {
        jmenu_enumerate_path(menu, command, ids[i], i == 0 ? base : base | JMENU_ENUMERATE_KEEP, nullptr,
                             types, ntypes, s_table, "templates");
        // Each refill passes here again, so a folder the command already watches is skipped; a
        // null command fills the menu without watching.
        if (command && !jcommand_iswatchingpath(command, ids[i]))
            jcommand_watchpath(command, ids[i]);
    }
    s_command = command;
}

t_jmenu_enumtable *templates_enumtable(void)
{
    return s_table;
}
