// The side drawer's search page and the search server behind it.
#pragma once

#include "kiv.h"

// Registers `sidebarsearchserver` and `sidebarsearch` (nobox), and the
// boxes' objects `searchserverhandler` and `searchhandler`.
void sidebarsearch_initclass(void);

// The search server, made on first use and freed as the program quits.
t_object *sidebarsearchserver_getinstance(void);
// Starts the server's script unless it runs.
void sidebarsearchserver_start(void);

// A search panel for the patcher view's drawer: its patcher view.
t_object *sidebarsearch_create_and_make_view(t_object *ownerview);
// The same, as the drawer keeps its sidebar views: the panel, which answers
// "getdrawercomponent" and "close".
t_object *sidebarsearch_drawerview(t_object *patcherview);

namespace sidebarsearch
{

// The class namespace of a kind of the page's "openvekref".
t_symbol *vekNamespace(t_symbol *kind);

} // namespace sidebarsearch
