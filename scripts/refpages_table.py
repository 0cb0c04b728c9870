# The reference of the built-in classes, one entry per class: what it does,
# its arguments, what its messages do, and a small patch that runs when it
# opens ("ex": boxes from top to bottom, each feeding the next; "m:" makes a
# message box; extra cords as (from, outlet, to, inlet)) with the line the
# console shows then ("expect"). scripts/make-refpages.py writes the pages.
#
# entry: digest, desc, args [(name, type, optional, digest)], msgs {name: digest},
#        ex [boxes], cords [(from, outlet, to, inlet)], expect, also [names]

T = {}


def c(name, digest, desc, args=(), msgs=None, ex=(), cords=(), expect=None, also=(), cat="Control"):
    T[name] = dict(digest=digest, desc=desc, args=list(args), msgs=msgs or {}, ex=list(ex), cords=list(cords),
                   expect=expect, also=list(also), cat=cat)


# ---- numbers and arithmetic
OPS = {
    "+": ("plus", "Add two numbers", "the sum", "m:3", "+ 4", "7"),
    "-": ("minus", "Subtract the right number from the left", "the difference", "m:10", "- 4", "6"),
    "*": ("times", "Multiply two numbers", "the product", "m:6", "* 7", "42"),
    "/": ("div", "Divide the left number by the right", "the quotient (whole numbers unless an argument is a float)", "m:20", "/ 4", "5"),
    "%": ("modulo", "Remainder of a division", "the remainder", "m:17", "% 5", "2"),
    ">": ("greaterthan", "Compare: greater than", "1 when the left number is greater, else 0", "m:5", "> 3", "1"),
    ">=": ("greaterthaneq", "Compare: greater than or equal", "1 when the left number is greater or equal, else 0", "m:3", ">= 3", "1"),
    "<": ("lessthan", "Compare: less than", "1 when the left number is less, else 0", "m:5", "< 3", "0"),
    "<=": ("lessthaneq", "Compare: less than or equal", "1 when the left number is less or equal, else 0", "m:3", "<= 3", "1"),
    "==": ("equals", "Compare: equal", "1 when the numbers are equal, else 0", "m:4", "== 4", "1"),
    "!=": ("notequals", "Compare: not equal", "1 when the numbers differ, else 0", "m:4", "!= 4", "0"),
    "&&": ("logand", "Logical and", "1 when both numbers are non-zero, else 0", "m:1", "&& 2", "1"),
    "||": ("logor", "Logical or", "1 when either number is non-zero, else 0", "m:0", "|| 0", "0"),
    "&": ("bitand", "Bitwise and", "the bits set in both numbers", "m:12", "& 10", "8"),
    "|": ("bitor", "Bitwise or", "the bits set in either number", "m:12", "| 3", "15"),
    "<<": ("shiftleft", "Shift bits left", "the left number shifted left by the right", "m:1", "<< 4", "16"),
    ">>": ("shiftright", "Shift bits right", "the left number shifted right by the right", "m:32", ">> 2", "8"),
}
PAGE_NAMES = {op: v[0] for op, v in OPS.items()}
for op, (page, digest, result, msg, box, out) in OPS.items():
    c(op, digest,
      f"A number in the left inlet is combined with the number held for the right inlet and {result} goes out. "
      "A number in the right inlet is only kept. The argument sets the right number; a float argument makes "
      "the box compute and send floats.",
      args=[("initial", "number", 1, "the right-hand number (0 without one)")],
      msgs={"int": "in the left inlet: compute with it and send the result; in the right inlet: keep it",
            "float": "as int; an int box drops the fraction", "bang": "send the last result again",
            "set": "set the left number without sending anything"},
      ex=["loadbang", msg, box, f"print {page}"], expect=f"{page}: {out}", cat="Math")

