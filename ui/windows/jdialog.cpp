// The open, save and choose-folder panels over the toolkit's file chooser,
// the modal text dialog and the box text editor. The kernel's dialog calls
// reach the panels through its windows seam (windows_services_panels).
#include "kiv_jdialog.h"

#include "kernel/seams/windows_services.h"
#include "kiv_dialog.h"
#include "kiv_fileformat.h"
#include "kiv_memory.h"
#include "kiv_strutils.h"
#include "ui/windows/has_display.h"
#include "ui/windows/jdialog_credentials.h"
#include "ui/windows/jdialog_internal.h"
#include "ui/windows/keyboard_focus.h"

#include <algorithm>
#include <cstring>

namespace
{

// The wildcard of the types ("*.json;*.txt"), or every file.
juce::String patterns_of(const t_fourcc *types, long count)
{
    // Stays empty when types is null, count is zero or negative, or no type has a suffix; the
    // result is then "*".
    juce::StringArray out;
    for (long i = 0; types && i < count; i++) {
        // Only the first n entries are read, since the rest of the array is never initialised.
        t_symbol *suffixes[FILEFORMAT_MAXSUFFIXES];
        long n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        // Only a star is put in front, so the dot of "*.json" has to come with the suffix itself.
        // Types sharing a suffix add it once.
        for (long k = 0; k < n; k++)
            if (suffixes[k] && suffixes[k]->name[0])
                out.addIfNotAlreadyThere(juce::String("*") + juce::String::fromUTF8(suffixes[k]->name));
    }
    return out.isEmpty() ? juce::String("*") : out.joinIntoString(";");
}

// Path 0 or an id that cannot be turned into a system path gives an empty File, which the chooser
// takes as no starting folder.
juce::File folder_of(short path)
{
    char system[MAX_PATH_CHARS];
    if (path && path_toabsolutesystempath(path, "", system) == 0)
        return juce::File(juce::String::fromUTF8(system));
    return {};
}

// An empty string counts as missing: prompt "" with message "Pick one" gives "Pick one".
juce::String title_of(const char *prompt, const char *message, const char *fallback)
{
    if (prompt && *prompt)
        return juce::String::fromUTF8(prompt);
    if (message && *message)
        return juce::String::fromUTF8(message);
    return fallback;
}

// The chosen file as a folder id and a name; false when the folder is not
// one the path table can name.
bool to_kernel(const juce::File &f, short *path, char *name)
{
    // The results go into locals first, so path and name stay untouched on failure. A name buffer
    // must hold MAX_FILENAME_CHARS bytes.
    int16_t id = 0;
    char leaf[MAX_FILENAME_CHARS];
    if (path_frompotentialpathname(f.getFullPathName().toRawUTF8(), &id, leaf) != 0 || !id)
        return false;
    if (path)
        *path = id;
    if (name)
        strncpy_zero(name, leaf, MAX_FILENAME_CHARS);
    return true;
}

// Gives 0 unless fileformat_type answers exactly 1, so callers can treat 0 as "no known type".
t_fourcc type_by_suffix(const char *name)
{
    t_fourcc type = 0;
    if (fileformat_type(name, &type) != 1)
        type = 0;
    return type;
}

// Returns a sysmem block that passes to the caller, or null when the allocation fails. The length
// is counted in UTF-8 bytes: "é" has two, so three are allocated with the terminator.
char *new_text(const juce::String &s)
{
    const size_t n = std::strlen(s.toRawUTF8());
    char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
    if (out)
        std::memcpy(out, s.toRawUTF8(), n + 1);
    return out;
}

// A modal window holding a text editor with OK and Cancel; true when
// accepted.
bool run_text_window(const juce::String &title, const juce::String &initial, bool multiline,
                     juce::String &out)
{
    juce::AlertWindow w(title, {}, juce::MessageBoxIconType::NoIcon);
    juce::TextEditor editor;
    editor.setMultiLine(multiline, true);
    editor.setReturnKeyStartsNewLine(multiline);
    // A one-line field takes Return itself: it answers OK as the button would.
    if (!multiline)
        editor.onReturnKey = [&w] { w.exitModalState(1); };
    editor.setText(initial, false);
    editor.setSize(multiline ? 420 : 300, multiline ? 200 : 24);
    w.addCustomComponent(&editor);
    // In a multi-line editor plain Return starts a new line, so OK moves to Return with the
    // command modifier.
    w.addButton(
        "OK", 1,
        juce::KeyPress(juce::KeyPress::returnKey, multiline ? juce::ModifierKeys::commandModifier : 0, 0));
    w.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // The field has the keys as the window opens, its text selected so that
    // typing replaces it.
    editor.setSelectAllWhenFocused(!multiline);
    // Has to come before runModalLoop, which does not return until the window is answered.
    kiv::takeKeyboardWhenShown(editor);
    const int answer = w.runModalLoop();
    // The window does not own the editor, a local destroyed before it, so the editor is taken out
    // first. It is the only custom component, hence index 0.
    w.removeCustomComponent(0);
    // On Cancel or Escape `out` keeps its old value.
    if (answer != 1)
        return false;
    out = editor.getText();
    return true;
}

// Copies the text into a buffer of `size` bytes, cut and terminated.
void copy_out(const juce::String &text, char *out, long size)
{
    if (!out || size <= 0)
        return;
    const juce::CharPointer_UTF8 utf8 = text.toUTF8();
    // One byte is kept for the terminator: "hello" into a size of 5 copies 4 bytes and leaves
    // "hell".
    const size_t n = std::min(std::strlen(utf8.getAddress()), size_t(size - 1));
    std::memcpy(out, utf8.getAddress(), n);
    out[n] = 0;
}

// The name and password window; `remember` null for the one without the
// box. The password field's text is cleared once read, so that no copy of
// it lingers in the closed window.
long run_credentials(const char *prompt, char *name, long namesize, char *password, long passwordsize,
                     long *remember)
{
    // Returns -1 when dialogs are suppressed, 0 without a display or on Cancel, and 1 on OK.
    // Suppression is tested first, so it gives -1 even where no window could be shown.
    if (fileutils_getdialogsuppress())
        return -1;
    if (!kiv::canShowWindows())
        return 0;
    juce::AlertWindow w(juce::String::fromUTF8(prompt && *prompt ? prompt : "Name and Password"), {},
                        juce::MessageBoxIconType::NoIcon);
    // The incoming name fills its field, so the buffer must hold a terminated string or be null;
    // the password field starts empty.
    w.addTextEditor("name", name ? juce::String::fromUTF8(name) : juce::String(), "Name:");
    w.addTextEditor("password", {}, "Password:", true);
    juce::ToggleButton keep("Remember");
    if (remember) {
        keep.setToggleState(*remember != 0, juce::dontSendNotification);
        keep.setSize(300, 24);
        w.addCustomComponent(&keep);
    }
    w.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    w.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::TextEditor *nameField = w.getTextEditor("name");
    juce::TextEditor *passwordField = w.getTextEditor("password");
    // Return in either field answers OK, as the button would.
    for (juce::TextEditor *f : {nameField, passwordField})
        f->onReturnKey = [&w] { w.exitModalState(1); };
    kiv::takeKeyboardWhenShown(*nameField);
    const int answer = w.runModalLoop();
    // Mirrors the condition under which the box was added; it is a local that is destroyed before
    // the window.
    if (remember)
        w.removeCustomComponent(0);
    // The caller's buffers and `remember` are written only on OK, so Cancel leaves them as they
    // came in.
    if (answer == 1) {
        copy_out(nameField->getText(), name, namesize);
        copy_out(passwordField->getText(), password, passwordsize);
        if (remember)
            *remember = keep.getToggleState() ? 1 : 0;
    }
    // Has to follow the copying above, as it empties the field; it runs after Cancel too.
    passwordField->clear();
    return answer == 1 ? 1 : 0;
}

} // namespace

