// One showing of a box's action menu or inlet menu: the pop-up menu built
// from the interface definition, the lines its item ids point back to, and
// the data each enumerating command answered. The view's suites build menus
// through it without showing them.
#pragma once

#include "kiv.h"
#include "kiv_jmenu.h"
#include "kiv_jpopupmenu.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct _atomarray;

namespace PostCircularMenu
{

class Builder
{
  public:
    Builder(t_object *box, t_object *view);
    ~Builder();
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;

    // The lines of "modifymenu" (or "boxinletmenu") as items: how many
    // lines were added besides the header; 0 when there is nothing to show.
    long buildaction();
    long buildinlet();
    // The box's context menu: the items its class offers
    // ("objectspecific_enumerate"), its own "contextmenu" items or else
    // those of the patcher it holds, then the action menu's lines.
    long buildcontext();
    // Sends the chosen item's command with its four atoms; false when the id
    // names no line.
    bool act(long id);
    // The menu's highlight moved (see t_jpopupmenu_itemcallback).
    void track(const char *text, long id, long a, long b, long ended);
    void endtracking();

    t_object *box;
    t_object *view;
    t_jpopupmenu *popup;

  private:
    // Who answers "contextmenu" for the box: the box, its patcher, or null.
    t_object *contextmenuowner() const;
    // The view's "menu": the box the menu is for.
    void remembertarget();
    long lineid(t_jmenuitem *line);
    t_jmenuitem *linefor(long id) const;
    t_jpopupmenu *newsubmenu();
    void header(t_jpopupmenu *menu, const char *text, const char *colourname);
    t_symbol *menuclassname() const;
    void addlines(t_jpopupmenu *menu, t_jmenu *m, int depth);
    void enumerate(t_jpopupmenu *menu, t_jmenuitem *item, long line);
    // The view's entries for the command added to the menu; the data array
    // kept for the choice.
    void enumerated(t_jpopupmenu *into, long line, t_jcommand *c, bool honourkeep);
    void additems(t_jpopupmenu *menu, long line, t_jcommand *c, long count, char **texts, t_jsurface **images,
                  char **shortcuts, struct _atomarray *array);

    // Items of the class and of the held patcher, as plain ids.
    void addowned(long bit, long count, t_symbol **texts);
    bool actowned(long id);

    std::vector<t_jmenuitem *> lines;
    std::vector<std::pair<t_jmenuitem *, long>> inletids;
    std::vector<t_jpopupmenu *> submenus;
    std::map<long, std::string> itemtexts;
    std::map<t_symbol *, t_object *> data;
    t_jcommand *tracking = nullptr;
};

} // namespace PostCircularMenu