c("abs", "Output the absolute value of a number",
  "A number comes out without its sign. An int box sends ints; with a float argument it sends floats.",
  msgs={"int": "send the absolute value", "float": "send the absolute value"},
  ex=["loadbang", "m:-5", "abs", "print abs"], expect="abs: 5", cat="Math")
c("accum", "Store, add to and multiply a value",
  "The left inlet sets the value and sends it, the middle inlet adds to it, the right inlet multiplies it; "
  "bang sends the value. The argument sets the starting value.",
  args=[("initial", "number", 1, "the starting value")],
  msgs={"int": "left inlet: set and send; middle inlet: add", "bang": "send the value",
        "set": "set the value without sending"},
  ex=["loadbang", "m:5", "accum", "print accum"], expect="accum: 5", cat="Math")
c("expr", "Evaluate a C-like expression",
  "The argument is an expression over the inlets' values ($i1, $f2 ...): +, -, *, /, %, comparisons, logic and "
  "functions such as abs, min, max, pow and sqrt. A number in the left inlet evaluates it and sends the result; "
  "the other inlets keep their values.",
  args=[("expression", "list", 0, "the expression")],
  msgs={"int": "left inlet: set $i1 and evaluate; other inlets: keep the value", "float": "as int",
        "bang": "evaluate again", "set": "set the values without evaluating"},
  ex=["loadbang", "m:3", "expr $i1 * $i1 + 1", "print expr"], expect="expr: 10", cat="Math", also=["if"])
c("random", "Generate a random number",
  "Each bang sends a random whole number from 0 to one less than the range (the argument, or the right inlet).",
  args=[("range", "int", 1, "how many values (at least 1)")],
  msgs={"bang": "send a random number", "seed": "restart the generator from a seed"},
  ex=["loadbang", "random 1", "print random"], expect="random: 0", cat="Math")

# ---- storing values
c("int", "Store an integer value",
  "A number in the left inlet is stored and sent; the right inlet stores without sending; bang sends the "
  "stored value.",
  args=[("initial", "int", 1, "the starting value")],
  msgs={"int": "left: store and send; right: store", "float": "as int, without the fraction",
        "bang": "send the value", "set": "store without sending"},
  ex=["loadbang", "int 12", "print int"], expect="int: 12", cat="Data", also=["float", "value"])
c("float", "Store a decimal number",
  "As int, for decimal numbers: the left inlet stores and sends, the right inlet stores, bang sends.",
  args=[("initial", "float", 1, "the starting value")],
  msgs={"float": "left: store and send; right: store", "int": "as float", "bang": "send the value",
        "set": "store without sending"},
  ex=["loadbang", "float 2.5", "print float"], expect="float: 2.500000", cat="Data", also=["int"])
c("value", "Share a value between boxes of the same name",
  "Every value box with the same name holds one value: a message stored in one is sent by any of them on bang.",
  args=[("name", "symbol", 0, "the shared name")],
  msgs={"bang": "send the shared value", "int": "store", "float": "store", "list": "store",
        "anything": "store"},
  ex=["loadbang", "t b b", "value shared", "print value"],
  cords=[(0, 0, 1, 0), (1, 0, 2, 0), (2, 0, 3, 0), (4, 0, 5, 0), (1, 1, 4, 0)],
  cat="Data", also=["pvar", "send"])
T["value"]["ex"] = ["loadbang", "t b b", "value shared", "print value", "m:99", "value shared"]
T["value"]["expect"] = "value: 99"
c("pack", "Combine items into a list",
  "Each inlet holds one item of the list; a message in the left inlet sends the whole list. The arguments give "
  "the number of items and their starting values and types (0 int, 0. float, a word a symbol).",
  args=[("items", "list", 1, "the starting items (two ints without arguments)")],
  msgs={"int": "left: set the first item and send; others: set the item", "float": "as int",
        "bang": "send the list", "list": "set the items from the left and send", "set": "set without sending"},
  ex=["loadbang", "m:1 2", "pack 0 0", "print pack"], expect="pack: 1 2", cat="Lists", also=["unpack"])
