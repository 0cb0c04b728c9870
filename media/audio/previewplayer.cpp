// The program's own preview player, `previewplayer~` (box): the file player
// a browser preview uses when the outside audio engine's is missing. It
// answers the engine player's messages ("open", "int" 1 to play from the
// start and 0 to stop, "pause", "resume"), announces its play position in
// milliseconds as a changed value ("modified", read with getvalueof) every
// 200 ms, and bangs its fourth outlet at the end of the file. It plays
// through the toolkit's default audio output when there is one; without
// one it says so once and keeps time without sound.

#include "media/audio/previewplayer.h"

#include "kiv.h"
#include "kiv_locate.h"

#include <algorithm>
#include <cstdio>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Goes through a plain function type because the methods' signatures differ. The compiler
// therefore checks nothing, and the argument types given to class_addmethod must match the
// function.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The default output, opened on the first play; null when there is none.
juce::AudioDeviceManager *outputDevice()
{
    // One manager serves all players and lasts until the program ends. The attempt is made once,
    // so a device that appears later is not picked up and the notice is posted once.
    static std::unique_ptr<juce::AudioDeviceManager> devices;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto d = std::make_unique<juce::AudioDeviceManager>();
        const juce::String error = d->initialiseWithDefaultDevices(0, 2);
        // Opening can report no error and still leave no current device, hence both tests.
        if (error.isEmpty() && d->getCurrentAudioDevice())
            devices = std::move(d);
        else
            post("previewplayer~: no audio output device: previews play without sound");
    }
    return devices.get();
}

struct Player;

// Allocated by object_alloc, which runs no C++ constructors, so members that need them live in the
// separate Player made with new.
struct t_previewplayer {
    t_object ob;
    void *outlets[4];
    Player *player;
};

// Holds one file and its playback. The audio thread pulls from output, which pulls from transport
// and then source, while the timer reports the position and detects the end, up to 200 ms late.
struct Player : juce::Timer {
    explicit Player(t_previewplayer *o) : owner(o) { formats.registerBasicFormats(); }
    ~Player() override
    {
        // The device lets go of the output before the sources are detached, so the audio thread no
        // longer pulls while they are taken down.
        stopTimer();
        if (device)
            device->removeAudioCallback(&output);
        output.setSource(nullptr);
        transport.setSource(nullptr);
    }

