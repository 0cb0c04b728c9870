// Which inlets and outlets of boxes have cords, answered from an index of
// the patchers' cords that is rebuilt after any cord was added, removed or
// renumbered: every change to a cord list or to a cord's ends calls
// jbox_io_cordschanged.
#pragma once

void jbox_io_cordschanged();
