#include "media/audio/avauthchecker.h"

#include "media/miditime/media.h"
#include "kernel/platform/capture_permission.h"

#include "kiv_jpatcher_api.h"

#include <juce_events/juce_events.h>

using media::as_method;

namespace
{

long (*s_status)(long) = platform_capture_status;
long (*s_request)(long, void (*)(void *, long), void *) = platform_capture_request;
t_object *(*s_showconsole)(void) = nullptr;
t_object *(*s_consolepatcher)(void) = nullptr;

enum { STATUS_NOTDETERMINED = 0, STATUS_AUTHORIZED = 3 };

// The system's page of microphone privacy settings: the desktop's own
// settings program, opened through the link handler.
const char *const s_settingslink = "settings://privacy/microphone";

struct t_request {
    t_object *obj;
    long audio;
};

void deliver(t_object *obj, long audio, long granted)
{
    if (obj)
        object_method(obj, gensym(audio ? "audiocaptureauth" : "videocaptureauth"), granted);
}

// The system answers on a thread of its own; the object hears it on the
// main thread.
void answered(void *context, long granted)
{
    auto *r = static_cast<t_request *>(context);
    t_object *obj = r->obj;
    const long audio = r->audio;
    delete r;
    if (juce::MessageManager::getInstanceWithoutCreating() &&
        !juce::MessageManager::getInstance()->isThisTheMessageThread())
        juce::MessageManager::callAsync([obj, audio, granted] { deliver(obj, audio, granted); });
    else
        deliver(obj, audio, granted);
}

t_kivclass *s_class = nullptr;

void *avauthchecker_new(void)
{
    return object_alloc(s_class);
}

} // namespace

void avauthchecker_init(void)
{
    if (s_class)
        return;
    s_class = class_new("avauthchecker", as_method(avauthchecker_new), nullptr, long(sizeof(t_object)),
                        nullptr, 0, 0);
    class_register(gensym("nobox"), s_class);
}

long avauthchecker_hasauthorizationformediatype(long audio)
{
    return s_status(audio) == STATUS_AUTHORIZED;
}

long avauthchecker_hasrequestedauthorizationformediatype(long audio)
{
    return s_status(audio) != STATUS_NOTDETERMINED;
}

void avauthchecker_requestaccessformediatype(long audio, t_object *obj)
{
    auto *r = new t_request{obj, audio};
    if (s_request(audio, answered, r) != 0)
        delete r; // no request was made
}

long avauthchecker_hasaudioauthorization(void)
{
    return avauthchecker_hasauthorizationformediatype(1);
}
long avauthchecker_hasrequestedaudioauthorization(void)
{
    return avauthchecker_hasrequestedauthorizationformediatype(1);
}
void avauthchecker_requestaudioauthorization(t_object *obj)
{
    avauthchecker_requestaccessformediatype(1, obj);
}

void avauthchecker_warnaudiocapturedenied(void)
{
    const char *text = "audio capture not authorized";
    if (s_showconsole)
        s_showconsole();
    t_object *p = s_consolepatcher ? s_consolepatcher() : nullptr;
    if (p)
        jpatcher_error_obtrusive(p, nullptr, text, "authorize", s_settingslink, gensym("authaudiocapture"));
    else
        error("%s", text);
}

void avauthchecker_setplatform(long (*status)(long), long (*request)(long, void (*)(void *, long), void *))
{
    s_status = status ? status : platform_capture_status;
    s_request = request ? request : platform_capture_request;
}

void avauthchecker_setconsole(t_object *(*showstandalone)(void), t_object *(*standalonepatcher)(void))
{
    s_showconsole = showstandalone;
    s_consolepatcher = standalonepatcher;
}
