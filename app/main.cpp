// kivapp: until the application shell exists, the program runs the kernel's
// early start-up, shuts down again and exits.
#include "app/startup.h"

int main(int argc, char **argv)
{
    kiv_early_startup(argc, argv);
    kiv_shutdown();
    return 0;
}
