// Written by scripts/make-refpages.py: the documentation's pages by place.
var KIV_PAGES = {
"": {
"html": "<h2>Kiv</h2><p>Kiv is a visual programming environment: a program is a patch of boxes joined by patch cords, and it runs while you edit it.</p><ul><li><a href=\"#documentation/firstpatch\">Your first patch</a></li><li><a href=\"#documentation/windows\">The windows</a></li><li><a href=\"#documentation/objects\">Built-in classes</a></li><li><a href=\"#documentation/keycommands\">Key Commands</a></li><li><a href=\"#documentation/shortcuts\">Shortcuts</a></li></ul>",
"title": "Documentation"
},
"firstpatch": {
"html": "<h2>Your first patch</h2>\n<p>A patch is boxes joined by patch cords: messages leave a box's outlets (its bottom edge) and reach the inlets\n(its top edge) of the boxes they are joined to.</p>\n<ol>\n<li>File &gt; New Patcher (<kbd>Ctrl+N</kbd>) opens an empty patcher window.</li>\n<li>A new patcher opens unlocked, ready for editing; View &gt; Edit (<kbd>Ctrl+E</kbd>) locks and\nunlocks it (the examples open locked).</li>\n<li>Point at an empty spot and press <kbd>N</kbd>: a new object box opens under the pointer. Type\n<code>+ 4</code> and press <kbd>Return</kbd>.</li>\n<li>Click an empty spot, press <kbd>M</kbd> for a message box and type <code>3</code>; click an empty spot\nagain and make an object box <code>print sum</code> (<kbd>N</kbd>) below the <code>+</code>.</li>\n<li>Drag from the message box's outlet to the left inlet of <code>+ 4</code>, and from the outlet of\n<code>+ 4</code> to <code>print sum</code>: each drag makes a patch cord.</li>\n<li>Lock the patcher (<kbd>Ctrl+E</kbd>) and click the message box: the console (Window &gt; Console,\n<kbd>Ctrl+M</kbd>) shows <code>sum \u2022 7</code>.</li>\n<li>File &gt; Save (<kbd>Ctrl+S</kbd>) saves it as a .kivpat file.</li>\n</ol>\n<p>Help &gt; Examples opens the patches that come with the program; Object &gt; Open Help (<kbd>Ctrl+Shift+H</kbd>)\non a box opens its class's example patch, and Object &gt; Open Reference its reference.</p>",
"title": "Your first patch"
},
"keycommands": {
"html": "<h2>Key Commands</h2><p>The menus' commands and their keys (<kbd>Ctrl</kbd> stands for the command key).</p><table><tr><th>Menu</th><th>Command</th><th>Keys</th></tr><tr><td>File</td><td>New Patcher</td><td><kbd>Ctrl+N</kbd></td></tr><tr><td>File</td><td>New Project</td><td><kbd>Ctrl+Shift+N</kbd></td></tr><tr><td>File</td><td>Open</td><td><kbd>Ctrl+O</kbd></td></tr><tr><td>File</td><td>Close</td><td><kbd>Ctrl+W</kbd></td></tr><tr><td>File</td><td>Save</td><td><kbd>Ctrl+S</kbd></td></tr><tr><td>File</td><td>Save As</td><td><kbd>Ctrl+Shift+S</kbd></td></tr><tr><td>File</td><td>Preferences</td><td><kbd>Ctrl+,</kbd></td></tr><tr><td>File</td><td>Quit</td><td><kbd>Ctrl+Q</kbd></td></tr><tr><td>Edit</td><td>Undo</td><td><kbd>Ctrl+Z</kbd></td></tr><tr><td>Edit</td><td>Redo</td><td><kbd>Ctrl+Shift+Z</kbd></td></tr><tr><td>Edit</td><td>Cut</td><td><kbd>Ctrl+X</kbd></td></tr><tr><td>Edit</td><td>Copy</td><td><kbd>Ctrl+C</kbd></td></tr><tr><td>Edit</td><td>Paste</td><td><kbd>Ctrl+V</kbd></td></tr><tr><td>Edit</td><td>Paste Replace</td><td><kbd>Ctrl+Alt+V</kbd></td></tr><tr><td>Edit</td><td>Duplicate</td><td><kbd>Ctrl+D</kbd></td></tr><tr><td>Edit</td><td>Select All</td><td><kbd>Ctrl+A</kbd></td></tr><tr><td>Edit</td><td>Find</td><td><kbd>Ctrl+F</kbd></td></tr><tr><td>Edit</td><td>Find Next</td><td><kbd>Ctrl+G</kbd></td></tr><tr><td>View</td><td>Edit</td><td><kbd>Ctrl+E</kbd></td></tr><tr><td>View</td><td>Presentation</td><td><kbd>Ctrl+Alt+E</kbd></td></tr><tr><td>View</td><td>Zoom In</td><td><kbd>Ctrl+=</kbd></td></tr><tr><td>View</td><td>Zoom Out</td><td><kbd>Ctrl+-</kbd></td></tr><tr><td>View</td><td>Zoom to 100%</td><td><kbd>Ctrl+0</kbd></td></tr><tr><td>View</td><td>Show Sidebar</td><td><kbd>Ctrl+Shift+R</kbd></td></tr><tr><td>View</td><td>MIDI Mapping</td><td><kbd>Ctrl+Shift+M</kbd></td></tr><tr><td>View</td><td>Key Mapping</td><td><kbd>Ctrl+Shift+K</kbd></td></tr><tr><td>Object</td><td>Inspector</td><td><kbd>Ctrl+I</kbd></td></tr><tr><td>Object</td><td>Open Help</td><td><kbd>Ctrl+Shift+H</kbd></td></tr><tr><td>Object</td><td>Fix Width</td><td><kbd>Ctrl+Alt+W</kbd></td></tr><tr><td>Object</td><td>Hide on Lock</td><td><kbd>Ctrl+K</kbd></td></tr><tr><td>Object</td><td>Show on Lock</td><td><kbd>Ctrl+L</kbd></td></tr><tr><td>Object</td><td>Add to Presentation</td><td><kbd>Ctrl+Shift+P</kbd></td></tr><tr><td>Object</td><td>Auto-Route Patch Cords</td><td><kbd>Ctrl+Shift+Y</kbd></td></tr><tr><td>Arrange</td><td>Line Up</td><td><kbd>Ctrl+Y</kbd></td></tr><tr><td>Arrange</td><td>Bring to Front</td><td><kbd>Ctrl+Shift+F</kbd></td></tr><tr><td>Arrange</td><td>Send to Back</td><td><kbd>Ctrl+Shift+B</kbd></td></tr><tr><td>Window</td><td>Console</td><td><kbd>Ctrl+M</kbd></td></tr><tr><td>Window</td><td>File Browser</td><td><kbd>Ctrl+Shift+O</kbd></td></tr></table>",
"title": "Key Commands"
},
"kivobject/abs": {
"html": "<h2>abs</h2><p><b>Output the absolute value of a number</b></p><p>A number comes out without its sign. An int box sends ints; with a float argument it sends floats.</p><h3>Messages</h3><ul><li><code>int</code>: send the absolute value</li><li><code>float</code>: send the absolute value</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp abs\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "abs Reference"
},
"kivobject/accum": {
"html": "<h2>accum</h2><p><b>Store, add to and multiply a value</b></p><p>The left inlet sets the value and sends it, the middle inlet adds to it, the right inlet multiplies it; bang sends the value. The argument sets the starting value.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the starting value</li></ul><h3>Messages</h3><ul><li><code>int</code>: left inlet: set and send; middle inlet: add</li><li><code>bang</code>: send the value</li><li><code>set</code>: set the value without sending</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp accum\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "accum Reference"
},
"kivobject/active": {
"html": "<h2>active</h2><p><b>Report whether the patcher window is in front</b></p><p>Sends 1 when the window becomes the active one and 0 when another window takes its place.</p>",
"title": "active Reference"
},
"kivobject/bag": {
"html": "<h2>bag</h2><p><b>Store a collection of numbers</b></p><p>A number in the left inlet is added to the bag while the right inlet&#x27;s last number is non-zero, and removed from it while that number is 0, as it is at first. With an argument a number may be held more than once. bang sends every number held, the newest first.</p><h3>Arguments</h3><ul><li><code>duplicates</code> (symbol, optional): any word: keep repeated numbers</li></ul><h3>Messages</h3><ul><li><code>int</code>: add or remove the number</li><li><code>bang</code>: send every number held</li><li><code>length</code>: send how many are held</li><li><code>cut</code>: send and remove the oldest number</li><li><code>clear</code>: empty the bag</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp bag\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "bag Reference"
},
"kivobject/bangbang": {
"html": "<h2>bangbang</h2><p><b>Send bangs from right to left</b></p><p>Any message in sends bang from each outlet, the rightmost first. The argument is the number of outlets.</p><h3>Arguments</h3><ul><li><code>outlets</code> (int, optional): how many outlets (2 without one)</li></ul><h3>Messages</h3><ul><li><code>bang</code>: send the bangs</li><li><code>int</code>: send the bangs</li><li><code>anything</code>: send the bangs</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp bangbang\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/trigger\">trigger</a></p>",
"title": "bangbang Reference"
},
"kivobject/bendin": {
"html": "<h2>bendin</h2><p><b>Receive pitch bend</b></p><p>Receive MIDI pitch bend from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/bendout\">bendout</a></p>",
"title": "bendin Reference"
},
"kivobject/bendout": {
"html": "<h2>bendout</h2><p><b>Send pitch bend</b></p><p>Send MIDI pitch bend to the MIDI output port chosen in Options &gt; MIDI Setup.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): where to send</li></ul>",
"title": "bendout Reference"
},
"kivobject/bitand": {
"html": "<h2>&amp;</h2><p><b>Bitwise and</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the bits set in both numbers goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp &amp;\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "& Reference"
},
"kivobject/bitor": {
"html": "<h2>|</h2><p><b>Bitwise or</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the bits set in either number goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp |\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "| Reference"
},
"kivobject/bpatcher": {
"html": "<h2>bpatcher</h2><p><b>Show a patcher file inside a box</b></p><p>Embeds a patcher file (its argument or @name) in a box of the canvas, with the inlets and outlets of its inlet and outlet boxes.</p><h3>See Also</h3><p><a href=\"#kivobject/inlet\">inlet</a> <a href=\"#kivobject/outlet\">outlet</a></p>",
"title": "bpatcher Reference"
},
"kivobject/button": {
"html": "<h2>button</h2><p><b>Flash and send bang</b></p><p>Sends bang when clicked or when any message arrives, and flashes.</p><h3>Messages</h3><ul><li><code>bang</code>: flash and send bang</li><li><code>anything</code>: flash and send bang</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp button\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "button Reference"
},
"kivobject/change": {
"html": "<h2>change</h2><p><b>Pass a number only when it changes</b></p><p>A number that differs from the one before goes out; a repeated one is dropped.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the number before the first</li></ul><h3>Messages</h3><ul><li><code>int</code>: send it if it changed</li><li><code>float</code>: send it if it changed</li><li><code>set</code>: set the last number</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp change\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "change Reference"
},
"kivobject/closebang": {
"html": "<h2>closebang</h2><p><b>Send a bang when the patcher closes</b></p><p>Sends bang when its patcher closes.</p><h3>Messages</h3><ul><li><code>bang</code>: send bang now</li></ul><h3>See Also</h3><p><a href=\"#kivobject/loadbang\">loadbang</a></p>",
"title": "closebang Reference"
},
"kivobject/coll": {
"html": "<h2>coll</h2><p><b>Store messages by number or name</b></p><p>Keeps a collection of messages under addresses: &quot;store 1 a b&quot; stores, a number or name recalls, &quot;remove&quot; and &quot;clear&quot; delete.</p><h3>Messages</h3><ul><li><code>store</code>: store a message under an address</li><li><code>remove</code>: delete an address</li><li><code>clear</code>: delete every address</li></ul><h3>See Also</h3><p><a href=\"#kivobject/dict\">dict</a></p>",
"title": "coll Reference"
},
"kivobject/comment": {
"html": "<h2>comment</h2><p><b>Show a note on the canvas</b></p><p>A text label; it sends nothing. Made with the C key on an unlocked canvas.</p><h3>Messages</h3><ul><li><code>set</code>: change the text</li></ul>",
"title": "comment Reference"
},
"kivobject/ctlin": {
"html": "<h2>ctlin</h2><p><b>Receive controller values</b></p><p>Receive MIDI controller values from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/ctlout\">ctlout</a></p>",
"title": "ctlin Reference"
},
"kivobject/ctlout": {
"html": "<h2>ctlout</h2><p><b>Send controller values</b></p><p>Send MIDI controller values to the MIDI output port chosen in Options &gt; MIDI Setup.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): where to send</li></ul>",
"title": "ctlout Reference"
},
"kivobject/dict": {
"html": "<h2>dict</h2><p><b>Hold a dictionary of named values</b></p><p>Keeps a dictionary (its argument names it, so that dict boxes of one name share it): set, get, remove, contains and getkeys work on its keys; read and write load and save it as JSON.</p><h3>Arguments</h3><ul><li><code>name</code> (symbol, optional): the dictionary&#x27;s name</li></ul><h3>Messages</h3><ul><li><code>set</code>: set a key&#x27;s value</li><li><code>get</code>: send a key&#x27;s value</li><li><code>remove</code>: remove a key</li><li><code>contains</code>: send whether a key is there</li><li><code>getkeys</code>: send the keys</li><li><code>clear</code>: remove every key</li><li><code>read</code>: read a JSON file</li><li><code>write</code>: write a JSON file</li><li><code>bang</code>: send the dictionary&#x27;s name</li></ul><h3>See Also</h3><p><a href=\"#kivobject/coll\">coll</a></p>",
"title": "dict Reference"
},
"kivobject/div": {
"html": "<h2>/</h2><p><b>Divide two numbers</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the quotient (whole numbers unless an argument is a float) goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp /\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "/ Reference"
},
"kivobject/equals": {
"html": "<h2>==</h2><p><b>Compare: equal</b></p><p>A number in the left inlet is combined with the number held for the right inlet and 1 when the numbers are equal, else 0 goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp ==\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "== Reference"
},
"kivobject/expr": {
"html": "<h2>expr</h2><p><b>Evaluate a mathematical expression</b></p><p>The argument is an expression over the inlets&#x27; values ($i1, $f2 ...): +, -, *, /, %, comparisons, logic and functions such as abs, min, max, pow and sqrt. A number in the left inlet evaluates it and sends the result; the other inlets keep their values.</p><h3>Arguments</h3><ul><li><code>expression</code> (list): the expression</li></ul><h3>Messages</h3><ul><li><code>int</code>: left inlet: set $i1 and evaluate; other inlets: keep the value</li><li><code>float</code>: as int</li><li><code>bang</code>: evaluate again</li><li><code>set</code>: set the values without evaluating</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp expr\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/if\">if</a></p>",
"title": "expr Reference"
},
"kivobject/float": {
"html": "<h2>float</h2><p><b>Store a decimal number</b></p><p>As int, for decimal numbers: the left inlet stores and sends, the right inlet stores, bang sends.</p><h3>Arguments</h3><ul><li><code>initial</code> (float, optional): the starting value</li></ul><h3>Messages</h3><ul><li><code>float</code>: left: store and send; right: store</li><li><code>int</code>: as float</li><li><code>bang</code>: send the value</li><li><code>set</code>: store without sending</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp float\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/int\">int</a></p>",
"title": "float Reference"
},
"kivobject/flonum": {
"html": "<h2>flonum</h2><p><b>Show and send a decimal number</b></p><p>As number, for decimal numbers.</p><h3>Messages</h3><ul><li><code>float</code>: show and send</li><li><code>int</code>: show and send</li><li><code>bang</code>: send again</li><li><code>set</code>: show without sending</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp flonum\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/number\">number</a></p>",
"title": "flonum Reference"
},
"kivobject/follow": {
"html": "<h2>follow</h2><p><b>Follow a sequence of numbers</b></p><p>Records a sequence of MIDI pitches, then follows a played line through it, sending the index of each note matched.</p>",
"title": "follow Reference"
},
"kivobject/freebang": {
"html": "<h2>freebang</h2><p><b>Send a bang when the patcher is freed</b></p><p>Sends bang when its patcher is freed.</p><h3>Messages</h3><ul><li><code>bang</code>: send bang now</li></ul><h3>See Also</h3><p><a href=\"#kivobject/loadbang\">loadbang</a> <a href=\"#kivobject/closebang\">closebang</a></p>",
"title": "freebang Reference"
},
"kivobject/gate": {
"html": "<h2>gate</h2><p><b>Pass messages to one of several outlets</b></p><p>The left inlet chooses the outlet (0 closes the gate); messages in the right inlet go out of the chosen outlet.</p><h3>Arguments</h3><ul><li><code>outlets</code> (int, optional): how many outlets</li><li><code>open</code> (int, optional): the outlet open at first</li></ul><h3>Messages</h3><ul><li><code>int</code>: choose the outlet (0 closes the gate)</li><li><code>float</code>: as int</li><li><code>bang</code>: send the number of the open outlet from the first outlet</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp gate\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/switch\">switch</a></p>",
"title": "gate Reference"
},
"kivobject/grab": {
"html": "<h2>grab</h2><p><b>Take the output of another object</b></p><p>Its right outlet is connected to another box&#x27;s inlet: a message in is sent there, and what that box&#x27;s outlet sends back comes out of grab&#x27;s left outlet instead of going on.</p><h3>Arguments</h3><ul><li><code>outlets</code> (int, optional): how many of the box&#x27;s outlets to catch</li></ul>",
"title": "grab Reference"
},
"kivobject/greaterthan": {
"html": "<h2>&gt;</h2><p><b>Compare: greater than</b></p><p>A number in the left inlet is combined with the number held for the right inlet and 1 when the left number is greater, else 0 goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp &gt;\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "> Reference"
},
"kivobject/greaterthaneq": {
"html": "<h2>&gt;=</h2><p><b>Compare: greater than or equal</b></p><p>A number in the left inlet is combined with the number held for the right inlet and 1 when the left number is greater or equal, else 0 goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp &gt;=\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": ">= Reference"
},
"kivobject/if": {
"html": "<h2>if</h2><p><b>Send a message when a condition is met</b></p><p>The arguments read &quot;if &lt;condition&gt; then &lt;message&gt; [else &lt;message&gt;]&quot; over the inlets&#x27; values ($i1 ...). A number in the left inlet tests the condition and sends the message it chooses.</p><h3>Arguments</h3><ul><li><code>statement</code> (list): if ... then ... else ...</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp if\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/expr\">expr</a></p>",
"title": "if Reference"
},
"kivobject/inlet": {
"html": "<h2>inlet</h2><p><b>An inlet of the patcher it is in</b></p><p>In a subpatcher or a bpatcher, each inlet box is an inlet of the box that holds the patcher, left to right as the boxes stand.</p><h3>See Also</h3><p><a href=\"#kivobject/outlet\">outlet</a> <a href=\"#kivobject/bpatcher\">bpatcher</a></p>",
"title": "inlet Reference"
},
"kivobject/int": {
"html": "<h2>int</h2><p><b>Store a whole number</b></p><p>A number in the left inlet is stored and sent; the right inlet stores without sending; bang sends the stored value.</p><h3>Arguments</h3><ul><li><code>initial</code> (int, optional): the starting value</li></ul><h3>Messages</h3><ul><li><code>int</code>: left: store and send; right: store</li><li><code>float</code>: as int, without the fraction</li><li><code>bang</code>: send the value</li><li><code>set</code>: store without sending</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp int\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/float\">float</a> <a href=\"#kivobject/value\">value</a></p>",
"title": "int Reference"
},
"kivobject/key": {
"html": "<h2>key</h2><p><b>Report keys pressed on the keyboard</b></p><p>Sends the key code of each key pressed while the program has the keyboard.</p><h3>See Also</h3><p><a href=\"#kivobject/keyup\">keyup</a></p>",
"title": "key Reference"
},
"kivobject/keyup": {
"html": "<h2>keyup</h2><p><b>Report keys released on the keyboard</b></p><p>Sends the key code of each key released.</p><h3>See Also</h3><p><a href=\"#kivobject/key\">key</a></p>",
"title": "keyup Reference"
},
"kivobject/lessthan": {
"html": "<h2>&lt;</h2><p><b>Compare: less than</b></p><p>A number in the left inlet is combined with the number held for the right inlet and 1 when the left number is less, else 0 goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp &lt;\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "< Reference"
},
"kivobject/lessthaneq": {
"html": "<h2>&lt;=</h2><p><b>Compare: less than or equal</b></p><p>A number in the left inlet is combined with the number held for the right inlet and 1 when the left number is less or equal, else 0 goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp &lt;=\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "<= Reference"
},
"kivobject/loadbang": {
"html": "<h2>loadbang</h2><p><b>Send a bang when the patcher is loaded</b></p><p>Sends bang when its patcher has been opened (or when it is clicked).</p><h3>Messages</h3><ul><li><code>bang</code>: send bang now</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp loadbang\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/closebang\">closebang</a></p>",
"title": "loadbang Reference"
},
"kivobject/logand": {
"html": "<h2>&amp;&amp;</h2><p><b>Logical and</b></p><p>A number in the left inlet is combined with the number held for the right inlet and 1 when both numbers are non-zero, else 0 goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp &amp;&amp;\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "&& Reference"
},
"kivobject/logor": {
"html": "<h2>||</h2><p><b>Logical or</b></p><p>A number in the left inlet is combined with the number held for the right inlet and 1 when either number is non-zero, else 0 goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp ||\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "|| Reference"
},
"kivobject/message": {
"html": "<h2>message</h2><p><b>Send a message when clicked or banged</b></p><p>Shows a message and sends it when it is clicked or gets bang; $1 ... are replaced by the items of what comes in, &quot;;&quot; sends the rest to a receive name. Made with the M key on an unlocked canvas.</p><h3>Messages</h3><ul><li><code>bang</code>: send the message</li><li><code>set</code>: change the text without sending</li><li><code>append</code>: add to the text</li><li><code>prepend</code>: put in front of the text</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp message\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "message Reference"
},
"kivobject/messfilt": {
"html": "<h2>messfilt</h2><p><b>Filter messages by their kind</b></p><p>Passes a message on unless it repeats the message before it.</p><h3>Example</h3><p><a href=\"kiv:openhelp messfilt\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "messfilt Reference"
},
"kivobject/midiformat": {
"html": "<h2>midiformat</h2><p><b>Format messages as MIDI bytes</b></p><p>Each inlet takes one kind of MIDI message (notes, poly pressure, controllers, program, aftertouch, bend) and sends its bytes one by one.</p><h3>See Also</h3><p><a href=\"#kivobject/midiparse\">midiparse</a></p>",
"title": "midiformat Reference"
},
"kivobject/midiin": {
"html": "<h2>midiin</h2><p><b>Receive raw MIDI bytes</b></p><p>Receive raw MIDI bytes from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/midiout\">midiout</a></p>",
"title": "midiin Reference"
},
"kivobject/midiout": {
"html": "<h2>midiout</h2><p><b>Send raw MIDI bytes</b></p><p>Send raw MIDI bytes to the MIDI output port chosen in Options &gt; MIDI Setup.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): where to send</li></ul>",
"title": "midiout Reference"
},
"kivobject/midiparse": {
"html": "<h2>midiparse</h2><p><b>Interpret raw MIDI bytes</b></p><p>Raw bytes in (from midiin) come out as lists of each kind of MIDI message.</p><h3>See Also</h3><p><a href=\"#kivobject/midiformat\">midiformat</a> <a href=\"#kivobject/midiin\">midiin</a></p>",
"title": "midiparse Reference"
},
"kivobject/minus": {
"html": "<h2>-</h2><p><b>Subtract two numbers</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the difference goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp -\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "- Reference"
},
"kivobject/modulo": {
"html": "<h2>%</h2><p><b>Remainder of a division</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the remainder goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp %\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "% Reference"
},
"kivobject/notein": {
"html": "<h2>notein</h2><p><b>Receive note messages</b></p><p>Receive MIDI notes: pitch, velocity and channel from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/noteout\">noteout</a></p>",
"title": "notein Reference"
},
"kivobject/noteout": {
"html": "<h2>noteout</h2><p><b>Send note messages</b></p><p>Send MIDI notes to the MIDI output port chosen in Options &gt; MIDI Setup.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): where to send</li></ul>",
"title": "noteout Reference"
},
"kivobject/notequals": {
"html": "<h2>!=</h2><p><b>Compare: not equal</b></p><p>A number in the left inlet is combined with the number held for the right inlet and 1 when the numbers differ, else 0 goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp !=\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "!= Reference"
},
"kivobject/number": {
"html": "<h2>number</h2><p><b>Show and send an integer</b></p><p>Shows the last number it got and sends it; drag it or type into it when the patcher is locked.</p><h3>Messages</h3><ul><li><code>int</code>: show and send</li><li><code>float</code>: show and send without the fraction</li><li><code>bang</code>: send again</li><li><code>set</code>: show without sending</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp number\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/flonum\">flonum</a></p>",
"title": "number Reference"
},
"kivobject/outlet": {
"html": "<h2>outlet</h2><p><b>An outlet of the patcher it is in</b></p><p>Each outlet box is an outlet of the box that holds the patcher, left to right as the boxes stand.</p><h3>See Also</h3><p><a href=\"#kivobject/inlet\">inlet</a> <a href=\"#kivobject/bpatcher\">bpatcher</a></p>",
"title": "outlet Reference"
},
"kivobject/pack": {
"html": "<h2>pack</h2><p><b>Combine items into a list</b></p><p>Each inlet holds one item of the list; a message in the left inlet sends the whole list. The arguments give the number of items and their starting values and types (0 int, 0. float, a word a symbol).</p><h3>Arguments</h3><ul><li><code>items</code> (list, optional): the starting items (two ints without arguments)</li></ul><h3>Messages</h3><ul><li><code>int</code>: left: set the first item and send; others: set the item</li><li><code>float</code>: as int</li><li><code>bang</code>: send the list</li><li><code>list</code>: set the items from the left and send</li><li><code>set</code>: set without sending</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp pack\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/unpack\">unpack</a></p>",
"title": "pack Reference"
},
"kivobject/pcontrol": {
"html": "<h2>pcontrol</h2><p><b>Open, close and enable subpatchers</b></p><p>&quot;open&quot; and &quot;close&quot; show or hide the window of the patcher connected to it; &quot;enable 0&quot; turns MIDI boxes in it off; &quot;load&quot; opens a patcher file.</p><h3>See Also</h3><p><a href=\"#kivobject/thispatcher\">thispatcher</a></p>",
"title": "pcontrol Reference"
},
"kivobject/pgmin": {
"html": "<h2>pgmin</h2><p><b>Receive program changes</b></p><p>Receive MIDI program changes from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/pgmout\">pgmout</a></p>",
"title": "pgmin Reference"
},
"kivobject/pgmout": {
"html": "<h2>pgmout</h2><p><b>Send program changes</b></p><p>Send MIDI program changes to the MIDI output port chosen in Options &gt; MIDI Setup.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): where to send</li></ul>",
"title": "pgmout Reference"
},
"kivobject/plus": {
"html": "<h2>+</h2><p><b>Add two numbers</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the sum goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp +\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "+ Reference"
},
"kivobject/polyin": {
"html": "<h2>polyin</h2><p><b>Receive polyphonic pressure</b></p><p>Receive MIDI polyphonic key pressure from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/polyout\">polyout</a></p>",
"title": "polyin Reference"
},
"kivobject/polyout": {
"html": "<h2>polyout</h2><p><b>Send polyphonic pressure</b></p><p>Send MIDI polyphonic key pressure to the MIDI output port chosen in Options &gt; MIDI Setup.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): where to send</li></ul>",
"title": "polyout Reference"
},
"kivobject/preset": {
"html": "<h2>preset</h2><p><b>Store and recall the settings of interface boxes</b></p><p>Shift-click a slot to store the values of the interface boxes it is connected to (or all of them); a click recalls them.</p><h3>Messages</h3><ul><li><code>store</code>: store into a slot</li><li><code>int</code>: recall a slot</li><li><code>clear</code>: empty a slot</li></ul>",
"title": "preset Reference"
},
"kivobject/print": {
"html": "<h2>print</h2><p><b>Post messages to the console</b></p><p>Every message in is shown in the console, after the box&#x27;s name (&quot;print&quot; without an argument).</p><h3>Arguments</h3><ul><li><code>name</code> (symbol, optional): the name shown before each message</li></ul><h3>Messages</h3><ul><li><code>anything</code>: show it</li><li><code>bang</code>: show it</li><li><code>int</code>: show it</li><li><code>float</code>: show it</li><li><code>list</code>: show it</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp print\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "print Reference"
},
"kivobject/pvar": {
"html": "<h2>pvar</h2><p><b>Talk to a named object in the patcher</b></p><p>The argument names a box by its scripting name: messages in are sent to it, and its outlets&#x27; messages come out of the pvar&#x27;s outlets.</p><h3>Arguments</h3><ul><li><code>name</code> (symbol): the scripting name</li><li><code>outlets</code> (int, optional): how many outlets to follow</li></ul><h3>See Also</h3><p><a href=\"#kivobject/value\">value</a> <a href=\"#kivobject/thispatcher\">thispatcher</a></p>",
"title": "pvar Reference"
},
"kivobject/random": {
"html": "<h2>random</h2><p><b>Output a random number</b></p><p>Each bang sends a random whole number from 0 to one less than the range (the argument, or the right inlet).</p><h3>Arguments</h3><ul><li><code>range</code> (int, optional): how many values (at least 1)</li></ul><h3>Messages</h3><ul><li><code>bang</code>: send a random number</li><li><code>seed</code>: restart the generator from a seed</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp random\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "random Reference"
},
"kivobject/receive": {
"html": "<h2>receive</h2><p><b>Receive messages sent without a cord</b></p><p>Sends what any send box (or a message box&#x27;s &quot;;&quot; line) sends to its name. Short form: r.</p><h3>Arguments</h3><ul><li><code>name</code> (symbol): the channel</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp receive\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/send\">send</a></p>",
"title": "receive Reference"
},
"kivobject/route": {
"html": "<h2>route</h2><p><b>Pass messages by their first item</b></p><p>Each argument makes an outlet. A message whose first item equals an argument goes out of that outlet without it; others leave the last outlet whole.</p><h3>Arguments</h3><ul><li><code>selectors</code> (list): the words or numbers matched</li></ul><h3>Messages</h3><ul><li><code>anything</code>: route by the first word</li><li><code>list</code>: route by the first item</li><li><code>int</code>: route the number</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp route\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/select\">select</a></p>",
"title": "route Reference"
},
"kivobject/rtin": {
"html": "<h2>rtin</h2><p><b>Receive real-time messages</b></p><p>Receive MIDI real-time messages from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/midiin\">midiin</a></p>",
"title": "rtin Reference"
},
"kivobject/savebang": {
"html": "<h2>savebang</h2><p><b>Send a bang when the patcher is saved</b></p><p>Sends bang when its patcher is saved.</p><h3>Messages</h3><ul><li><code>bang</code>: send bang now</li></ul><h3>See Also</h3><p><a href=\"#kivobject/loadbang\">loadbang</a> <a href=\"#kivobject/closebang\">closebang</a></p>",
"title": "savebang Reference"
},
"kivobject/select": {
"html": "<h2>select</h2><p><b>Output a bang when the input matches</b></p><p>Each argument makes an outlet that sends bang when the input equals it; other input leaves the last outlet.</p><h3>Arguments</h3><ul><li><code>matches</code> (list): the values matched</li></ul><h3>Messages</h3><ul><li><code>int</code>: bang the matching outlet, or pass the number on</li><li><code>anything</code>: as int, for words</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp select\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/route\">route</a></p>",
"title": "select Reference"
},
"kivobject/send": {
"html": "<h2>send</h2><p><b>Send messages without a cord</b></p><p>Any message in reaches every receive box with the name, in any patcher. Short form: s.</p><h3>Arguments</h3><ul><li><code>name</code> (symbol): the channel</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp send\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/receive\">receive</a> <a href=\"#kivobject/value\">value</a></p>",
"title": "send Reference"
},
"kivobject/seq": {
"html": "<h2>seq</h2><p><b>Record and play back MIDI sequences</b></p><p>Records raw MIDI bytes with their times and plays them back; reads and writes MIDI files.</p><h3>Messages</h3><ul><li><code>record</code>: start recording</li><li><code>start</code>: play from the start</li><li><code>stop</code>: stop</li><li><code>read</code>: read a MIDI file</li><li><code>write</code>: write a MIDI file</li></ul>",
"title": "seq Reference"
},
"kivobject/shiftleft": {
"html": "<h2>&lt;&lt;</h2><p><b>Shift bits left</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the left number shifted left by the right goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp &lt;&lt;\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "<< Reference"
},
"kivobject/shiftright": {
"html": "<h2>&gt;&gt;</h2><p><b>Shift bits right</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the left number shifted right by the right goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp &gt;&gt;\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": ">> Reference"
},
"kivobject/stripnote": {
"html": "<h2>stripnote</h2><p><b>Filter out note-off messages</b></p><p>Pitch and velocity pairs pass only when the velocity is not 0.</p><h3>Example</h3><p><a href=\"kiv:openhelp stripnote\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "stripnote Reference"
},
"kivobject/swap": {
"html": "<h2>swap</h2><p><b>Exchange the order of two numbers</b></p><p>A number in the left inlet sends the right inlet&#x27;s number out of the left outlet and itself out of the right outlet, right first.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right inlet&#x27;s starting number</li></ul><h3>Messages</h3><ul><li><code>int</code>: left: swap and send; right: keep</li><li><code>float</code>: as int</li><li><code>bang</code>: swap again</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp swap\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "swap Reference"
},
"kivobject/switch": {
"html": "<h2>switch</h2><p><b>Pass messages from one of several inlets</b></p><p>The left inlet chooses which of the other inlets is let through to the outlet (0 lets none through).</p><h3>Arguments</h3><ul><li><code>inlets</code> (int, optional): how many inputs</li><li><code>open</code> (int, optional): the input open at first</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp switch\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/gate\">gate</a></p>",
"title": "switch Reference"
},
"kivobject/sysexin": {
"html": "<h2>sysexin</h2><p><b>Receive system exclusive messages</b></p><p>Receive MIDI system exclusive bytes from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/midiin\">midiin</a></p>",
"title": "sysexin Reference"
},
"kivobject/thispatcher": {
"html": "<h2>thispatcher</h2><p><b>Send messages to the patcher it is in</b></p><p>Script the patcher: messages such as &quot;front&quot;, &quot;title&quot;, &quot;window size&quot;, &quot;script newobject&quot; and &quot;script delete&quot; act on the patcher holding the box.</p><h3>See Also</h3><p><a href=\"#kivobject/pcontrol\">pcontrol</a></p>",
"title": "thispatcher Reference"
},
"kivobject/times": {
"html": "<h2>*</h2><p><b>Multiply two numbers</b></p><p>A number in the left inlet is combined with the number held for the right inlet and the product goes out. A number in the right inlet is only kept. The argument sets the right number; a float argument makes the box compute and send floats.</p><h3>Arguments</h3><ul><li><code>initial</code> (number, optional): the right-hand number (0 without one)</li></ul><h3>Messages</h3><ul><li><code>int</code>: in the left inlet: compute with it and send the result; in the right inlet: keep it</li><li><code>float</code>: as int; an int box drops the fraction</li><li><code>bang</code>: send the last result again</li><li><code>set</code>: set the left number without sending anything</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp *\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p>",
"title": "* Reference"
},
"kivobject/touchin": {
"html": "<h2>touchin</h2><p><b>Receive channel pressure</b></p><p>Receive MIDI aftertouch from the MIDI input ports chosen in Options &gt; MIDI Setup. The argument picks a port letter or a channel.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): what to listen to (all without one)</li></ul><h3>See Also</h3><p><a href=\"#kivobject/touchout\">touchout</a></p>",
"title": "touchin Reference"
},
"kivobject/touchout": {
"html": "<h2>touchout</h2><p><b>Send channel pressure</b></p><p>Send MIDI aftertouch to the MIDI output port chosen in Options &gt; MIDI Setup.</p><h3>Arguments</h3><ul><li><code>port or channel</code> (list, optional): where to send</li></ul>",
"title": "touchout Reference"
},
"kivobject/trigger": {
"html": "<h2>trigger</h2><p><b>Send the input in a chosen order and form</b></p><p>Each argument makes an outlet: b sends bang, i an int, f a float, l the list, s the symbol, a anything, and a number or word sends itself. The outlets fire from right to left.</p><h3>Arguments</h3><ul><li><code>outlets</code> (list, optional): the form of each outlet (two ints without arguments)</li></ul><h3>Messages</h3><ul><li><code>bang</code>: fire the outlets</li><li><code>int</code>: fire the outlets</li><li><code>float</code>: fire the outlets</li><li><code>list</code>: fire the outlets</li><li><code>anything</code>: fire the outlets</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp trigger\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/bangbang\">bangbang</a></p>",
"title": "trigger Reference"
},
"kivobject/unpack": {
"html": "<h2>unpack</h2><p><b>Break a list into its items</b></p><p>A list&#x27;s items go out of the outlets, the last first, one item per outlet.</p><h3>Arguments</h3><ul><li><code>items</code> (list, optional): one per outlet and its type (two ints without arguments)</li></ul><h3>Messages</h3><ul><li><code>list</code>: send each item from its outlet, right to left</li><li><code>int</code>: send from the first outlet</li><li><code>float</code>: send from the first outlet</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp unpack\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/pack\">pack</a></p>",
"title": "unpack Reference"
},
"kivobject/value": {
"html": "<h2>value</h2><p><b>Share a stored value between objects</b></p><p>Every value box with the same name holds one value: a message stored in one is sent by any of them on bang.</p><h3>Arguments</h3><ul><li><code>name</code> (symbol): the shared name</li></ul><h3>Messages</h3><ul><li><code>bang</code>: send the shared value</li><li><code>int</code>: store</li><li><code>float</code>: store</li><li><code>list</code>: store</li><li><code>anything</code>: store</li></ul><h3>Example</h3><p><a href=\"kiv:openhelp value\">Open the example patch</a> (Object &gt; Open Help on a box of this class opens it too).</p><h3>See Also</h3><p><a href=\"#kivobject/pvar\">pvar</a> <a href=\"#kivobject/send\">send</a></p>",
"title": "value Reference"
},
"objects": {
"html": "<h2>Built-in classes</h2><p>Type a class's name into an object box (<kbd>N</kbd>); each name opens its reference.</p><h3>Basic</h3><ul><li><a href=\"#kivobject/comment\">comment</a>: Show a note on the canvas</li><li><a href=\"#kivobject/message\">message</a>: Send a message when clicked or banged</li><li><a href=\"#kivobject/print\">print</a>: Post messages to the console</li></ul><h3>Control</h3><ul><li><a href=\"#kivobject/bangbang\">bangbang</a>: Send bangs from right to left</li><li><a href=\"#kivobject/change\">change</a>: Pass a number only when it changes</li><li><a href=\"#kivobject/gate\">gate</a>: Pass messages to one of several outlets</li><li><a href=\"#kivobject/grab\">grab</a>: Take the output of another object</li><li><a href=\"#kivobject/if\">if</a>: Send a message when a condition is met</li><li><a href=\"#kivobject/messfilt\">messfilt</a>: Filter messages by their kind</li><li><a href=\"#kivobject/receive\">receive</a>: Receive messages sent without a cord</li><li><a href=\"#kivobject/route\">route</a>: Pass messages by their first item</li><li><a href=\"#kivobject/select\">select</a>: Output a bang when the input matches</li><li><a href=\"#kivobject/send\">send</a>: Send messages without a cord</li><li><a href=\"#kivobject/switch\">switch</a>: Pass messages from one of several inlets</li><li><a href=\"#kivobject/trigger\">trigger</a>: Send the input in a chosen order and form</li></ul><h3>Data</h3><ul><li><a href=\"#kivobject/bag\">bag</a>: Store a collection of numbers</li><li><a href=\"#kivobject/coll\">coll</a>: Store messages by number or name</li><li><a href=\"#kivobject/dict\">dict</a>: Hold a dictionary of named values</li><li><a href=\"#kivobject/float\">float</a>: Store a decimal number</li><li><a href=\"#kivobject/int\">int</a>: Store a whole number</li><li><a href=\"#kivobject/swap\">swap</a>: Exchange the order of two numbers</li><li><a href=\"#kivobject/value\">value</a>: Share a stored value between objects</li></ul><h3>Interaction</h3><ul><li><a href=\"#kivobject/key\">key</a>: Report keys pressed on the keyboard</li><li><a href=\"#kivobject/keyup\">keyup</a>: Report keys released on the keyboard</li></ul><h3>Interface</h3><ul><li><a href=\"#kivobject/button\">button</a>: Flash and send bang</li><li><a href=\"#kivobject/flonum\">flonum</a>: Show and send a decimal number</li><li><a href=\"#kivobject/number\">number</a>: Show and send an integer</li><li><a href=\"#kivobject/preset\">preset</a>: Store and recall the settings of interface boxes</li></ul><h3>Lists</h3><ul><li><a href=\"#kivobject/pack\">pack</a>: Combine items into a list</li><li><a href=\"#kivobject/unpack\">unpack</a>: Break a list into its items</li></ul><h3>MIDI</h3><ul><li><a href=\"#kivobject/bendin\">bendin</a>: Receive pitch bend</li><li><a href=\"#kivobject/bendout\">bendout</a>: Send pitch bend</li><li><a href=\"#kivobject/ctlin\">ctlin</a>: Receive controller values</li><li><a href=\"#kivobject/ctlout\">ctlout</a>: Send controller values</li><li><a href=\"#kivobject/follow\">follow</a>: Follow a sequence of numbers</li><li><a href=\"#kivobject/midiformat\">midiformat</a>: Format messages as MIDI bytes</li><li><a href=\"#kivobject/midiin\">midiin</a>: Receive raw MIDI bytes</li><li><a href=\"#kivobject/midiout\">midiout</a>: Send raw MIDI bytes</li><li><a href=\"#kivobject/midiparse\">midiparse</a>: Interpret raw MIDI bytes</li><li><a href=\"#kivobject/notein\">notein</a>: Receive note messages</li><li><a href=\"#kivobject/noteout\">noteout</a>: Send note messages</li><li><a href=\"#kivobject/pgmin\">pgmin</a>: Receive program changes</li><li><a href=\"#kivobject/pgmout\">pgmout</a>: Send program changes</li><li><a href=\"#kivobject/polyin\">polyin</a>: Receive polyphonic pressure</li><li><a href=\"#kivobject/polyout\">polyout</a>: Send polyphonic pressure</li><li><a href=\"#kivobject/rtin\">rtin</a>: Receive real-time messages</li><li><a href=\"#kivobject/seq\">seq</a>: Record and play back MIDI sequences</li><li><a href=\"#kivobject/stripnote\">stripnote</a>: Filter out note-off messages</li><li><a href=\"#kivobject/sysexin\">sysexin</a>: Receive system exclusive messages</li><li><a href=\"#kivobject/touchin\">touchin</a>: Receive channel pressure</li><li><a href=\"#kivobject/touchout\">touchout</a>: Send channel pressure</li></ul><h3>Math</h3><ul><li><a href=\"#kivobject/notequals\">!=</a>: Compare: not equal</li><li><a href=\"#kivobject/modulo\">%</a>: Remainder of a division</li><li><a href=\"#kivobject/bitand\">&amp;</a>: Bitwise and</li><li><a href=\"#kivobject/logand\">&amp;&amp;</a>: Logical and</li><li><a href=\"#kivobject/times\">*</a>: Multiply two numbers</li><li><a href=\"#kivobject/plus\">+</a>: Add two numbers</li><li><a href=\"#kivobject/minus\">-</a>: Subtract two numbers</li><li><a href=\"#kivobject/div\">/</a>: Divide two numbers</li><li><a href=\"#kivobject/lessthan\">&lt;</a>: Compare: less than</li><li><a href=\"#kivobject/shiftleft\">&lt;&lt;</a>: Shift bits left</li><li><a href=\"#kivobject/lessthaneq\">&lt;=</a>: Compare: less than or equal</li><li><a href=\"#kivobject/equals\">==</a>: Compare: equal</li><li><a href=\"#kivobject/greaterthan\">&gt;</a>: Compare: greater than</li><li><a href=\"#kivobject/greaterthaneq\">&gt;=</a>: Compare: greater than or equal</li><li><a href=\"#kivobject/shiftright\">&gt;&gt;</a>: Shift bits right</li><li><a href=\"#kivobject/abs\">abs</a>: Output the absolute value of a number</li><li><a href=\"#kivobject/accum\">accum</a>: Store, add to and multiply a value</li><li><a href=\"#kivobject/expr\">expr</a>: Evaluate a mathematical expression</li><li><a href=\"#kivobject/random\">random</a>: Output a random number</li><li><a href=\"#kivobject/bitor\">|</a>: Bitwise or</li><li><a href=\"#kivobject/logor\">||</a>: Logical or</li></ul><h3>Patching</h3><ul><li><a href=\"#kivobject/active\">active</a>: Report whether the patcher window is in front</li><li><a href=\"#kivobject/bpatcher\">bpatcher</a>: Show a patcher file inside a box</li><li><a href=\"#kivobject/closebang\">closebang</a>: Send a bang when the patcher closes</li><li><a href=\"#kivobject/freebang\">freebang</a>: Send a bang when the patcher is freed</li><li><a href=\"#kivobject/inlet\">inlet</a>: An inlet of the patcher it is in</li><li><a href=\"#kivobject/loadbang\">loadbang</a>: Send a bang when the patcher is loaded</li><li><a href=\"#kivobject/outlet\">outlet</a>: An outlet of the patcher it is in</li><li><a href=\"#kivobject/pcontrol\">pcontrol</a>: Open, close and enable subpatchers</li><li><a href=\"#kivobject/pvar\">pvar</a>: Talk to a named object in the patcher</li><li><a href=\"#kivobject/savebang\">savebang</a>: Send a bang when the patcher is saved</li><li><a href=\"#kivobject/thispatcher\">thispatcher</a>: Send messages to the patcher it is in</li></ul>",
"title": "Built-in classes"
},
"shortcuts": {
"html": "<h2>Shortcuts</h2><p>Single keys on an unlocked patcher's canvas, with no box being typed into.</p><table><tr><th>Menu</th><th>Command</th><th>Keys</th></tr><tr><td>Edit</td><td>Clear</td><td><kbd>Delete</kbd></td></tr><tr><td>Object</td><td>New Object</td><td><kbd>N</kbd></td></tr><tr><td>Object</td><td>New Message</td><td><kbd>M</kbd></td></tr><tr><td>Object</td><td>New Comment</td><td><kbd>C</kbd></td></tr></table>",
"title": "Shortcuts"
},
"windows": {
"html": "<h2>The windows</h2>\n<table><tr><th>Window</th><th>How it opens</th></tr>\n<tr><td>Console: what the program and the print boxes post</td><td>Window &gt; Console, <kbd>Ctrl+M</kbd></td></tr>\n<tr><td>Patcher: a patch's canvas</td><td>File &gt; New Patcher (<kbd>Ctrl+N</kbd>), File &gt; Open\n(<kbd>Ctrl+O</kbd>), Open Recent, Help &gt; Examples</td></tr>\n<tr><td>Sidebar of a patcher: inspector, reference, console, lessons, snapshots, mappings, search</td>\n<td>View &gt; Show Sidebar, <kbd>Ctrl+Shift+R</kbd></td></tr>\n<tr><td>Inspector: the selected box's attributes</td><td>Object &gt; Inspector, <kbd>Ctrl+I</kbd></td></tr>\n<tr><td>File Browser</td><td>Window &gt; File Browser, <kbd>Ctrl+Shift+O</kbd></td></tr>\n<tr><td>Package Manager</td><td>Window &gt; Package Manager</td></tr>\n<tr><td>Lessons</td><td>Window &gt; Lessons</td></tr>\n<tr><td>Clue Window: what is under the pointer</td><td>Window &gt; Clue Window</td></tr>\n<tr><td>Preferences</td><td>File &gt; Preferences, <kbd>Ctrl+,</kbd></td></tr>\n<tr><td>File Preferences: the search path</td><td>Options &gt; File Preferences</td></tr>\n<tr><td>MIDI Setup</td><td>Options &gt; MIDI Setup</td></tr>\n<tr><td>Interface Colors</td><td>Options &gt; Interface Colors</td></tr>\n<tr><td>Documentation, Key Commands, Shortcuts</td><td>the Help menu</td></tr>\n</table>",
"title": "The windows"
}
};
