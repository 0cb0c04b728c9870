// The client side of the remote-object protocol: objects of the peer process
// made, found, called, read, set and freed through local "remoteobject"
// proxies, one fresh connection per call; and "remotekivpathsync", which
// keeps this process's search paths and the peer's in step.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

KIV_API t_object *remote_object_new_typed(const char *url, t_symbol *name_space, t_symbol *classname,
                                          long argc, t_atom *argv, t_atom_long content_length,
                                          const char *content);
KIV_API t_object *remote_object_new_typed_flags(const char *url, t_symbol *name_space, t_symbol *classname,
                                                long argc, t_atom *argv, t_atom_long flags,
                                                t_atom_long content_length, const char *content);
KIV_API t_object *remote_object_get(const char *url, t_symbol *name, t_atom_long content_length,
                                    const char *content);
KIV_API t_object *remote_object_get_flags(const char *url, t_symbol *name, t_atom_long flags,
                                          t_atom_long content_length, const char *content);
KIV_API t_kiv_err remote_object_method_typed(t_object *proxy, t_symbol *method, long argc, t_atom *argv,
                                             t_atom *rv, t_atom_long content_length, const char *content);
KIV_API t_kiv_err remote_object_method_typed_flags(t_object *proxy, t_symbol *method, long argc, t_atom *argv,
                                                   t_atom *rv, t_atom_long flags, t_atom_long content_length,
                                                   const char *content);
KIV_API t_kiv_err remote_object_attr_setvalueof(t_object *proxy, t_symbol *attr, long argc, t_atom *argv,
                                                t_atom_long content_length, const char *content);
KIV_API t_kiv_err remote_object_attr_setvalueof_flags(t_object *proxy, t_symbol *attr, long argc,
                                                      t_atom *argv, t_atom_long flags,
                                                      t_atom_long content_length, const char *content);
KIV_API t_kiv_err remote_object_attr_getvalueof(t_object *proxy, t_symbol *attr, long *argc, t_atom **argv,
                                                t_atom_long content_length, const char *content);
KIV_API t_kiv_err remote_object_attr_getvalueof_flags(t_object *proxy, t_symbol *attr, long *argc,
                                                      t_atom **argv, t_atom_long flags,
                                                      t_atom_long content_length, const char *content);

KIV_EXTERN_C_END

// Registers "remoteobject" and "remotekivpathsync" in nobox.
void remotekivpathsync_initclass(void);
// The proxy's remote id (0 when it holds nothing).
t_atom_long remoteobject_getid(t_object *proxy);
