// The browser previews' own sound-file player `previewplayer~` (box), for a
// program without the outside audio engine's file player.
#pragma once

// Registers the class; run once by the patcher model's start-up.
void previewplayer_initclass(void);
