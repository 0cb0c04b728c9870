// The symbols that the patcher, box, patch-cord, view and text-field code
// compares against, made once at start-up (jpatcher_syms_init) so that hot
// paths never intern. Each slot is filled once and never changes after.
#pragma once

#include "kiv.h"

// X(slot, text) for every pre-made symbol, in the order they are interned.
// "set" is the kernel's own ps_set and is not declared again here.
#define KIV_JPATCHER_SYMS(X)                                                                                 \
    X(object, "object")                                                                                      \
    X(patcher, "patcher")                                                                                    \
    X(jpatcher, "jpatcher")                                                                                  \
    X(jpatchline, "jpatchline")                                                                              \
    X(patcherview, "patcherview")                                                                            \
    X(juiobject, "juiobject")                                                                                \
    X(patchernotify, "patchernotify")                                                                        \
    X(boxnotify, "boxnotify")                                                                                \
    X(linenotify, "linenotify")                                                                              \
    X(user, "user")                                                                                          \
    X(rect, "rect")                                                                                          \
    X(free, "free")                                                                                          \
    X(imbed, "imbed")                                                                                        \
    X(unimbed, "unimbed")                                                                                    \
    X(snaptogrid, "snaptogrid")                                                                              \
    X(invis, "invis")                                                                                        \
    X(toolbarvisible, "toolbarvisible")                                                                      \
    X(newobject, "newobject")                                                                                \
    X(redraw, "redraw")                                                                                      \
    X(redrawcontents, "redrawcontents")                                                                      \
    X(textchanged, "textchanged")                                                                            \
    X(grabfocus, "grabfocus")                                                                                \
    X(bfixwidth, "bfixwidth")                                                                                \
    X(inletoutlet, "inletoutlet")                                                                            \
    X(freecontainedview, "freecontainedview")                                                                \
    X(rebuildcontainedview, "rebuildcontainedview")                                                          \
    X(viewvisibility, "viewvisibility")                                                                      \
    X(viewvisibilitychanged, "viewvisibilitychanged")                                                        \
    X(linechanged, "linechanged")                                                                            \
    X(box, "box")                                                                                            \
    X(count, "count")                                                                                        \
    X(locked, "locked")                                                                                      \
    X(firstobject, "firstobject")                                                                            \
    X(lastobject, "lastobject")                                                                              \
    X(firstline, "firstline")                                                                                \
    X(firstview, "firstview")                                                                                \
    X(title, "title")                                                                                        \
    X(name, "name")                                                                                          \
    X(filepath, "filepath")                                                                                  \
    X(savefilepath, "savefilepath")                                                                          \
    X(filename, "filename")                                                                                  \
    X(dirty, "dirty")                                                                                        \
    X(bglocked, "bglocked")                                                                                  \
    X(bghidden, "bghidden")                                                                                  \
    X(fghidden, "fghidden")                                                                                  \
    X(showcaption, "showcaption")                                                                            \
    X(hidecaption, "hidecaption")                                                                            \
    X(font, "font")                                                                                          \
    X(bgcolor, "bgcolor")                                                                                    \
    X(locked_bgcolor, "locked_bgcolor")                                                                      \
    X(editing_bgcolor, "editing_bgcolor")                                                                    \
    X(gridsize, "gridsize")                                                                                  \
    X(controller, "controller")                                                                              \
    X(kivclass, "kivclass")                                                                                  \
    X(parentclass, "parentclass")                                                                            \
    X(parentpatcher, "parentpatcher")                                                                        \
    X(toppatcher, "toppatcher")                                                                              \
    X(scrolloffset, "scrolloffset")                                                                          \
    X(scrollorigin, "scrollorigin")                                                                          \
    X(wind, "wind")                                                                                          \
    X(noedit, "noedit")                                                                                      \
    X(collective, "collective")                                                                              \
    X(cansave, "cansave")                                                                                    \
    X(newdefault, "newdefault")                                                                              \
    X(connect, "connect")                                                                                    \
    X(hiddenconnect, "hiddenconnect")                                                                        \
    X(disconnect, "disconnect")                                                                              \
    X(apply, "apply")                                                                                        \
    X(applydeep, "applydeep")                                                                                \
    X(applyif, "applyif")                                                                                    \
    X(applydeepif, "applydeepif")                                                                            \
    X(remove, "remove")                                                                                      \
    X(getnamed, "getnamed")                                                                                  \
    X(getlogical, "getlogical")                                                                              \
    X(bringtofront, "bringtofront")                                                                          \
    X(sendtoback, "sendtoback")                                                                              \
    X(unlockedinteraction, "unlockedinteraction")                                                            \
    X(presentation_rect, "presentation_rect")                                                                \
    X(patching_rect, "patching_rect")                                                                        \
    X(position, "position")                                                                                  \
    X(presentation_position, "presentation_position")                                                        \
    X(patching_position, "patching_position")                                                                \
    X(size, "size")                                                                                          \
    X(presentation_size, "presentation_size")                                                                \
    X(patching_size, "patching_size")                                                                        \
    X(hint, "hint")                                                                                          \
    X(fontname, "fontname")                                                                                  \
    X(fontsize, "fontsize")                                                                                  \
    X(fontface, "fontface")                                                                                  \
    X(textcolor, "textcolor")                                                                                \
    X(hidden, "hidden")                                                                                      \
    X(nextobject, "nextobject")                                                                              \
    X(prevobject, "prevobject")                                                                              \
    X(varname, "varname")                                                                                    \
    X(id, "id")                                                                                              \
    X(canhilite, "canhilite")                                                                                \
    X(zorder, "zorder")                                                                                      \
    X(color, "color")                                                                                        \
    X(background, "background")                                                                              \
    X(ignoreclick, "ignoreclick")                                                                            \
    X(hide, "hide")                                                                                          \
    X(show, "show")                                                                                          \
    X(move, "move")                                                                                          \
    X(offset, "offset")                                                                                      \
    X(respondtoclick, "respondtoclick")                                                                      \
    X(hashPD, "#PD")                                                                                         \
    X(appversion, "appversion")                                                                              \
    X(major, "major")                                                                                        \
    X(minor, "minor")                                                                                        \
    X(revision, "revision")                                                                                  \
    X(architecture, "architecture")                                                                          \
    X(x86, "x86")                                                                                            \
    X(x64, "x64")                                                                                            \
    X(modernui, "modernui")                                                                                  \
    X(drawfirstin, "drawfirstin")                                                                            \
    X(outline, "outline")                                                                                    \
    X(growy, "growy")                                                                                        \
    X(growboth, "growboth")                                                                                  \
    X(nogrow, "nogrow")                                                                                      \
    X(drawinlast, "drawinlast")                                                                              \
    X(transparent, "transparent")                                                                            \
    X(mousedragdelta, "mousedragdelta")                                                                      \
    X(textfield, "textfield")                                                                                \
    X(opaque, "opaque")                                                                                      \
    X(useimagebuffer, "useimagebuffer")                                                                      \
    X(message, "message")                                                                                    \
    X(help, "help")                                                                                          \
    X(subpatcher, "subpatcher")                                                                              \
    X(understands, "understands")                                                                            \
    X(startpoint, "startpoint")                                                                              \
    X(endpoint, "endpoint")                                                                                  \
    X(pending, "pending")                                                                                    \
    X(nummidpoints, "nummidpoints")                                                                          \
    X(midpoints, "midpoints")                                                                                \
    X(box1, "box1")                                                                                          \
    X(outletnum, "outletnum")                                                                                \
    X(box2, "box2")                                                                                          \
    X(inletnum, "inletnum")                                                                                  \
    X(boundingbox, "boundingbox")                                                                            \
    X(straightthresh, "straightthresh")                                                                      \
    X(straightstart, "straightstart")                                                                        \
    X(straightend, "straightend")                                                                            \
    X(nextline, "nextline")                                                                                  \
    X(visible, "visible")                                                                                    \
    X(presentation, "presentation")                                                                          \
    X(zoomfactor, "zoomfactor")                                                                              \
    X(nextview, "nextview")                                                                                  \
    X(jgraphics, "jgraphics")                                                                                \
    X(topview, "topview")                                                                                    \
    X(insertsegment, "insertsegment")                                                                        \
    X(removesegment, "removesegment")                                                                        \
    X(setmidpoint, "setmidpoint")                                                                            \
    X(completeconnection, "completeconnection")                                                              \
    X(focusgained, "focusgained")                                                                            \
    X(focuslost, "focuslost")                                                                                \
    X(key, "key")                                                                                            \
    X(keyfilter, "keyfilter")                                                                                \
    X(mouseenter, "mouseenter")                                                                              \
    X(mousemove, "mousemove")                                                                                \
    X(mousedown, "mousedown")                                                                                \
    X(mousedrag, "mousedrag")                                                                                \
    X(mouseup, "mouseup")                                                                                    \
    X(mousedoubleclick, "mousedoubleclick")                                                                  \
    X(mousewheel, "mousewheel")                                                                              \
    X(mouseleave, "mouseleave")                                                                              \
    X(dropfiles, "dropfiles")                                                                                \
    X(moved, "moved")                                                                                        \
    X(resized, "resized")                                                                                    \
    X(vis, "vis")                                                                                            \
    X(bcut, "bcut")                                                                                          \
    X(bcopy, "bcopy")                                                                                        \
    X(bpaste, "bpaste")                                                                                      \
    X(bpastepic, "bpastepic")                                                                                \
    X(bclear, "bclear")                                                                                      \
    X(bundo, "bundo")                                                                                        \
    X(bredo, "bredo")                                                                                        \
    X(owner, "owner")                                                                                        \
    X(textmargins, "textmargins")                                                                            \
    X(editonclick, "editonclick")                                                                            \
    X(selectallonedit, "selectallonedit")                                                                    \
    X(noactivate, "noactivate")                                                                              \
    X(readonly, "readonly")                                                                                  \
    X(wordwrap, "wordwrap")                                                                                  \
    X(useellipsis, "useellipsis")                                                                            \
    X(autoscroll, "autoscroll")                                                                              \
    X(wantsreturn, "wantsreturn")                                                                            \
    X(wantstab, "wantstab")                                                                                  \
    X(underline, "underline")                                                                                \
    X(autofixwidth, "autofixwidth")                                                                          \
    X(emptytext, "emptytext")                                                                                \
    X(justification, "justification")                                                                        \
    X(red, "red")                                                                                            \
    X(green, "green")                                                                                        \
    X(blue, "blue")                                                                                          \
    X(alpha, "alpha")                                                                                        \
    X(rgba, "rgba")                                                                                          \
    X(defaultname, "defaultname")                                                                            \
    X(varname_set, "varname_set")                                                                            \
    X(varname_unset, "varname_unset")                                                                        \
    X(classnamespace, "classnamespace")                                                                      \
    X(defaultattr, "defaultattr")                                                                            \
    X(devicewidth, "devicewidth")                                                                            \
    X(hashbox, "###box###")                                                                                  \
    X(lineconnected, "lineconnected")                                                                        \
    X(linedisconnected, "linedisconnected")                                                                  \
    X(kivwindow_updated, "kivwindow_updated")                                                                \
    X(patchlinecolor, "patchlinecolor")                                                                      \
    X(redo, "redo")                                                                                          \
    X(scalefactor, "scalefactor")                                                                            \
    X(selectioncolor, "selectioncolor")                                                                      \
    X(snapshotlistchanged, "snapshotlistchanged")                                                            \
    X(stripecolor, "stripecolor")                                                                            \
    X(subpatcher_template, "subpatcher_template")                                                            \
    X(tallnewobj, "tallnewobj")                                                                              \
    X(textjustification, "textjustification")

