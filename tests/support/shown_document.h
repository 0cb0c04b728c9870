// A document of the examples folder copied to a scratch folder and shown in
// its window in the started program, with the display's input focus; the
// window closes (unsaved) and the folder goes with it.
#pragma once

#include "support/gui_fixtures.h"

#include "kernel/seams/app_services.h"
#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/jwind_juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kivtest
{

inline std::filesystem::path examples_folder()
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return (data ? std::filesystem::path(data) : std::filesystem::path("tests/data")) / ".." / ".." /
           "examples";
}

// Moves the real pointer there and clicks.
inline bool click_on_screen(juce::Point<int> p)
{
    const juce::String args = "xdotool mousemove " + juce::String(p.x) + " " + juce::String(p.y) + " click 1";
    const bool ok = std::system(args.toRawUTF8()) == 0;
    pump(200);
    return ok;
}

struct ShownDocument {
    std::filesystem::path folder, file;
    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
    kiv::KivTopLevelWindow *window = nullptr;
    PatcherFrameComponent *frame = nullptr;

    // Opened as the File menu opens it (the recent files hear of it), or
    // unlocked for a story that edits it (the recent files left as they
    // are).
    enum class Opening { fromFileMenu, unlocked };

    ShownDocument(const char *name, const char *scratch, Opening how = Opening::fromFileMenu,
                  juce::Point<int> size = {640, 480})
    {
        folder =
            std::filesystem::temp_directory_path() / (std::string(scratch) + "_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        file = folder / name;
        std::filesystem::copy_file(examples_folder() / name, file,
                                   std::filesystem::copy_options::overwrite_existing);
        char filename[MAX_PATH_CHARS];
        short vol = 0;
        if (path_frompathname(file.string().c_str(), &vol, filename) != 0)
            return;
        patcher = jpatcher_load(filename, vol, 0, nullptr);
        view = patcher ? jpatcher_vis_imp(patcher, 1) : nullptr;
        if (!view)
            return;
        if (how == Opening::unlocked)
            object_attr_setlong(view, gensym("locked"), 0);
        jpatcher_flushnotifications(patcher);
        if (how == Opening::fromFileMenu)
            app_recent_add(filename, vol);
        canvas = patcherview_get_canvas(view);
        window = jwind_getwindow(patcherview_get_window(view));
        if (!window || !window->getPeer())
            return;
        window->setSize(size.x, size.y);
        frame = dynamic_cast<PatcherFrameComponent *>(window->getContentComponent());
        window->toFront(true);
        pump(200);
        take_input_focus(*window);
        pump(200);
    }
    ~ShownDocument()
    {
        if (view) {
            object_attr_setchar(patcher, gensym("dirty"), 0);
            object_method(view, gensym("close"));
        }
        pump(50);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    bool ok() const { return canvas && window && frame && window->getPeer(); }
    // Shown, and the window holds the display's input focus (keys reach it).
    bool focused() const { return ok() && window->getPeer()->isFocused(); }
    // The toolbar item of that name (0 bottom, 1 top, 2 left, 3 right).
    PatcherToolbarItemComponent *item(int bar, const char *name) const
    {
        PatcherToolbarComponent *t = frame ? frame->getPatcherToolbarComponent(bar) : nullptr;
        return t ? t->getToolbarItemComponent(gensym(name)) : nullptr;
    }
    // The first box of the patcher whose object is of that class.
    t_object *box_of(const char *classname) const
    {
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (t_object *o = jbox_get_object(b); o && object_classname(o) == gensym(classname))
                return b;
        return nullptr;
    }
};

} // namespace kivtest
