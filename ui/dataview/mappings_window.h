// The Mappings window of a patcher's parameter mappings: the window class
// ("parameter_map_window") that the mapping tables make their windows of.
#pragma once

// Registers the window class; the program's start-up calls it once the
// windows layer is up.
void mappings_window_init(void);
