// The list/grid view object `draglist` (nobox): it gives its owner box a
// tree list of the owner's items and, when made with the grid, also a
// thumbnail grid of them, held together with one visible at a time. The
// `draglist` box (box) is such an owner: the files added to it with
// "additem" show as a list or, after "showview 1", as a grid.
#pragma once

#include "kiv.h"

namespace juce
{
class TreeViewItem;
}

class PlaylistComponent;
class PhotoGridComponent;
class DoubleHolderComponent;

struct t_draglist {
    t_object ob;
    t_object *owner;
    t_object *view;
    juce::TreeViewItem *root;
    PlaylistComponent *list;
    DoubleHolderComponent *holder;
    PhotoGridComponent *grid;
    long withgrid;
    double itemsize;
    double bgcolor[4];
};

void draglist_initclass(void);
