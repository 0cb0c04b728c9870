#include "app/startup.h"

#include "kernel/object/startup.h"
#include "kiv.h"

#include <clocale>
#include <cstdlib>

namespace {
bool s_started = false;
}

void kiv_early_startup(int, char **)
{
    cpost("Kiv is starting: %s\n", KIV_VERSION_STRING);
    // Messages and file names are UTF-8 throughout; a user's LANG must not
    // change how numbers are printed or texts are converted.
    unsetenv("LANG");
    if (!setlocale(LC_ALL, "en_US.UTF-8"))
        setlocale(LC_ALL, "C.UTF-8");
    kernel_startup();
    s_started = true;
}

void kiv_shutdown()
{
    if (s_started)
        kernel_shutdown();
    cpost("Kiv is quitting\n");
}
