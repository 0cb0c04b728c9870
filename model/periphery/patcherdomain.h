// Patcher domains: class namespaces other than box whose objects form their
// own directed graph, one per patcher and domain name. An exported toolkit
// for external objects; nothing inside the application calls it.
#pragma once

#include "kiv.h"
#include "kiv_depgraph.h"
#include "kiv_outlets.h"
#include "model/patcher/jpatcher_script.h"

KIV_EXTERN_C_BEGIN

KIV_API t_kivclass *patcherdomain_namespace_init(t_symbol *ns, t_classfactory_fn creator);
KIV_API t_kiv_err patcherdomain_class_register(t_symbol *ns, t_kivclass *c, long flags);
// The graph comes back through the last parameter and the node as the return value. The domain
// symbol passed here is asked for again by patcherdomain_node_free, so a caller has to keep both
// the node and its domain.
KIV_API t_multinode *patcherdomain_node_new(t_object *x, t_symbol *domain, long inlets, long outlets,
                                            t_multigraph **graph);
KIV_API t_kiv_err patcherdomain_node_free(t_object *x, t_symbol *domain, t_multinode *node);
KIV_API t_multigraph *patcherdomain_graph(t_object *x, t_symbol *domain);
// Argument order differs between these two: here both objects come first and then outlet and
// inlet, while patcherdomain_simple_patchlineupdate pairs each object with its own index. All the
// indices are plain long, so a swapped outlet and inlet compiles silently.
KIV_API long patcherdomain_simple_connectionaccept(t_object *src, t_object *dst, long outlet, long inlet);
KIV_API void patcherdomain_simple_patchlineupdate(t_object *x, t_object *cord, long type, t_object *src, long outlet,
                                                  t_object *dst, long inlet);
KIV_API t_atom_long patcherdomain_patchline_cmpfn(void *a, void *b);
KIV_API t_kiv_err patcherdomain_makeinlets(t_object *x, long count, t_proxy ***array, t_atom_long *store);
KIV_API t_kiv_err patcherdomain_makeoutlets(t_object *x, long count, t_outlet ***array, t_symbol *type);
// The array goes in by address, so the call can replace the caller's pointer. The bare pointer
// array carries no length, hence the old count beside the new one.
KIV_API t_kiv_err patcherdomain_inlets_resize(t_object *x, long newcount, t_proxy ***array, long oldcount);
KIV_API t_kiv_err patcherdomain_outlets_resize(t_object *x, long newcount, t_outlet ***array, long oldcount,
                                               t_symbol *type);
KIV_API t_kiv_err patcherdomain_freeinlets(t_object *x, t_proxy ***array);
KIV_API t_kiv_err patcherdomain_freeoutlets(t_object *x, t_outlet ***array);

KIV_EXTERN_C_END