c("unpack", "Break a list into its items",
  "A list's items go out of the outlets, the last first, one item per outlet.",
  args=[("items", "list", 1, "one per outlet and its type (two ints without arguments)")],
  msgs={"list": "send each item from its outlet, right to left", "int": "send from the first outlet",
        "float": "send from the first outlet"},
  ex=["loadbang", "m:7 8", "unpack 0 0", "print unpack"], expect="unpack: 7", cat="Lists", also=["pack"])
c("bag", "Keep a collection of numbers",
  "A number in the left inlet is added to the bag while the right inlet's last number is non-zero, and removed "
  "from it while that number is 0, as it is at first. With an argument a number may be held more than once. "
  "bang sends every number held, the newest first.",
  args=[("duplicates", "symbol", 1, "any word: keep repeated numbers")],
  msgs={"int": "add or remove the number", "bang": "send every number held", "length": "send how many are held",
        "cut": "send and remove the oldest number", "clear": "empty the bag"},
  ex=["loadbang", "t b 4 1", "bag", "print bag"],
  cords=[(0, 0, 1, 0), (1, 2, 2, 1), (1, 1, 2, 0), (1, 0, 2, 0), (2, 0, 3, 0)], expect="bag: 4", cat="Data")
c("swap", "Swap two numbers",
  "A number in the left inlet sends the right inlet's number out of the left outlet and itself out of the "
  "right outlet, right first.",
  args=[("initial", "number", 1, "the right inlet's starting number")],
  msgs={"int": "left: swap and send; right: keep", "float": "as int", "bang": "swap again"},
  ex=["loadbang", "m:1", "swap 9", "print swap"], expect="swap: 9", cat="Data")
c("pvar", "Talk to a named box of this patcher",
  "The argument names a box by its scripting name: messages in are sent to it, and its outlets' messages come "
  "out of the pvar's outlets.",
  args=[("name", "symbol", 0, "the scripting name"), ("outlets", "int", 1, "how many outlets to follow")],
  cat="Patching", also=["value", "thispatcher"])

# ---- routing and control
c("trigger", "Send a message in several forms, right to left",
  "Each argument makes an outlet: b sends bang, i an int, f a float, l the list, s the symbol, a anything, "
  "and a number or word sends itself. The outlets fire from right to left.",
  args=[("outlets", "list", 1, "the form of each outlet (two ints without arguments)")],
  msgs={"bang": "fire the outlets", "int": "fire the outlets", "float": "fire the outlets",
        "list": "fire the outlets", "anything": "fire the outlets"},
  ex=["loadbang", "t 2 5", "+", "print trigger"], cords=[(0, 0, 1, 0), (1, 0, 2, 0), (1, 1, 2, 1), (2, 0, 3, 0)],
  expect="trigger: 7", also=["bangbang"])
c("bangbang", "Send several bangs, right to left",
  "Any message in sends bang from each outlet, the rightmost first. The argument is the number of outlets.",
  args=[("outlets", "int", 1, "how many outlets (2 without one)")],
  msgs={"bang": "send the bangs", "int": "send the bangs", "anything": "send the bangs"},
  ex=["loadbang", "bangbang", "print bangbang"], expect="bangbang: bang", also=["trigger"])
c("route", "Send a message to the outlet its first word matches",
  "Each argument makes an outlet. A message whose first item equals an argument goes out of that outlet "
  "without it; others leave the last outlet whole.",
  args=[("selectors", "list", 0, "the words or numbers matched")],
  msgs={"anything": "route by the first word", "list": "route by the first item", "int": "route the number"},
  ex=["loadbang", "m:volume 3", "route volume", "print route"], expect="route: 3", also=["select"])
