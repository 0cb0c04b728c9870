// Resources shipped with the program. Linux programs are no bundles: the
// program's resources are the files of the folder "resources" beside the
// executable, and a bundle is any folder read the same way.
#pragma once

#include "kiv_jgraphics.h"

#include <string>

// The program's own resources: the folder "resources" beside the executable.
const t_resbundle *resbundle_main();
// A bundle over a folder of resources (freed with resbundle_free).
t_resbundle *resbundle_new(const char *folder);
void resbundle_free(t_resbundle *b);
// The full path of the existing regular file "name.ext" ("name" when ext is
// null or empty) of the bundle, or empty. Names that hold a separator or
// are "." or ".." are refused: a resource name never reaches outside its
// folder.
std::string resbundle_resourcepath(const t_resbundle *b, const char *name, const char *ext);
