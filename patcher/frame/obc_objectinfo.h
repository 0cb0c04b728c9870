// One item of an object list (the reference list, object browser lists):
// its name, the class namespace it comes from, the kind of item it is for
// drags ("dragrole"), its digest and display name, whether the list's
// filter shows it, and the class documentation found for it. Class
// "obc_objectinfo" in "nobox", made by name with no arguments.
#pragma once

#include "kiv.h"

struct t_obc_objectinfo {
    t_object ob;
    t_symbol *name;
    t_symbol *classnamespace;
    t_symbol *dragrole; // attribute "dragrole"; null: no kind
    t_symbol *digest;   // null: none
    char visible;
    t_dictionary *classinfo; // null: none looked up or found
    t_symbol *displayname;   // null: the name is shown
};

// The class; once.
void obc_initclass(void);
// A new item of that name (null without the class).
t_obc_objectinfo *obc_objectinfo_new(t_symbol *name);
