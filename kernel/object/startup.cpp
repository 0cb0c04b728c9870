#include "kernel/object/startup.h"

#include "kiv.h"
#include "kiv_toolfile.h"

#include <mutex>

namespace {
std::once_flag s_started;
}

// The order matters: nothing may make a symbol before mess_init, and objects
// allocated before obex_init completes get no extension table.
void kernel_startup()
{
    std::call_once(s_started, [] {
        sysinfo_acquire();
        systhread_init();
        mess_init();
        utils_init();
        defer_init();
        obex_init();
        msgtext_init();
        oldpatcher_init();
        xmltree_init();
        kivpcre_init();
        charset_init();
        filekind_install();
        fileformat_init();
        path_init();
        kiv_globalreceiver_init();
        fontinfo_init();
        fontmap_init();
        loader_init();
        global_eventnotifier_init();
        preferences_preload();
        onecopy_init();
        globalsymbol_initclass();
        error_initclass();
        setclock_initclass();
        obfile_initclass();
        toolfile_initclass();
    });
}

void kernel_shutdown()
{
    path_deletetempfiles();
    obex_shutdown();
    systhread_shutdown();
    fileformat_shutdown();
}
