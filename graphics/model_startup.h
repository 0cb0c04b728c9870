// The drawing layer's part in the patcher model's start-up.
#pragma once

// Fills the layer's slots of the model's start-up order (its classes, and
// jgraphics_init followed by the model's font-ratio and cord-drawing seams).
// It runs by itself when model_startup.cpp is loaded; a program that links
// the layer as a static archive calls it before jpatcher_api_init, which also
// pulls the file in. Calling it again changes nothing.
void jgraphics_model_startup(void);
