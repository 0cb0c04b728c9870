// Start-up of projects, packages and collectives: fills the seams that the
// file layer, the loader and the patcher model left for them.
#pragma once

// Everything below, once; the program calls it after the patcher model's
// start-up.
void projects_startup(void);
// Collectives: the "kvt" folder, the path layer's volumes, the loader's
// external objects and collective files.
void projects_collectives_startup(void);
