// The "yaml" component that dictionary_read_yaml and dictionary_write_yaml
// create by name.
#pragma once

// Sets up and registers the class "yaml" (nobox). Once, from the object
// system's start-up; later calls do nothing.
void yaml_initclass(void);
