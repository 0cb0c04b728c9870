/*
 * Brings up the kernel layers once, in a fixed sequence, and shuts some of them down again. A
 * mutex and a started flag limit kernel_startup to a single run; kernel_startup_adopt only sets
 * the flag, so later calls skip the sequence.
 */
#include "kernel/object/startup.h"

#include "kiv.h"
#include "kiv_toolfile.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex s_lock;
std::atomic<bool> s_started{false};
}

// The order matters: nothing may make a symbol before mess_init, and objects
// allocated before obex_init completes get no extension table.
void kernel_startup()
{
    // Held through the whole sequence, so a second thread calling meanwhile waits for it to end
    // instead of returning halfway.
    const std::lock_guard<std::mutex> guard(s_lock);
    if (s_started.load())
        return;
    s_started.store(true);
    [] {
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
    }();
}

void kernel_startup_adopt()
{
    s_started.store(true);
}

void kernel_shutdown()
{
    // The started flag is not cleared, so kernel_startup does not bring the layers up again
    // afterwards.
    path_deletetempfiles();
    obex_shutdown();
    systhread_shutdown();
    fileformat_shutdown();
}