namespace kiv
{

// The table is filled once, on the first call, and lives until the program ends, so callers may
// keep the pointer. Entries not set here stay null.
const t_windows_services *windows_services_panels()
{
    static const t_windows_services s_panels = [] {
        t_windows_services t{};
        t.getfile = jdialog_getfile;
        t.savefile = jdialog_savefile;
        t.choosefolder = jdialog_choosefolder;
        t.getfiles = jdialog_open_dialog_multi;
        return t;
    }();
    return &s_panels;
}

void prefsMenusFillDialogs(t_prefseam_menus *t)
{
    // Sets this one entry and leaves the rest of the table alone. The result code of
    // jdialog_showtext is dropped, so a caller tells an accepted text from a cancelled one by
    // whether *text is null.
    if (t)
        t->dialog_showtext = [](const char *title, const char *initial, long flags, char **text) {
            jdialog_showtext(title, initial, flags, text);
        };
}

} // namespace kiv

extern "C" {

// Returns 0 when a file was chosen, -1 when dialogs are suppressed, and 1 on cancel, without a
// display or when the file's folder has no id. The outputs are written only with 0, and each may
// be null. A negative count offers every file without looking at the types.
short jdialog_getfile(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                      short startfolder, const char *message, const char *prompt)
{
    if (fileutils_getdialogsuppress())
        return -1;
    if (!kiv::canShowWindows())
        return 1;
    juce::FileChooser chooser(title_of(prompt, message, "Open"), folder_of(startfolder),
                              count < 0 ? juce::String("*") : patterns_of(types, count));
    if (!chooser.browseForFileToOpen())
        return 1;
    char leaf[MAX_FILENAME_CHARS];
    if (!to_kernel(chooser.getResult(), path, leaf))
        return 1;
    if (name)
        strncpy_zero(name, leaf, MAX_FILENAME_CHARS);
    if (type)
        *type = type_by_suffix(leaf);
    return 0;
}

short jdialog_savefile(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                       short startfolder, const char *proposedname, const char *prompt, const char *message,
                       long autosuffix)
{
    if (fileutils_getdialogsuppress())
        return -1;
    if (!kiv::canShowWindows())
        return 1;
    juce::File start = folder_of(startfolder);
    // The proposed name needs a folder to sit in, so the working directory stands in when there is
    // no start folder. Characters not allowed in file names are removed first.
    if (proposedname && *proposedname)
        start = (start == juce::File() ? juce::File::getCurrentWorkingDirectory() : start)
                    .getChildFile(juce::File::createLegalFileName(juce::String::fromUTF8(proposedname)));
    juce::FileChooser chooser(title_of(prompt, message, "Save"), start, patterns_of(types, count));
    if (!chooser.browseForFileToSave(true))
        return 1;
    juce::File chosen = chooser.getResult();
    // The chosen type: the preselected one when it is offered, else the
    // first type whose suffix the name has, else the first offered.
    t_fourcc chosen_type = (type && *type) ? *type : 0;
    // A suffix belonging to an offered type decides the type, even over a preselected one. With no
    // types offered, the preselected type remains, or 0.
    const t_fourcc by_suffix = type_by_suffix(chosen.getFileName().toRawUTF8());
    for (long i = 0; types && i < count; i++)
        if (types[i] == by_suffix)
            chosen_type = by_suffix;
    if (!chosen_type && types && count > 0)
        chosen_type = types[0];
    // Runs before the conversion below so that the returned name carries the suffix: "notes" with
    // a type whose first suffix is ".json" becomes "notes.json", while "notes.txt" is kept.
    if (autosuffix && chosen.getFileExtension().isEmpty() && chosen_type) {
        t_symbol *suffix = nullptr;
        fileformat_typetofirstsuffix(chosen_type, &suffix);
        if (suffix && suffix->name[0])
            chosen = chosen.withFileExtension(juce::String::fromUTF8(suffix->name));
    }
    char leaf[MAX_FILENAME_CHARS];
    if (!to_kernel(chosen, path, leaf))
        return 1;
    if (name)
        strncpy_zero(name, leaf, MAX_FILENAME_CHARS);
    // This overwrites the preselected type, which was read from the same variable above.
    if (type)
        *type = chosen_type;
    return 0;
}

short jdialog_choosefolder(short *path, short startfolder)
{
    if (fileutils_getdialogsuppress())
        return -1;
    if (!kiv::canShowWindows())
        return 1;
    juce::FileChooser chooser("Choose Folder", folder_of(startfolder));
    if (!chooser.browseForDirectory())
        return 1;
    // The folder's own id: its name inside its parent.
    int16_t parent = 0, id = 0;
    char leaf[MAX_FILENAME_CHARS];
    const juce::File dir = chooser.getResult();
    // Two lookups: the full path is split into the parent's id and the last name, then that name
    // is resolved within the parent. For "/a/b" these are the id of "/a" and "b". A zero id counts
    // as failure.
    if (path_frompathname(dir.getFullPathName().toRawUTF8(), &parent, leaf) != 0 || !parent ||
        path_getpath(parent, leaf, &id) != 0 || !id)
        return 1;
    if (path)
        *path = id;
    return 0;
}

short jdialog_open_dialog_multi(t_jdialog_filerecord **records, long *count, const t_fourcc *types,
                                long typecount, short startfolder, const char *message, const char *prompt)
{
    // Cleared before any early return, so a caller finds null and 0 after each result other than
    // 0.
    if (records)
        *records = nullptr;
    if (count)
        *count = 0;
    if (fileutils_getdialogsuppress())
        return -1;
    if (!records || !count)
        return 1;
    if (!kiv::canShowWindows())
        return 1;
    juce::FileChooser chooser(title_of(prompt, message, "Open"), folder_of(startfolder),
                              typecount < 0 ? juce::String("*") : patterns_of(types, typecount));
    if (!chooser.browseForMultipleFilesToOpen())
        return 1;
    const juce::Array<juce::File> files = chooser.getResults();
    // Room for every chosen file, and for at least one record so that the size is never zero.
    auto *out = static_cast<t_jdialog_filerecord *>(
        sysmem_newptrclear(static_cast<long>(sizeof(t_jdialog_filerecord)) * std::max(1, files.size())));
    if (!out)
        return 1;
    long n = 0;
    // A file whose folder has no id is skipped without advancing n, and the next file takes its
    // slot. If the second of three fails, the records hold the first and third and the count is 2.
    for (const juce::File &f : files)
        if (to_kernel(f, &out[n].path, out[n].name))
            n++;
    // With nothing usable the block is freed here; otherwise it passes to the caller.
    if (n == 0) {
        sysmem_freeptr(out);
        return 1;
    }
    *records = out;
    *count = n;
    return 0;
}

// Returns 1 when accepted, 0 on cancel, without a display or when memory runs out, and -1 when
// suppressed. An accepted empty field still gives 1 and an allocated empty string. The flags are
// ignored.
long jdialog_showtext(const char *title, const char *initialtext, long, char **text)
{
    if (text)
        *text = nullptr;
    if (fileutils_getdialogsuppress())
        return -1;
    if (!text || !kiv::canShowWindows())
        return 0;
    juce::String out;
    if (!run_text_window(juce::String::fromUTF8(title ? title : ""),
                         juce::String::fromUTF8(initialtext ? initialtext : ""), false, out))
        return 0;
    *text = new_text(out);
    return *text ? 1 : 0;
}

// The result codes are the reverse of jdialog_showtext: 0 means accepted, with the text in *result
// for the caller to free, and 1 means no text. Both object arguments and the flags are ignored.
long jdialog_boxeditorwindow(t_object *, t_object *, const char *title, const char *text, long, char **result)
{
    if (result)
        *result = nullptr;
    if (fileutils_getdialogsuppress())
        return -1;
    if (!result || !kiv::canShowWindows())
        return 1;
    juce::String out;
    if (!run_text_window(juce::String::fromUTF8(title ? title : ""), juce::String::fromUTF8(text ? text : ""),
                         true, out))
        return 1;
    *result = new_text(out);
    return *result ? 0 : 1;
}

// The null for `remember` leaves the box out of the window.
long jdialog_getnameandpassword(const char *prompt, char *name, long namesize, char *password,
                                long passwordsize)
{
    return run_credentials(prompt, name, namesize, password, passwordsize, nullptr);
}

// `remember` works both ways: a nonzero value ticks the box at the start, and OK writes back 1 or
// 0. A null pointer gives the same window as jdialog_getnameandpassword.
long jdialog_getnameandpasswordandremember(const char *prompt, char *name, long namesize, char *password,
                                           long passwordsize, long *remember)
{
    return run_credentials(prompt, name, namesize, password, passwordsize, remember);
}

} // extern "C"
