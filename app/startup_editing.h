// The seams of the objects, the patcher model and the channels that the
// windows layer, the views and the console fill in the started program.
#pragma once

// Installs them; part of the program's seams, before the early start-up
// runs (the patcher class's companions are set up with the class).
void install_editing_seams();
// Those that need the views and the pop-up bubbles: at the start-up step
// "interface_init".
void fill_editing_interface_seams();

// The windows layer's modifier bits (kiv_jkeyboard.h) in the layout the
// built-in objects read: 256 command, 512 shift, 1024 caps lock, 2048
// option, 4096 control.
long editing_event_modifiers(long keyboard);
