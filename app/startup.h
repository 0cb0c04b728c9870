// Start-up and shutdown of the application, in the order the kernel expects.
#pragma once

void kiv_early_startup(int argc, char **argv);
void kiv_shutdown();
