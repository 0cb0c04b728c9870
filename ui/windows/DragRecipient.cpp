/*
 * Turns the toolkit's drag-and-drop callbacks into messages to a receiver object, looked up by
 * name at run time, so that a receiver may implement only some of them. Dragged descriptions and
 * texts arrive as strings, which getDrag turns back into a drag object; files skip that step and
 * go out as an array of atoms through sendFiles. Each callback asks for the drag and the receiver
 * afresh, so this class keeps no state of a drag between calls.
 */
#include "ui/windows/DragRecipient.h"

#include "kiv.h"

#include <vector>

namespace
{

// The result of object_method comes back as a pointer-sized value; going through intptr_t makes it
// a number without treating it as an address.
t_atom_long answer_of(void *r)
{
    return static_cast<t_atom_long>(reinterpret_cast<intptr_t>(r));
}

// A null object answers false, so callers can test the receiver and its message in one step.
bool has(t_object *o, const char *message)
{
    return o && zgetfn(o, gensym(message));
}

} // namespace

DragRecipient::DragRecipient(juce::Component &component) : component_(&component) {}

t_jdrag *DragRecipient::getDrag(const juce::var &description)
{
    if (!description.isString())
        return nullptr;
    return jdrag_fromstring(description.toString().toRawUTF8(), 0);
}

bool DragRecipient::isInterestedInDragSource(const SourceDetails &details)
{
    t_jdrag *drag = getDrag(details.description);
    t_object *receiver = getDragReceiver();
    if (!drag || !has(receiver, "acceptsdrag"))
        return false;
    // Each receiver offers its own actions.
    jdrag_clearactions(drag);
    return answer_of(object_method(receiver, gensym("acceptsdrag"), drag, getDragReference())) != 0;
}

void DragRecipient::itemDragEnter(const SourceDetails &details)
{
    t_jdrag *drag = getDrag(details.description);
    t_object *receiver = getDragReceiver();
    if (!drag)
        return;
    // Set before the message goes out, because "dragenter" carries no coordinates and the receiver
    // can only learn the position from the drag.
    jdrag_setlocation(drag, details.localPosition.x, details.localPosition.y);
    if (has(receiver, "dragenter"))
        object_method(receiver, gensym("dragenter"), drag, getDragReference());
}

void DragRecipient::itemDragMove(const SourceDetails &details)
{
    t_jdrag *drag = getDrag(details.description);
    t_object *receiver = getDragReceiver();
    if (!drag)
        return;
    jdrag_setlocation(drag, details.localPosition.x, details.localPosition.y);
    long changed = 0;
    if (has(receiver, "dragmove"))
        object_method(receiver, gensym("dragmove"), drag, getDragReference(), &changed);
}

void DragRecipient::itemDragExit(const SourceDetails &details)
{
    t_jdrag *drag = getDrag(details.description);
    t_object *receiver = getDragReceiver();
    if (drag && has(receiver, "dragexit"))
        object_method(receiver, gensym("dragexit"), drag, getDragReference());
}

void DragRecipient::itemDropped(const SourceDetails &details)
{
    t_jdrag *drag = getDrag(details.description);
    t_object *receiver = getDragReceiver();
    if (!drag)
        return;
    // The position travels twice, in the drag and as two arguments. These are widened to long
    // first so that they fill the pointer-sized slots of the untyped call.
    const long x = static_cast<long>(details.localPosition.x);
    const long y = static_cast<long>(details.localPosition.y);
    jdrag_setlocation(drag, static_cast<double>(x), static_cast<double>(y));
    if (has(receiver, "dragdrop"))
        object_method(receiver, gensym("dragdrop"), drag, getDragReference(), reinterpret_cast<void *>(x),
                      reinterpret_cast<void *>(y));
}

long DragRecipient::sendFiles(t_symbol *message, const juce::StringArray &files, int x, int y)
{
    t_object *receiver = getDragReceiver();
    // An unhandled message yields 0, which isInterestedInFileDrag reads as a refusal and
    // filesDropped ignores.
    if (!receiver || !zgetfn(receiver, message))
        return 0;
    // The atoms live only until this call returns, so a receiver that needs the paths later has to
    // copy them.
    std::vector<t_atom> atoms(static_cast<size_t>(files.size()));
    for (int i = 0; i < files.size(); i++)
        atom_setsym(&atoms[static_cast<size_t>(i)], gensym(files[i].toRawUTF8()));
    t_pt point = {static_cast<double>(x), static_cast<double>(y)};
    return answer_of(object_method(receiver, message, getDragReference(), &point,
                                   reinterpret_cast<void *>(static_cast<t_atom_long>(atoms.size())),
                                   atoms.data()));
}

bool DragRecipient::isInterestedInFileDrag(const juce::StringArray &files)
{
    t_object *receiver = getDragReceiver();
    if (!receiver || files.isEmpty())
        return false;
    // A receiver with its own test decides from the file list, with 0, 0 standing in for a
    // position not known yet. One without it takes any files as long as it handles "dropfiles".
    if (has(receiver, "isinterestedinfiledrag"))
        return sendFiles(gensym("isinterestedinfiledrag"), files, 0, 0) != 0;
    return has(receiver, "dropfiles");
}

void DragRecipient::filesDropped(const juce::StringArray &files, int x, int y)
{
    sendFiles(gensym("dropfiles"), files, x, y);
}

bool DragRecipient::isInterestedInTextDrag(const juce::String &text)
{
    t_jdrag *drag = getDrag(text);
    t_object *receiver = getDragReceiver();
    if (!drag || !has(receiver, "acceptsdrag"))
        return false;
    jdrag_clearactions(drag);
    return answer_of(object_method(receiver, gensym("acceptsdrag"), drag, getDragReference())) != 0;
}

void DragRecipient::textDropped(const juce::String &text, int x, int y)
{
    // The text becomes the description of a drag without a source component, so it follows the
    // same path as a toolkit drop, and a text that yields no drag is ignored there.
    SourceDetails details(text, nullptr, {x, y});
    itemDropped(details);
}