// Each row of the table becomes one extern declaration: X(box, "box") declares ps_box. Slot and
// text are separate because some texts cannot be part of a C name, so "#PD" has the slot hashPD
// and "###box###" the slot hashbox. The slot is joined with ## and is therefore not expanded
// first, so a macro that shares the name of a slot does not alter the declaration. These lines
// only declare the pointers, and each one also needs a single definition in a source file. Two
// rows must not share a slot, or a definition generated from the table would clash.
KIV_EXTERN_C_BEGIN

#define KIV_JPATCHER_SYM_DECLARE(slot, text) extern KIV_API t_symbol *ps_##slot;
KIV_JPATCHER_SYMS(KIV_JPATCHER_SYM_DECLARE)
#undef KIV_JPATCHER_SYM_DECLARE

// Interns every pre-made symbol into its slot; a second call changes nothing.
KIV_API void jpatcher_syms_init(void);

// For code that may run before the model's start-up (suites that make boxes
// without it): interns the symbols on first use.
static inline void jpatcher_syms_ensure(void)
{
    // One slot stands for the whole table: if ps_patcher is filled, the others are taken to be
    // filled too. This holds as long as jpatcher_syms_init fills all slots in one call. The row
    // for patcher cannot be removed or renamed without changing this test. Once the symbols exist,
    // a call costs one comparison.
    if (!ps_patcher)
        jpatcher_syms_init();
}

// New declarations that C code or other modules should share belong above this line, where they
// get the same linkage as the symbols.
KIV_EXTERN_C_END