    bool open(const char *name)
    {
        // Closing first means that a failed open leaves nothing loaded, and a later play does
        // nothing.
        close();
        char file[MAX_PATH_CHARS], native[MAX_PATH_CHARS];
        std::snprintf(file, sizeof file, "%s", name);
        int16_t path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(file, &path, &type, nullptr, 0) != 0 ||
            path_toabsolutesystempath(path, file, native) != 0)
            return false;
        juce::AudioFormatReader *reader = formats.createReaderFor(juce::File(juce::String::fromUTF8(native)));
        // A rate of 0 is refused because the length is divided by it: 441000 samples at 44100 Hz
        // give 10000 ms.
        if (!reader || reader->sampleRate <= 0) {
            delete reader;
            return false;
        }
        lengthMs = double(reader->lengthInSamples) * 1000.0 / reader->sampleRate;
        // The source owns the reader from here on. The reader's rate is passed to the transport,
        // so a file at another rate than the device keeps its pitch.
        source = std::make_unique<juce::AudioFormatReaderSource>(reader, true);
        transport.setSource(source.get(), 0, nullptr, reader->sampleRate);
        if ((device = outputDevice())) {
            output.setSource(&transport);
            device->addAudioCallback(&output);
        }
        return true;
    }
    void close()
    {
        stop();
        if (device)
            device->removeAudioCallback(&output);
        output.setSource(nullptr);
        transport.setSource(nullptr);
        // The source goes only after the transport has dropped its pointer to it.
        source.reset();
        lengthMs = positionMs = 0;
    }
    void play(double fromMs)
    {
        if (!source)
            return;
        positionMs = fromMs;
        startedFrom = fromMs;
        // Start position and clock time are noted for now(), which counts from them when there is
        // no device.
        startedAt = juce::Time::getMillisecondCounterHiRes();
        transport.setPosition(fromMs / 1000.0);
        transport.start();
        playing = true;
        startTimer(200);
    }
    void stop()
    {
        // Must come before playing is cleared, because now() then returns the stored position and
        // the place to resume from would be lost.
        if (playing)
            positionMs = now();
        playing = false;
        transport.stop();
        stopTimer();
    }
    double now() const
    {
        if (!playing)
            return positionMs;
        // With a device the transport tells the position. Without one it follows the clock:
        // started from 3000 ms, it is 4500 after 1.5 s.
        return device ? transport.getCurrentPosition() * 1000.0
                      : startedFrom + (juce::Time::getMillisecondCounterHiRes() - startedAt);
    }
    void timerCallback() override
    {
        positionMs = std::min(now(), lengthMs);
        if (positionMs >= lengthMs) {
            stop();
            // stop() has just stored the end position, so it is reset before the notice; listeners
            // then read 0. The bang comes last, when the player is at rest and can be started
            // again from it.
            positionMs = 0;
            object_notify(&owner->ob, sym("modified"), nullptr);
            outlet_bang(owner->outlets[3]);
            return;
        }
        object_notify(&owner->ob, sym("modified"), nullptr);
    }

    t_previewplayer *owner;
    juce::AudioFormatManager formats;
    // Members are destroyed in reverse order, so output goes before transport and transport before
    // the source it reads.
    std::unique_ptr<juce::AudioFormatReaderSource> source;
    juce::AudioTransportSource transport;
    juce::AudioSourcePlayer output;
    juce::AudioDeviceManager *device = nullptr;
    double lengthMs = 0, positionMs = 0, startedFrom = 0, startedAt = 0;
    bool playing = false;
};

t_kivclass *s_class = nullptr;

void *previewplayer_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_previewplayer *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Made right to left, so that outlet 0 is the leftmost.
    for (int i = 3; i >= 0; i--)
        x->outlets[i] = outlet_new(x, nullptr);
    x->player = new Player(x);
    return x;
}

void previewplayer_free(t_previewplayer *x)
{
    delete x->player;
}

void previewplayer_open(t_previewplayer *x, t_symbol *file)
{
    if (!file || !x->player->open(file->name))
        object_error(&x->ob, "cannot read %s as a sound file", file ? file->name : "");
}

void previewplayer_int(t_previewplayer *x, t_atom_long n)
{
    if (n)
        x->player->play(0);
    else {
        x->player->stop();
        // Makes a later resume begin at the start, whereas a pause keeps the position.
        x->player->positionMs = 0;
    }
}

void previewplayer_pause(t_previewplayer *x)
{
    x->player->stop();
}

void previewplayer_resume(t_previewplayer *x)
{
    // Without this test a resume during playback would jump back to the last position the timer
    // stored.
    if (!x->player->playing)
        x->player->play(x->player->positionMs);
}

t_kiv_err previewplayer_getvalueof(t_previewplayer *x, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -4;
    // Asks now() instead of the stored value, so the answer is current between two timer ticks.
    atom_setfloat(*av, x->player->now());
    *ac = 1;
    return 0;
}

} // namespace

void previewplayer_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("previewplayer~", fm(previewplayer_new), fm(previewplayer_free),
                              long(sizeof(t_previewplayer)), nullptr, A_GIMME, 0);
    class_addmethod(c, fm(previewplayer_open), "open", A_SYM, 0);
    class_addmethod(c, fm(previewplayer_int), "int", A_LONG, 0);
    class_addmethod(c, fm(previewplayer_pause), "pause", 0);
    class_addmethod(c, fm(previewplayer_resume), "resume", 0);
    class_addmethod(c, fm(previewplayer_getvalueof), "getvalueof", A_CANT, 0);
    class_register(sym("box"), c);
    s_class = c;
}
