// The parameter interface of box classes: what a class declares once about
// how its instances behave as parameters.
#pragma once

#include "kiv.h"

// Adds "parameter_enable", "parameter_mappable" and the proxy attributes
// under the category "Parameter". 0.
long class_parameter_init(t_kivclass *c);