c("select", "Send bang when a number or word matches",
  "Each argument makes an outlet that sends bang when the input equals it; other input leaves the last "
  "outlet.",
  args=[("matches", "list", 0, "the values matched")],
  msgs={"int": "bang the matching outlet, or pass the number on", "anything": "as int, for words"},
  ex=["loadbang", "m:4", "select 4", "print select"], expect="select: bang", also=["route"])
c("gate", "Pass messages to the outlet chosen",
  "The left inlet chooses the outlet (0 closes the gate); messages in the right inlet go out of the chosen "
  "outlet.",
  args=[("outlets", "int", 1, "how many outlets"), ("open", "int", 1, "the outlet open at first")],
  msgs={"int": "choose the outlet (0 closes the gate)", "float": "as int",
        "bang": "send the number of the open outlet from the first outlet"},
  ex=["loadbang", "m:6", "gate 1 1", "print gate"], cords=[(0, 0, 1, 0), (1, 0, 2, 1), (2, 0, 3, 0)],
  expect="gate: 6", also=["switch"])
c("switch", "Pass messages from the inlet chosen",
  "The left inlet chooses which of the other inlets is let through to the outlet (0 lets none through).",
  args=[("inlets", "int", 1, "how many inputs"), ("open", "int", 1, "the input open at first")],
  ex=["loadbang", "m:8", "switch 2 1", "print switch"], cords=[(0, 0, 1, 0), (1, 0, 2, 1), (2, 0, 3, 0)],
  expect="switch: 8", also=["gate"])
c("change", "Pass a number only when it changes",
  "A number that differs from the one before goes out; a repeated one is dropped.",
  args=[("initial", "number", 1, "the number before the first")],
  msgs={"int": "send it if it changed", "float": "send it if it changed", "set": "set the last number"},
  ex=["loadbang", "m:3", "change", "print change"], expect="change: 3")
c("messfilt", "Filter repeated messages",
  "Passes a message on unless it repeats the message before it.",
  ex=["loadbang", "m:hello", "messfilt", "print messfilt"], expect="messfilt: hello")
c("if", "Send a message when a condition holds",
  "The arguments read \"if <condition> then <message> [else <message>]\" over the inlets' values ($i1 ...). "
  "A number in the left inlet tests the condition and sends the message it chooses.",
  args=[("statement", "list", 0, "if ... then ... else ...")],
  ex=["loadbang", "m:5", "if $i1 > 2 then big else small", "print if"], expect="if: big", also=["expr"])
c("grab", "Send a message to a box and catch its answer",
  "Its right outlet is connected to another box's inlet: a message in is sent there, and what that box's "
  "outlet sends back comes out of grab's left outlet instead of going on.",
  args=[("outlets", "int", 1, "how many of the box's outlets to catch")])
c("follow", "Follow a performer through a recorded score",
  "Records a sequence of MIDI pitches, then follows a played line through it, sending the index of each note "
  "matched.", cat="MIDI")
c("stripnote", "Drop note-off messages",
  "Pitch and velocity pairs pass only when the velocity is not 0.",
  ex=["loadbang", "m:60 100", "stripnote", "print stripnote"], expect="stripnote: 60", cat="MIDI")
c("thispatcher", "Send commands to the patcher it is in",
  "Script the patcher: messages such as \"front\", \"title\", \"window size\", \"script newobject\" and "
  "\"script delete\" act on the patcher holding the box.", cat="Patching", also=["pcontrol"])
c("pcontrol", "Open, close and enable subpatchers",
  "\"open\" and \"close\" show or hide the window of the patcher connected to it; \"enable 0\" turns MIDI boxes "
  "in it off; \"load\" opens a patcher file.", cat="Patching", also=["thispatcher"])
c("active", "Report whether the patcher's window is in front",
  "Sends 1 when the window becomes the active one and 0 when another window takes its place.", cat="Patching")

