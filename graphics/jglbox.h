// The holder of an outside renderer's view inside a box ("jglbox" in nobox,
// made with its owner box: object_new(nobox, "jglbox", owner)).
#pragma once

// Registers the class; the drawing layer's step of the model's start-up.
void jglbox_initclass(void);
