// Reading the interface definition at start-up and showing its menu bar.
#pragma once

namespace kiv
{
// Finds the folder "interfaces" of the program's resources, reads
// "kivinterface.json" from it, loads the colour themes there and installs
// the menu-bar model. A missing folder or file is posted; the program
// runs on without menus. 0 when the definition was read.
long interface_startup();
// The menu layer's part of shutdown.
void interface_shutdown();
} // namespace kiv
