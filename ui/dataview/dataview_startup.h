// The data views' share of the patcher model's start-up.
#pragma once

// Fills the model's steps that set up the data view, its tree and the
// colour panel.
void dataview_startup(void);
