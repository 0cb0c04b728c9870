// The drawing of patch cords: the drawing layer builds their paths and
// paints each kind of cord for the patcher model.
#pragma once

// Installs the cord drawing services; the drawing layer does it at load.
void jpatchline_draw_install(void);
