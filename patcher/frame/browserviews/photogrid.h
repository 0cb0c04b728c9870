// The photo grid box `photogrid`: browser results as a grid of square
// thumbnail cells (images, SVG drawings, snippet pictures or pictures an
// outside supplier draws), with a title overlay under the mouse and an
// optional play/pause button that starts a preview. It asks a controller
// for the rows with the fixed "results_" selectors, fills itself one cell
// per queue pass, and reuses the cells of files it showed before from a
// cache kept for the run. Without a controller files are added with
// "additem" or dropped on it.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jgraphics.h"

class PhotoGrid2Component;

struct t_photogrid {
    t_jbox b;
    t_object *controller; // taken once, from `controllername`, when the box is made
    t_symbol *controllername;
    t_object *view;
    PhotoGrid2Component *component;
    long count; // results to load
    long next;  // the next result to load
    t_qelem *loader;
    t_jrgba bgcolor, imagebgcolor;
    t_symbol *kind;
    t_atom_long itemsize;
    char centeringmode, scalingmode, playpreview, readpending, multiselect;
    t_object *imagesupplier;
};

void photogrid2_initclass(void);
// The process-wide cell cache: emptied (its cells deleted) at quit.
void photogrid_cache_clear(void);
// The number of cells the cache holds.
long photogrid_cache_count(void);