# ---- messages between patches
c("send", "Send messages to receive boxes of the same name",
  "Any message in reaches every receive box with the name, in any patcher. Short form: s.",
  args=[("name", "symbol", 0, "the channel")],
  ex=["loadbang", "m:hi there", "s docs", "receive docs", "print send"],
  cords=[(0, 0, 1, 0), (1, 0, 2, 0), (3, 0, 4, 0)], expect="send: hi there", also=["receive", "value"])
c("receive", "Receive messages sent to a name",
  "Sends what any send box (or a message box's \";\" line) sends to its name. Short form: r.",
  args=[("name", "symbol", 0, "the channel")],
  ex=["loadbang", "m:7", "s docsr", "r docsr", "print receive"],
  cords=[(0, 0, 1, 0), (1, 0, 2, 0), (3, 0, 4, 0)], expect="receive: 7", also=["send"])
c("print", "Show messages in the console",
  "Every message in is shown in the console, after the box's name (\"print\" without an argument).",
  args=[("name", "symbol", 1, "the name shown before each message")],
  msgs={"anything": "show it", "bang": "show it", "int": "show it", "float": "show it", "list": "show it"},
  ex=["loadbang", "m:hello world", "print print"], expect="print: hello world", cat="Basic")

# ---- patcher events
for name, when, ex in (
        ("loadbang", "when its patcher has been opened (or when it is clicked)", True),
        ("closebang", "when its patcher closes", False),
        ("freebang", "when its patcher is freed", False),
        ("savebang", "when its patcher is saved", False)):
    c(name, f"Send bang {when.split(' (')[0]}", f"Sends bang {when}.",
      msgs={"bang": "send bang now"}, ex=["loadbang", "print loadbang"] if ex else (),
      expect="loadbang: bang" if ex else None, cat="Patching", also=["loadbang", "closebang"])

# ---- keys
c("key", "Report keys pressed", "Sends the key code of each key pressed while the program has the keyboard.",
  cat="Interaction", also=["keyup"])
c("keyup", "Report keys released", "Sends the key code of each key released.", cat="Interaction", also=["key"])

# ---- MIDI
MIDI_IN = {
    "notein": "Receive MIDI notes: pitch, velocity and channel",
    "ctlin": "Receive MIDI controller values",
    "pgmin": "Receive MIDI program changes",
    "bendin": "Receive MIDI pitch bend",
    "touchin": "Receive MIDI aftertouch",
    "polyin": "Receive MIDI polyphonic key pressure",
    "midiin": "Receive raw MIDI bytes",
    "rtin": "Receive MIDI real-time messages",
    "sysexin": "Receive MIDI system exclusive bytes",
}
for name, digest in MIDI_IN.items():
    c(name, digest, digest + " from the MIDI input ports chosen in Options > MIDI Setup. The argument picks a "
      "port letter or a channel.", args=[("port or channel", "list", 1, "what to listen to (all without one)")],
      cat="MIDI", also=[name.replace("in", "out") if name != "rtin" and name != "sysexin" else "midiin"])
MIDI_OUT = {
    "noteout": "Send MIDI notes", "ctlout": "Send MIDI controller values", "pgmout": "Send MIDI program changes",
    "bendout": "Send MIDI pitch bend", "touchout": "Send MIDI aftertouch",
    "polyout": "Send MIDI polyphonic key pressure", "midiout": "Send raw MIDI bytes",
}
for name, digest in MIDI_OUT.items():
    c(name, digest, digest + " to the MIDI output port chosen in Options > MIDI Setup.",
      args=[("port or channel", "list", 1, "where to send")], cat="MIDI")
c("midiformat", "Make raw MIDI bytes from note, controller and other values",
  "Each inlet takes one kind of MIDI message (notes, poly pressure, controllers, program, aftertouch, bend) "
  "and sends its bytes one by one.", cat="MIDI", also=["midiparse"])
c("midiparse", "Split raw MIDI bytes into notes, controllers and other values",
  "Raw bytes in (from midiin) come out as lists of each kind of MIDI message.", cat="MIDI",
  also=["midiformat", "midiin"])

