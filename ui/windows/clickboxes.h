// The click area, close button and recoloured SVG boxes of the tool windows.
#pragma once

void clickscreen_initclass(void);
void svgcolor_initclass(void);
void closebutton_initclass(void);
