// Shapes the patcher model's boxes paint, drawn by the drawing layer.
#pragma once

// Installs the shape drawing services; the program does it at start-up,
// beside the cord drawing.
void jbox_shapes_install(void);
