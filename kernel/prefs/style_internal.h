// What the style files share.
#pragma once

#include "kiv_jgraphics.h"
#include "kiv_types.h"

struct _dictionary;

// Appends a colour to the dictionary as four float atoms under key.
void style_appendcolour(struct _dictionary *d, const char *key, const t_jrgba &c);

// The most holders a lookup visits, and the most parents a copy follows: a
// chain of styles that names itself again ends there.
constexpr int k_style_max_chain = 64;

t_kivclass *style_class(void);
t_kivclass *inheritab_class(void);
// Every attribute of the class but `style` and `parentstyle` gets the style
// accessors, without setting the class's own aside.
void style_class_setaccessors(t_kivclass *c);
// Whether the attribute's getter is the style getter or the fill getter;
// class registration asks it to record a class's style-name list.
long attribute_isstyleattr(t_object *attr);
// Sets the class's own accessor of the attribute aside as the attribute
// attribute "get" or "set" (which), unless it is the default accessor.
void style_override_custom_accessor(t_kivclass *c, const char *name, const char *which);
