// The host application's device objects: the plug device and plug interface
// a host puts beside a patcher that runs as one of its devices, and the
// remote objects. No such host exists on this platform, so nothing ever
// stores them and every call below finds none; the parameter system then
// works inside the program alone.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// The plug device in the patcher's obex under "##plugdevice##", or null.
KIV_API t_object *hostdevice_plugdevice(t_object *patcher);
// The plug interface under "##pluginterface##" when its long attribute
// "plugcontext" is 1, else null.
KIV_API t_object *hostdevice_pluginterface(t_object *patcher);
// 1 when the device is the host application's ("kft_device", "tarnowner").
KIV_API long hostdevice_is_host(t_object *device);
// 1 when the device is the plug-in device ("kivtilde_plugdevice").
KIV_API long hostdevice_is_plugin(t_object *device);
// "getparameterstate" with one long, answering the long the device gives;
// 0 without a device.
KIV_API long hostdevice_parameterstate(t_object *device, t_atom_long index);
// "getlearningcolor", called directly; 0 without a device or method.
KIV_API long hostdevice_learningcolor(t_object *device);
// A message without arguments ("begingesture", "blob_changed", ...); nothing
// without a device or when the device does not answer it.
KIV_API void hostdevice_send(t_object *device, t_symbol *msg);

KIV_EXTERN_C_END
