// The system clipboard: text through the toolkit, images through the X
// selections (which the toolkit does not read). Without a display (headless
// runs) the process holds the text itself, with a change number of its own,
// and there is no image.
#include "patcher/view/systemclip.h"

#include "graphics/jgraphics_juce.h"
#include "model/editing/clipboard.h"
#include "ui/windows/has_display.h"
#include "ui/windows/x11_clipboard.h"

#include "kiv.h"
#include "kiv_osutils.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstring>
#include <string>

namespace
{

// Read and written only when kiv::canShowWindows() is false; otherwise text goes through
// juce::SystemClipboard and this string stays untouched.
std::string s_local;
t_atom_long s_localchanges = 0;
std::atomic<long> s_patchercontext{0};

std::string read_text()
{
    if (!kiv::canShowWindows())
        return s_local;
    return juce::SystemClipboard::getTextFromClipboard().toStdString();
}

// ---------------------------------------------------------------- the model's seam

char *seam_gettext()
{
    // The handle starts empty because systemclip_gettext resizes it to fit the text.
    long length = 0;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return nullptr;
    char *copy = nullptr;
    // Empty text gives length 0, so it ends in nullptr just as a failed read does.
    if (systemclip_gettext(&length, h) == 0 && length > 0) {
        // One byte more than length makes room for the terminator: "abc" has length 3 and takes 4
        // bytes. The block is not freed here, so it passes to the caller.
        copy = static_cast<char *>(sysmem_newptr(length + 1));
        if (copy)
            std::memcpy(copy, *h, size_t(length) + 1);
    }
    sysmem_freehandle(h);
    return copy;
}

t_kiv_err seam_settext(const char *text, long length)
{
    return systemclip_puttext(text, length);
}

t_object *seam_getimage()
{
    return nullptr;
}

void seam_clear()
{
    systemclip_clear();
}

// Filled by position, so the entries must stay in the order of the struct's fields.
const t_systemclip_services k_services = {seam_gettext,
                                          seam_settext,
                                          seam_getimage,
                                          seam_clear,
                                          systemclip_changenumber,
                                          systemclip_privatechangenumber};

} // namespace

void systemclip_install()
{
    systemclip_services_set(&k_services);
}

extern "C" {

t_kiv_err systemclip_puttext(const char *text, long length)
{
    // Null text or a length of zero or less becomes an empty string, which is still put. The
    // length is in bytes, so the text needs no terminator.
    const std::string t = text && length > 0 ? std::string(text, size_t(length)) : std::string();
    if (!kiv::canShowWindows()) {
        s_local = t;
        // Counts every put, even one that repeats the same text.
        ++s_localchanges;
        return 0;
    }
    juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(t.data(), int(t.size())));
    return 0;
}

t_kiv_err systemclip_puttext_open(const char *text, long length)
{
    return systemclip_puttext(text, length);
}

// Either argument may be null; without a handle only the length is reported. The length leaves out
// the terminator, and it is not written when the resize fails.
t_kiv_err systemclip_gettext(long *length, t_handle handle)
{
    const std::string t = read_text();
    if (handle) {
        if (sysmem_resizehandle(handle, long(t.size()) + 1) != 0)
            return -1;
        std::memcpy(*handle, t.c_str(), t.size() + 1);
    }
    if (length)
        *length = long(t.size());
    return 0;
}

t_kiv_err systemclip_getimage(t_jsurface **surface)
{
    if (!kiv::canShowWindows())
        return -1;
    // Without a surface wanted only the offer is asked about: the image is
    // neither fetched nor decoded.
    juce::MemoryBlock bytes;
    if (!x11_clipboard_image(surface ? &bytes : nullptr))
        return -1;
    if (!surface)
        return 0;
    // Bytes that JUCE cannot decode give an invalid image, so the caller gets a null surface and
    // -1.
    const juce::Image image = juce::ImageFileFormat::loadFrom(bytes.getData(), bytes.getSize());
    *surface = image.isValid() ? jgraphics_image_surface_create_from_juce_image(image) : nullptr;
    return *surface ? 0 : -1;
}

t_atom_long systemclip_changenumber(void)
{
    if (!kiv::canShowWindows())
        return s_localchanges;
    return cocoa_utils_pasteboardchangenumber();
}

t_atom_long systemclip_privatechangenumber(void)
{
    return 0;
}

// A count rather than a flag, so pairs can nest: two begins and one end leave it at 1.
void systemclip_beginpatchercontext(void)
{
    ++s_patchercontext;
}

void systemclip_endpatchercontext(void)
{
    --s_patchercontext;
}

t_kiv_err systemclip_clear(void)
{
    return -1;
}

} // extern "C"
