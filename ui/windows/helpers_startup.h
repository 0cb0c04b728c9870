// The start-up of the windows layer's helpers (panels, drags, the box text
// field): what they register with the patcher model's start-up and the
// kernel seams they fill. Called before the patcher model starts.
#pragma once

namespace kiv
{

void windowsHelpersStartup();

} // namespace kiv
