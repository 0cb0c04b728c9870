// The click area, close button, recoloured SVG and square bar boxes of the
// tool windows.
#pragma once

void clickscreen_initclass(void);
void svgcolor_initclass(void);
void closebutton_initclass(void);
void rectbar_initclass(void);
