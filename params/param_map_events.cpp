// What a mapping table does with a source event: until the handling of
// learning, pickup, relative controllers, trigger rules, curves and MIDI
// feedback is built, a table uses no event and sends nothing back.
#include "params/param_map.h"

void parameter_map_event(t_parameter_map *, t_parameter_map_sourceevent *) {}

long parameter_map_curve(t_object *, t_parameter_map_sourceevent *, double *)
{
    return 1;
}

long parameter_map_trigger(t_object *, t_parameter_map_sourceevent *, double *)
{
    return 1;
}

void parameter_map_feedback(t_parameter_map *, t_symbol *) {}