# ---- the patcher's own boxes
c("message", "Send a message when clicked or banged",
  "Shows a message and sends it when it is clicked or gets bang; $1 ... are replaced by the items of what comes "
  "in, \";\" sends the rest to a receive name. Made with the M key on an unlocked canvas.",
  msgs={"bang": "send the message", "set": "change the text without sending", "append": "add to the text",
        "prepend": "put in front of the text"},
  ex=["loadbang", "m:a message", "print message"], expect="message: a message", cat="Basic")
c("comment", "Show a note on the canvas",
  "A text label; it sends nothing. Made with the C key on an unlocked canvas.",
  msgs={"set": "change the text"}, cat="Basic")
c("button", "Flash and send bang", "Sends bang when clicked or when any message arrives, and flashes.",
  msgs={"bang": "flash and send bang", "anything": "flash and send bang"},
  ex=["loadbang", "button", "print button"], expect="button: bang", cat="Interface")
c("number", "Show and send an integer",
  "Shows the last number it got and sends it; drag it or type into it when the patcher is locked.",
  msgs={"int": "show and send", "float": "show and send without the fraction", "bang": "send again",
        "set": "show without sending"},
  ex=["loadbang", "m:21", "number", "print number"], expect="number: 21", cat="Interface", also=["flonum"])
c("flonum", "Show and send a decimal number", "As number, for decimal numbers.",
  msgs={"float": "show and send", "int": "show and send", "bang": "send again", "set": "show without sending"},
  ex=["loadbang", "m:1.5", "flonum", "print flonum"], expect="flonum: 1.500000", cat="Interface", also=["number"])
c("inlet", "An inlet of the patcher it is in",
  "In a subpatcher or a bpatcher, each inlet box is an inlet of the box that holds the patcher, left to right "
  "as the boxes stand.", cat="Patching", also=["outlet", "bpatcher"])
c("outlet", "An outlet of the patcher it is in",
  "Each outlet box is an outlet of the box that holds the patcher, left to right as the boxes stand.",
  cat="Patching", also=["inlet", "bpatcher"])
c("bpatcher", "Show a patcher file inside a box",
  "Embeds a patcher file (its argument or @name) in a box of the canvas, with the inlets and outlets of its "
  "inlet and outlet boxes.", cat="Patching", also=["inlet", "outlet"])
c("coll", "Store messages by number or name",
  "Keeps a collection of messages under addresses: \"store 1 a b\" stores, a number or name recalls, "
  "\"remove\" and \"clear\" delete.", msgs={"store": "store a message under an address",
                                            "remove": "delete an address", "clear": "delete every address"},
  cat="Data", also=["dict"])
c("dict", "Hold a dictionary of named values",
  "Keeps a dictionary (its argument names it, so that dict boxes of one name share it): set, get, remove, "
  "contains and getkeys work on its keys; read and write load and save it as JSON.",
  args=[("name", "symbol", 1, "the dictionary's name")],
  msgs={"set": "set a key's value", "get": "send a key's value", "remove": "remove a key",
        "contains": "send whether a key is there", "getkeys": "send the keys", "clear": "remove every key",
        "read": "read a JSON file", "write": "write a JSON file", "bang": "send the dictionary's name"},
  cat="Data", also=["coll"])
c("seq", "Record and play back MIDI sequences",
  "Records raw MIDI bytes with their times and plays them back; reads and writes MIDI files.",
  msgs={"record": "start recording", "start": "play from the start", "stop": "stop",
        "read": "read a MIDI file", "write": "write a MIDI file"}, cat="MIDI")
c("preset", "Store and recall the settings of interface boxes",
  "Shift-click a slot to store the values of the interface boxes it is connected to (or all of them); a click "
  "recalls them.", msgs={"store": "store into a slot", "int": "recall a slot", "clear": "empty a slot"},
  cat="Interface")
