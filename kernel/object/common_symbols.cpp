// The common symbols table: one block of words, 500 in word 0 and then the
// symbol of each name in its fixed slot order. External objects read the
// slots by position, so the list below must never be reordered.
#include "kernel/object/symbols.h"

#include "kiv_commonsyms.h"
#include "kiv_memory.h"
#include "kiv_symbols.h"

#include <atomic>
#include <mutex>

namespace
{

// clang-format off
// Slot n holds the symbol of s_names[n - 1].
const char *const s_names[COMMON_SYMBOLS_COUNT] = {
    "_preset", "abbrev", "abbrev_rowcomponent", "abbrev_setvalue", "acceptsdrag", // 1-5
    "acceptsdrag_locked", "acceptsdrag_unlocked", "action", "action_rowcomponent", "action_setvalue", // 6-10
    "activate", "active", "activetab", "activetabname", "activewindow", // 11-15
    "adapt", "add", "addattr", "addattr_enable", "addclient", // 16-20
    "addfolder", "addfolderandsave", "addquerydict", "addquerydictfromfile", "addslot", // 21-25
    "addtopresentation", "addwiretap", "adornments", "alias", "alignboxes", // 26-30
    "alignconnections", "alignlines", "all", "allkinds", "allowmod", // 31-35
    "alpha", "annotation", "annotation_name", "anydate", "anykind", // 36-40
    "anything", "append", "append_sql", "appendatoms", "appendtodictionary", // 41-45
    "apply", "applyboxprototype", "applydeep", "applydeepif", "applyif", // 46-50
    "args", "argument", "arguments", "argv", "ascending", // 51-55
    "aspect", "assist", "assoc", "atbclick", "atom", // 56-60
    "atomarray", "attach", "attr_filter_clip", "attr_get", "attr_getnames", // 61-65
    "attr_gettarget", "attr_modified", "attr_offset_array", "attr_renamed", "attr_setdisabled", // 66-70
    "attr_setinvisible", "attribute", "attributes", "attrname", "audiofile", // 71-75
    "audioplugin", "author", "autocompletion", "autocompletion_query", "autofixwidth", // 76-80
    "autoheightchanged", "autoscroll", "back", "background", "bang", // 81-85
    "bbu", "bclear", "bcopy", "bcut", "begineditbox", // 86-90
    "beginswith", "beginswithorcontains", "bfixwidth", "bfont", "bgcolor", // 91-95
    "bgcount", "bghidden", "bglocked", "bgmode", "blue", // 96-100
    "bogus", "bold", "border", "borderchanged", "bottom_inset", // 101-105
    "boundingbox", "bounds", "box", "box1", "box2", // 106-110
    "boxalpha", "boxanimatetime", "boxcomponent", "boxcontextitems", "boxcontextmenu", // 111-115
    "boxes", "boxlayer", "boxnotify", "boxscreenrectchanged", "bpaste", // 116-120
    "bpastepic", "bpatcher", "bpatcher_holder", "bpm", "<default>", // 121-125
    "<none>", "break", "bredo", "brgba", "bringforward", // 126-130
    "bringtofront", "bubblesize", "build", "buildcolumns", "bundo", // 131-135
    "button", "vluobject", "canback", "cancopychanged", "candropfiles", // 136-140
    "canforward", "canhilite", "canmovebackward", "canmoveforward", "canpastechanged", // 141-145
    "canremove", "cansave", "canschedule", "canselectchanged", "canvastoscreen", // 146-150
    "caption", "catcolors", "category", "category_first", "cell", // 151-155
    "cell_clue", "cellclue", "cellenabled", "cellschanged", "char", // 156-160
    ",", "-", ";", " ", "charset_converter", // 161-165
    "checkbox", "choose", "chord", "chuck", "chuckindex", // 166-170
    "class", "class_vzt_attribute", "class_vzt_matrix", "class_vzt_namespace", "classname", // 171-175
    "classsym", "clear", "clearactions", "clearcolumns", "clearitem", // 176-180
    "clearslots", "click", "clickaction", "clientcontext", "clipboard", // 181-185
    "clipping", "clock", "close", "closebang", "clue_cell", // 186-190
    "clue_header", "clueclass", "cluelookupattr", "cluename", "clues", // 191-195
    "colhead", "coll", "collectfiles", "collective", "color", // 196-200
    "colorvalue", "columnadded", "columnclue", "columndeleted", "columnheaderclue", // 201-205
    "columnminmaxchanged", "columnnamechanged", "columns", "columnwidthchanged", "com", // 206-210
    "command", "command_enable", "commandgroup", "commands", "comment", // 211-215
    "comparison", "comparisons", "completeconnection", "connect", "connectcolor", // 216-220
    "containersizechange", "contains", "contextmenu", "contextualpaste", "controller", // 221-225
    "convert", "copy", "copyatoms", "copyjundo", "coremidi", // 226-230
    "count", "create_backup", "createbpatcher", "createsubpatcher", "current", // 231-235
    "cut", "data", "date_created", "date_lastaccessed", "date_modified", // 236-240
    "days", "dblclick", "debugwindow_show", "decorator", "default", // 241-245
    "default_fontface", "default_fontname", "default_fontsize", "default_matrixplcolor", "default_plcolor", // 246-250
    "default_query", "default_sigplcolor", "defaultcommand", "defaultfocusbox", "defaultname", // 251-255
    "defaultquery", "defaults", "defaultvaluechanged", "definearg", "defineargument", // 256-260
    "definecomparison", "definefield", "definefolder", "definequantifier", "definequery", // 261-265
    "defineslot", "definesort", "defrect", "delete", "delete", // 266-270
    "deletemetadata", "deletequery", "depthbuffer", "descending", "description", // 271-275
    "dest_closing", "destination", "destrect", "destroy", "detach", // 276-280
    "devicerects", "dictionary", "digest", "dim", "dimlink", // 281-285
    "dirty", "disabled", "disablewiretap", "disconnect", "do_get_shared_context", // 286-290
    "document", "docwindow_docrect", "docwindow_refrect", "docwindow_searchrect", "docwindow_tocrect", // 291-295
    "docwindow_tutrect", "domain", "done", "donewobj", "dontsave", // 296-300
    "doublebuffer", "doubleclick", "doubleclickaction", "doubleclicked", "down", // 301-305
    "downcaption", "downicon", "drag", "dragactive", "dragdrop", // 306-310
    "dragenter", "dragexit", "draggablechanged", "dragmove", "dragrole", // 311-315
    "dragtarget", "drawfirstin", "drawinlast", "drawsresizer", "dropaction", // 316-320
    "dropaction_addapplyprototype", "dropaction_addconnectedmessage", "dropaction_addcustom", "dropaction_addcustom_extended", "dropaction_addobjectcreation", // 321-325
    "dropaction_addopeninnewwindow", "dropaction_addprototypeobjectcreation", "dropfiles", "droprole", "droprole_locked", // 326-330
    "droprole_unlocked", "dsp", "dump", "dumpboxes", "dumpout", // 331-335
    "duplicate", "edit", "edit_framecolor", "editactive", "editbox", // 336-340
    "editcell", "editing_bgcolor", "editmetadata", "editonclick", "editor", // 341-345
    "elements", "embed", "emptytext", "enable", "enable_rowcomponent", // 346-350
    "enable_setvalue", "enablehscroll", "enabler", "enablevscroll", "enddrag", // 351-355
    "endmoveboxes", "endpoint", "endprobe", "endswith", "endtransaction", // 356-360
    "enter", "entertext", "enum", "enumindex", "enummsg", // 361-365
    "enumtarget", "enumvals", "equalto", "error", "eventinterval", // 366-370
    "everything", "excludebg", "exec", "execstring", "execstring_safe", // 371-375
    "execute", "executefind", "extension", "extra", "ezquery", // 376-380
    "fadetinge", "fgcolor", "fghidden", "field", "fieldnamebyindex", // 381-385
    "fields", "file", "filefolder", "fileformat", "filename", // 386-390
    "filepath", "filetypemessage", "fileusage", "filter", "filterget", // 391-395
    "filterset", "find", "find_enableselectall", "findall", "finddoneclicked", // 396-400
    "findfirst", "findmaster", "findnextclicked", "findprevclicked", "findreturnkeypressed", // 401-405
    "findselectallclicked", "findsize", "findtextchanged", "first", "firstline", // 406-410
    "firstobject", "firstview", "five", "fixed", "fixwidth", // 411-415
    "flags", "flat", "float", "float32", "float64", // 416-420
    "floating", "flonum", "flush", "focusgained", "focuslost", // 421-425
    "focusonvis", "fold", "folder", "folderdropped", "folderpath", // 426-430
    "font", "fontchanged", "fontface", "fontfixwidth", "fontinfochanged", // 431-435
    "fontname", "fontnamechanged", "fontpanel_isclientwindow", "fontpanelfontcolor", "fontpanelfontface", // 436-440
    "fontpanelfontname", "fontpanelfontsize", "fontsize", "fontsizechanged", "fonttarget", // 441-445
    "forbidclose", "forward", "four", "fpic", "free", // 446-450
    "freebang", "freekeys", "freepatcherview", "frgb", "frgba", // 451-455
    "fromdictionary", "fromgworld", "frommatrix", "frommatrix_trunc", "front", // 456-460
    "frozen", "frozen_box_attributes", "frozen_object_attributes", "frozen_pendingattrs", "frozen_text", // 461-465
    "fsaa", "fullname", "fullscreen", "funall", "function", // 466-470
    "g_inout_binlet", "g_kiv_newest", "g_kiv_newest_box", "gb", "genframe", // 471-475
    "get", "get_vzt_ob", "getargumentlabel", "getassoc", "getatoms", // 476-480
    "getattrtext", "getbounds", "getboxlayer", "getcaptioninfo", "getcellcolor", // 481-485
    "getcelldescription", "getcelleditable", "getcellfiletypes", "getcellicon", "getcellindentlevel", // 486-490
    "getcellmenu", "getcelltext", "getcelltextlength", "getcellunits", "getcellunitsyms", // 491-495
    "getcellvalue", "getcolumnnames", "getcomparisonlabel", "getcomponent", "getcontainedcomponent", // 496-500
    "getdata", "getdefaultfocuscomponent", "getdefext", "getdeftype", "getdrawparams", // 501-505
    "getdst", "getfieldlabel", "getfindtext", "getflags", "getfolderpath", // 506-510
    "getfonttarget", "getfontview", "getformat", "gethintdelay", "getholder", // 511-515
    "getimage", "getindex", "getinfo", "getinports", "getinput", // 516-520
    "getinputlist", "getioproc", "getkeys", "getlastinsertid", "getlayoutinfo", // 521-525
    "getlogical", "getmatrix", "getmethod", "getname", "getnamed", // 526-530
    "getnamedbox", "getnextrecord", "getnthview", "getobject", "getoffset", // 531-535
    "getoutports", "getoutput", "getoutputlist", "getprobevalue", "getptr", // 536-540
    "getptr_forview", "getquantifierlabel", "getquery", "getquerydict", "getquerynames", // 541-545
    "getquerytype", "getrect", "getrowcolor", "getrowobject", "getselected", // 546-550
    "getsize", "getsort", "getspecial", "getsrc", "getstackbase", // 551-555
    "getsyswind", "gettextptr", "gettitle", "gettype", "gettypelist", // 556-560
    "getunitstext", "getunitsyms", "getvalueof", "getvisiblecanvasrect", "getwind", // 561-565
    "getwindowrect", "line_loop", "line_strip", "lines", "points", // 566-570
    "polygon", "quad_grid", "quad_strip", "quads", "tri_fan", // 571-575
    "tri_grid", "tri_strip", "triangles", "global", "globalpatchername", // 576-580
    "go", "grabfocus", "greaterthan", "green", "grid", // 581-585
    "gridonopen", "gridsize", "gridsnap", "gridsnaponopen", "group", // 586-590
    "grow", "growboth", "growy", "hasclose", "hasdatatype", // 591-595
    "hasgrow", "hashorizscroll", "hashtab_entry_free", "hashtab_entry_new", "hashtab_free", // 596-600
    "hasmenu", "hasminimize", "hastitlebar", "hasvertscroll", "haszoom", // 601-605
    "head", "height", "help", "helpfile", "helpmenu", // 606-610
    "helpname", "hidden", "hiddenconnect", "hide", "hideablechanged", // 611-615
    "hidecaption", "hidewindow", "hint", "hint_disabled", "hinttrack", // 616-620
    "history", "history_entry", "hittest", "holderoptions", "hz", // 621-625
    "icon", "id", "identifier", "ignoreclick", "image", // 626-630
    "imagefile", "imbed", "imprint", "includebg", "index", // 631-635
    "info", "init", "inlet", "inletinfo", "inletnum", // 636-640
    "inletoutlet", "inletscaleratio", "inputcount", "insert", "insertboxtext", // 641-645
    "insert", "insertpatcher", "insertsegment", "insetchanged", "insp", // 646-650
    "inspectee", "inspectees", "inspector", "inspector_clueclass", "inspector_color", // 651-655
    "inspector_customize", "inspector_editor", "inspector_fontattr", "inspector_rect", "inspector_tab", // 656-660
    "inspector_tabheight", "inspector_title", "inspector_toolbarid", "inspectorchange", "instance_attributes", // 661-665
    "instanceattr", "int", "int16", "int24", "int32", // 666-670
    "int8", "interface", "interp", "interp_arg", "interval", // 671-675
    "invalidate", "invalidateallboxlayers", "invalidateboxlayer", "invalidatetoolbar", "invis", // 676-680
    "invisaction", "invisible", "invlabel", "invmsg", "ioname", // 681-685
    "ioproc", "is", "iscolumnvisible", "isfile", "isfirstin", // 686-690
    "isfolder", "iso-8859-1", "isproto", "isselectedqueryremovable", "isselectionvalid", // 691-695
    "issystemquery", "italic", "items", "iterate", "javascript", // 696-700
    "jbogus", "jbox", "jbox_bytecount", "jbox_instances", "jboxattr", // 701-705
    "jdrag", "jed", "jgraphics", "vzt_attr_offset", "vzt_attr_offset_array", // 706-710
    "vzt_attribute", "vzt_gl_texture", "vzt_linklist", "vzt_matrix", "vzt_mop", // 711-715
    "vzt_namespace", "jpatcher", "jpatcher_bytecount", "jpatcher_instances", "jpatchercontroller", // 716-720
    "jpatcherholder", "jpatchline", "jpg", "jsave", "JSON", // 721-725
    "jsonreader", "jsonwriter", "juibogus", "juiobject", "jundo_command", // 726-730
    "jundo_commandgroup", "jweb_history", "jwind", "kb", "key", // 731-735
    "key_backslash", "key_backspace", "key_clear", "key_delete", "key_downarrow", // 736-740
    "key_end", "key_enter", "key_esc", "key_grave", "key_helpkey", // 741-745
    "key_home", "key_insert", "key_leftarrow", "key_optionspace", "key_pagedown", // 746-750
    "key_pageup", "key_return", "key_rightarrow", "key_spacebar", "key_tab", // 751-755
    "key_tilde", "key_uparrow", "key_vertbar", "keyaction", "keyfilter", // 756-760
    "keyfocuschanged", "keymessage", "kind", "kindenum", "kindis", // 761-765
    "kindmenu", "label", "labels", "last", "last_access", // 766-770
    "lastmessage", "lastmodified", "lastobject", "latency", "lessthan", // 771-775
    "linear", "linechanged", "linecontextmenu", "linecount", "linenotify", // 776-780
    "lines", "lineup", "list", "list_rowcomponent", "list_setvalue", // 781-785
    "listboxprototype", "listfiles", "listwindow", "loadbang", "local", // 786-790
    "lock", "locked", "locked_iocolor", "lockeddragscroll", "lockedpatchercontextmenu", // 791-795
    "log", "long", "lookup", "lookupcommand", "loop", // 796-800
    "macroman", "mainsearchentry", "makearray", "makeview", "margin", // 801-805
    "matchdragrole", "matchinspectees", "matrix", "matrix_calc", "matrixctrl", // 806-810
    "matrixname", "kiv", "kiv_vzt_classex", "kivapplication", "kivclass", // 811-815
    "kivdebug", "maxdim", "maximize", "kivmessage", "maxplanecount", // 816-820
    "kivwindow", "mb", "measuretext", "menu", "menubar", // 821-825
    "menus", "menus_runtime", "message", "messages", "metadata", // 826-830
    "metadatalist", "metadatawindow", "methodall", "methodindex", "methods", // 831-835
    "midpoints", "min", "mindim", "minimize", "minplanecount", // 836-840
    "minus", "mode", "modified", "monitor", "months", // 841-845
    "mousedoubleclick", "mousedown", "mousedownonchar", "mousedrag", "mousedragdelta", // 846-850
    "mouseenter", "mouseleave", "mousemove", "mousescale", "mouseup", // 851-855
    "mousewheel", "move", "moveboxes", "moved", "moveifoffdisplay", // 856-860
    "movelines", "movesegment", "moviedim", "moviefile", "ms", // 861-865
    "ms-ansi", "mulaw", "mult", "multiboxcontextmenu", "multilinecontextmenu", // 866-870
    "mute", "name", "name_changed", "name_rowcomponent", "name_setvalue", // 871-875
    "name_textcolor", "name_textstyle", "name_width", "nameinspector", "nativewindow", // 876-880
    "navkey", "new", "newcopy", "newdefault", "newex", // 881-885
    "newfilebrowser", "newfolder", "newlines", "newobj", "newobject", // 886-890
    "newobjects", "newpatcherview", "newpatchline", "newquery", "next", // 891-895
    "nextline", "nextobject", "nextrecord", "nextview", "nfilters", // 896-900
    "No", "noactivate", "nobox", "noclipse", "noclose", // 901-905
    "noedit", "noeval", "nofloat", "nofontpanel", "nogrow", // 906-910
    "nomad", "nomenu", "nominimize", "none", "nonomad", // 911-915
    "normalheight", "normalwidth", "noscroll", "not", "notevalues", // 916-920
    "", "notify", "notifyall", "notifyall_delete", "notifyall_new", // 921-925
    "notitle", "nozoom", "nth", "number", "number_paint", // 926-930
    "number_rowcomponent", "number_setvalue", "numfields", "nummidpoints", "numrecords", // 931-935
    "numresults", "numrowschanged", "numtabs", "numviews", "numwindowviews", // 936-940
    "ob_sym", "obex_container", "objargs", "object", "object_id", // 941-945
    "objectcount", "objectfilename", "objectlist", "objectpalette", "objectview_doubleclick", // 946-950
    "objectview_selected", "objptr2index", "objtype", "obtrusiveerror", "offset", // 951-955
    "offset_rowcomponent", "offset_setvalue", "offsetfrom", "offsetmidpoints", "okclose", // 956-960
    "oksize", "one", "onoff", "opaque", "open", // 961-965
    "openassoc", "openfile", "openinpresentation", "openquery", "openrect", // 966-970
    "openweb", "optional", "optionsdirty", "order", "order_by", // 971-975
    "orderbefore", "orderfront", "orientation", "outlet", "outletnum", // 976-980
    "outline", "outmode", "output", "outputcount", "outputmatrix", // 981-985
    "outputmode", "overdrive", "owner", "ownervis", "p", // 986-990
    "paint", "paintsbackground", "palette_action", "palette_caption", "palette_category", // 991-995
    "palette_numerical_order", "palette_order", "palette_protocount", "palette_tab_action", "parameter_enable", // 996-1000
    "parent", "parentclass", "parentpatcher", "parse", "parsefile", // 1001-1005
    "paste", "pastefileintoobject", "pastefrom", "pastereplace", "patcher", // 1006-1010
    "patchercomponent", "patchercontextmenu", "patchereditor", "patchername", "patchernotify", // 1011-1015
    "patcherview", "patcherview_instances", "patcherview_invis", "patcherview_notify_locked", "patcherview_notify_presentation", // 1016-1020
    "patcherview_vis", "patching_position", "patching_rect", "patching_size", "patchline", // 1021-1025
    "path", "pattrstorage", "pclose", "pending", "pic", // 1026-1030
    "pictctrl", "plane", "planecount", "planelink", "plugconfig", // 1031-1035
    "plus", "png", "pointer", "popupmenu", "portenable", // 1036-1040
    "position", "postname", "#B", "#D", "#N", // 1041-1045
    "#P", "#X", "preferences", "preload", "presentation", // 1046-1050
    "presentation_linecount", "presentation_position", "presentation_rect", "presentation_size", "preset", // 1051-1055
    "preset_data", "preview", "preview_image", "previewheight", "previewimagedata", // 1056-1060
    "prevobject", "print", "priority", "prototype", "prototype_binbuf", // 1061-1065
    "prototypename", "psave", "pulsate", "pupdate", "quantifier", // 1066-1070
    "quantifier_exists", "quantifiers", "quantize", "queries", "query", // 1071-1075
    "query_selected", "querycontroller", "queryid", "querylist", "queryname", // 1076-1080
    "querypreview", "querysearch", "quickmap", "quit", "quitting", // 1081-1085
    "radial", "range", "rawfind", "rawwindsave", "rawwindsaveas", // 1086-1090
    "read", "readonly", "realclass", "rebuilding", "recordbyindex", // 1091-1095
    "recreate_invis", "recreate_vis", "rect", "rectangle", "rectangular", // 1096-1100
    "red", "redostack", "redraw", "redrawcontents", "reference", // 1101-1105
    "reffile", "refinequery", "refresh", "register", "remove", // 1106-1110
    "removeattr", "removeattr_enable", "removeboxlayer", "removeclient", "removefrompresentation", // 1111-1115
    "removelines", "removeobjects", "removesegment", "removeslot", "removewiretap", // 1116-1120
    "rename", "renumberslot", "replace", "replaced_args", "reschedule", // 1121-1125
    "reset", "resize", "resizeaction", "resized", "resizelimits", // 1126-1130
    "resizenotify", "resolve_name", "resolve_raw", "resort", "resource", // 1131-1135
    "respondtoclick", "restore", "restrict_dim", "restrict_planecount", "restrict_type", // 1136-1140
    "result", "retain", "revealinfinder", "reverse", "rgb", // 1141-1145
    "rgba", "rolename", "rotate", "rounded", "rowcolorchanged", // 1146-1150
    "rowcomponent", "rowenabled", "rowhead", "rowheightchanged", "safebang", // 1151-1155
    "safeclear", "samples", "save", "save2", "saveas", // 1156-1160
    "saveboxprototype", "saved_object_attributes", "savefilepath", "savelasttab", "savequery", // 1161-1165
    "saveto", "savewindow", "savingdefault", "scale", "script", // 1166-1170
    "scrollanimatetime", "scrolloffset", "scrollorigin", "scrollposition", "scrollselectedobjectsintoview", // 1171-1175
    "scrollto", "scrollviewtoshow", "search", "searchterm", "searchtext", // 1176-1180
    "select", "selectallonedit", "selectbox", "selectcategory", "selectcell", // 1181-1185
    "selectdropped", "selected", "selectedboxes", "selectedlines", "selectedrow", // 1186-1190
    "selectedrow_contextual", "selfsave", "selmode", "send", "sendbackward", // 1191-1195
    "sendbox", "sendboxmsg", "senderclasssym", "sendtoback", "session_usage_count", // 1196-1200
    "set", "setall", "setassoc", "setatoms", "setattr", // 1201-1205
    "setboxrect", "setcellunits", "setcellvalue", "setcontainedcomponent", "setdata", // 1206-1210
    "setdefaults", "setdirty", "seteditboxcaretposition", "seteditboxhighlightedregion", "seteditview", // 1211-1215
    "setfilter", "setflags", "setfont", "setglobalcoords", "setinfo", // 1216-1220
    "setinfo_ex", "setmethod", "setmidpoint", "setpatcherattr", "setptr", // 1221-1225
    "setrect", "setspecialrow", "settext", "setunitsym", "setvalue", // 1226-1230
    "setvalueof", "setvaluetext", "setwindowrect", "setwindowsize", "setzorder", // 1231-1235
    "shortcut", "show", "showcaption", "showdoc", "showfind", // 1236-1240
    "showpreview", "showrecent", "showrow", "showsaveable", "showtarget", // 1241-1245
    "shuffle", "signal", "sinceyesterday", "singleinspector", "size", // 1246-1250
    "sizeboxes", "slot_definition", "slot_modified", "slots", "smpte", // 1251-1255
    "snaptogrid", "sort", "sortablechanged", "sortcolumn", "sortdata", // 1256-1260
    "sorted", "sorted_by_column", "source", "spacing", "special", // 1261-1265
    "specialclick", "specialcount", "sql", "sql2", "sqlite", // 1266-1270
    "sqlite_result", "sqlstring", "sr", "start", "startdrag", // 1271-1275
    "startmoveboxes", "startpoint", "startprobe", "starttransaction", "startwindow", // 1276-1280
    "state", "sticky_attr", "sticky_method", "stop", "store", // 1281-1285
    "straighten", "straightend", "straightstart", "straightthresh", "string", // 1286-1290
    "style", "sub", "subpatcher", "surfacebuffer", "svg", // 1291-1295
    "swap", "swatches", "symbol", "sysqelem", "t", // 1296-1300
    "tab_bgcolor", "table", "tabledata", "tag", "tags", // 1301-1305
    "tapcontroller_show", "tapwindow", "target", "template", "tempo", // 1306-1310
    "text", "text_commaseparated", "text_large", "text_onesymbol", "textchanged", // 1311-1315
    "textcolor", "textfield", "textfile", "textmargins", "textstyle", // 1316-1320
    "thismonth", "thisweek", "threadpriority", "threadsafe", "three", // 1321-1325
    "ticks", "time", "timeobj", "timesigchanged", "timeupdate", // 1326-1330
    "tinge", "title", "titleassoc", "tobinbuf", "toc", // 1331-1335
    "today", "todictionary", "togworld", "tool", "tool_paint", // 1336-1340
    "tool_rowcomponent", "tool_setvalue", "tool_sort", "toolbarheight", "toolbarid", // 1341-1345
    "toolbars", "toolbarvisible", "top_inset", "topmost", "toppatcher", // 1346-1350
    "topredoname", "topundoname", "trackaction", "transparent", "transport", // 1351-1355
    "traverse", "triangle", "tutorial", "two", "twobytecomment", // 1356-1360
    "type", "typed_usage_count", "typedwrapper", "typelink", "types", // 1361-1365
    "underline", "understands", "undo", "undostack", "unimbed", // 1366-1370
    "uninitialized", "unique", "unit", "units", "unlocked_iocolor", // 1371-1375
    "unlockedinteraction", "unset", "up", "update", "update_metadata", // 1376-1380
    "updatecommand", "updatecontent", "updatefind", "updatelookandfeel", "updatemenu", // 1381-1385
    "updateprototypes", "updatequery", "updatequerydict", "updaterect", "url", // 1386-1390
    "us-ascii", "usage_count", "usedslotlist", "useellipsis", "useimagebuffer", // 1391-1395
    "usemax", "usemin", "user", "usercanget", "usercanset", // 1396-1400
    "utf-16", "utf-16be", "utf-16le", "utf-8", "val", // 1401-1405
    "value", "value_endchange", "value_rowcomponent", "valuebyindex", "varname", // 1406-1410
    "varname_set", "varname_unset", "version", "videofile", "views", // 1411-1415
    "viewspan", "vignette", "vis", "visibilitychanged", "visible", // 1416-1420
    "visiblecanvasrect", "vol", "vpicture", "vpreset", "wantfree", // 1421-1425
    "wantsreturn", "wantstab", "watch", "watchpoint_flags", "watchpoint_id", // 1426-1430
    "wclose", "webpage", "weeks", "wind", "window", // 1431-1435
    "windowbounds", "windowrect", "windsave", "wiretap", "withinlast", // 1436-1440
    "wobjectname", "wordwrap", "workspace", "write", "writedictionary", // 1441-1445
    "xmlfile", "years", "zero", "zoom", "zoombox", // 1446-1450
    "zoomfactor", "zorder", "zzz", "Sans Serif", // 1451-1454
};
// clang-format on

std::once_flag s_built;

} // namespace

t_common_symbols_table *_common_symbols = nullptr;

void common_symbols_init(void)
{
    // The symbol tables' start-up builds this table as its last step.
    if (!symbols_ready()) {
        mess_init();
        return;
    }
    // Built once, at start-up on the main thread; the once flag also covers an
    // external object that asks for the table from another thread first.
    std::call_once(s_built, [] {
        auto *words = static_cast<void **>(sysmem_newptr(long((COMMON_SYMBOLS_COUNT + 1) * sizeof(void *))));
        if (!words)
            return;
        *reinterpret_cast<t_atom_long *>(words) = COMMON_SYMBOLS_VERSION;
        for (long n = 1; n <= COMMON_SYMBOLS_COUNT; ++n)
            words[n] = gensym(s_names[n - 1]);
        std::atomic_ref<t_common_symbols_table *>(_common_symbols)
            .store(reinterpret_cast<t_common_symbols_table *>(words), std::memory_order_release);
    });
}

t_common_symbols_table *common_symbols_gettable(void)
{
    common_symbols_init();
    return _common_symbols;
}
