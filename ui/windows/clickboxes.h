// The click area, close button, recoloured SVG, line, text, panel and square
// bar boxes of the tool windows.
#pragma once

#include "kiv.h"

void clickscreen_initclass(void);
void svgcolor_initclass(void);
// The opacity an svgcolor box draws its drawing with now: 1, or while it
// pulses ("pulsate" 1) a value that rises and falls with the pulse.
double svgcolor_opacity(t_object *box);
void closebutton_initclass(void);
void rectbar_initclass(void);
// "tarn.line": a rule of the colour `linecolor` and the width `border`.
void linebox_initclass(void);
// "tarn.text": one line of `text` in `textcolor`, `fontname`, `fontsize` and
// `fontface` ("bold" or regular).
void textbox_initclass(void);
// "panel": a rectangle filled with `bgcolor`, its corners rounded by
// `rounded`, framed by `border` in `bordercolor`.
void panelbox_initclass(void);
