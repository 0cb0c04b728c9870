#include "app/startup.h"

#include "kernel/object/startup.h"
#include "kiv.h"

#include <juce_core/juce_core.h>

void kiv_early_startup(int, char **)
{
    kernel_startup();
}

void kiv_shutdown()
{
    kernel_shutdown();
}
