// The native layer under the web box: `KivWeb` serves one web view (an
// engine, below) in the four roles of its delegates (page interface, frame
// loading, resource loading, navigation policy), reports page events to its
// owner through plain function pointers with an opaque context, filters the
// context menu, turns the program's two link schemes into callbacks and
// hands `KivScript` to page scripts. The bridge functions at the end let the
// box's component create, drive and free a wrapper without knowing its type.
// Nothing here knows boxes, symbols or patchers; texts are UTF-8. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KivWeb;

// What a navigation decision comes to.
enum class KivWebPolicy { use, ignore, none };

// The selection as the clipboard enablers read it: the start container of
// the selected range (its node type: 1 element, 3 text), its text, and
// whether it or its parent element may be edited.
struct KivWebSelection {
    bool hasRange = false;
    int nodeType = 0;
    std::string elementText; // an element start container's text content
    std::string rangeText;   // the range as a string
    bool editable = false;   // the start container is an editable element
    bool parentElement = false;
    bool parentEditable = false;
    bool hasStringType = false; // the selection can be put on the clipboard as plain text
};

// The web view: a real one in the helper process, a fake one in the suites.
// It reports what happens on the page to its delegate, the wrapper.
class KivWebEngine
{
  public:
    virtual ~KivWebEngine() = default;
    // The main frame loads a request for `url`.
    virtual void load(const std::string &url) = 0;
    virtual void reload() = 0;
    // One find step; true when a match was found (and selected).
    virtual bool search(const std::string &text, bool forward, bool caseSensitive, bool wrap) = 0;
    // "copy", "cut", "paste" or "selectAll".
    virtual void editingCommand(const char *name) = 0;
    virtual KivWebSelection selection() = 0;
    // The page's scripts see the script object under this name from the next
    // window object on.
    virtual void installScriptObject(const std::string &name) = 0;
    virtual void scrollTo(double x, double y) = 0;
    // The page's markup, for the document's data representation.
    virtual std::string documentHTML() = 0;
    virtual void loadHTML(const std::string &html) = 0;
    // The window that hosts the view (0 for none).
    virtual void setHostWindow(unsigned long window) = 0;
    virtual unsigned long hostWindow() const = 0;

    void setDelegate(KivWeb *d) { delegate = d; }
    KivWeb *getDelegate() const { return delegate; }

  protected:
    KivWeb *delegate = nullptr;
};

using KivWebTitleCallback = void (*)(void *context, const char *title);
using KivWebResourceCallback = void (*)(void *context, int32_t total, int32_t completed, int32_t failed);
using KivWebHistoryCallback = void (*)(void *context, const char *address);
using KivWebErrorCallback = void (*)(void *context, const char *message);
// The callee owns `text` and releases it with KivWebReleaseText.
using KivWebUrlCallback = void (*)(void *context, int32_t kind, char *text);
using KivWebFinishLoadCallback = void (*)(void *context);

// The script object: no state; its one script-visible method answers a
// constant.
struct KivScript {
    static KivScript *kivScript();
    std::string exec(const std::string &argument) const;
    // "exec" for exec, empty for every other selector.
    static const char *webScriptNameForSelector(const char *selector);
    static bool isSelectorExcludedFromWebScript(const char *) { return false; }
    static bool isKeyExcludedFromWebScript(const char *) { return false; }
};

// A page of a view's back-forward list: its absolute address.
struct KivWebHistoryItem {
    std::string URLString;
};

struct KivWeb {
    KivWebEngine *webView = nullptr;
    int32_t resourceCount = 0;
    int32_t resourceFailedCount = 0;
    int32_t resourceCompletedCount = 0;
    int32_t gotTitle = 0;
    KivWebTitleCallback titleCallback = nullptr;
    KivWebResourceCallback resourceCallback = nullptr;
    KivWebHistoryCallback historyCallback = nullptr;
    KivWebErrorCallback errorCallback = nullptr;
    KivWebUrlCallback kivUrlCallback = nullptr;
    KivWebFinishLoadCallback finishLoadCallback = nullptr;
    KivScript *scriptObject = nullptr;
    std::string scriptName;
    std::string source;
    void *callbackContext = nullptr;
    int32_t freeing = 0;

    // A wrapper on no view is bare: no delegate, nothing held.
    KivWeb(KivWebEngine *view, void *context);
    ~KivWeb();
    void setup();
    void free();

    // ---- delegate roles; the engine calls them. A method that names the
    // main frame does nothing for another frame.
    void windowScriptObjectAvailable();
    // A page that opens a new window opens in place.
    void createWebViewWithRequest(const std::string &url);
    std::vector<uint32_t> contextMenuItems(const std::vector<uint32_t> &defaultTags) const;
    KivWebPolicy decidePolicyForNavigation(const std::string &scheme, const std::string &absolute);
    void didStartProvisionalLoad(bool mainFrame);
    // `requestURL` empty when the data source has none.
    void didReceiveTitle(const std::string &title, const std::string &requestURL, bool mainFrame);
    void didFinishLoad(const std::string &requestURL, bool mainFrame);
    void didChangeLocationWithinPage(const std::string &pageTitle, const std::string &requestURL,
                                     bool mainFrame);
    // Any frame; `domain` "WebKitErrorDomain" for the engine's own errors.
    void didFailLoad(const std::string &domain, long code, const std::string &description,
                     const std::string &requestURL);
    long identifierForInitialRequest();
    void resourceWillSendRequest();
    void resourceDidFinishLoading();
    void resourceDidFailLoading();
    // A page script called `selector` on the script object.
    std::string scriptCall(const std::string &selector, const std::string &argument) const;

    // ---- operations
    void connectURL(const std::string &text);
    void setScroll(double x, double y);
    // The main frame loads the item's address as it stands: no completion,
    // and a link scheme in it goes through the navigation policy.
    void goToHistoryItem(const KivWebHistoryItem &item);
    std::string dataRepresentationOfType(const std::string &type);
    bool loadDataRepresentation(const std::string &data, const std::string &type);

  private:
    void finishLoad(const std::string &requestURL);
    void updateResourceStatus();
    bool intercept(const std::string &absolute, const char *prefix, int32_t kind);
};

// The tags WebKit gives its context-menu items that the filter removes
// (open in new window, downloads, back, forward, other).
bool kivweb_contextmenu_removes(uint32_t tag);

// The rest of a link after its scheme with every percent escape replaced
// except those that stand for "/".
std::string kivweb_unescape_keep_slash(const std::string &text);

// The texts handed to a link callback are released with this.
void KivWebReleaseText(char *text);

// ---- the bridge
void *NewKivWebInstance(KivWebEngine *nativeView, void *context);
void FreeKivWebInstance(void *wrapper);
int IsInHostWindow(void *wrapper);
void PutInHostWindow(void *wrapper, unsigned long nativeWindow);
void SetTitleCallback(void *wrapper, KivWebTitleCallback fn);
void SetResourceCallback(void *wrapper, KivWebResourceCallback fn);
void SetHistoryCallback(void *wrapper, KivWebHistoryCallback fn);
void SetErrorCallback(void *wrapper, KivWebErrorCallback fn);
void SetKivUrlCallback(void *wrapper, KivWebUrlCallback fn);
void SetFinishLoadCallback(void *wrapper, KivWebFinishLoadCallback fn);
void ConnectURL(void *wrapper, const char *text);
void SearchForward(void *wrapper, const char *text, int newSearch);
void SearchBackward(void *wrapper, const char *text, int newSearch);
void CopySelected(void *wrapper);
void CutSelected(void *wrapper);
void PasteSelected(void *wrapper);
void SelectAll(void *wrapper);
int CanCopy(void *wrapper);
int CanCut(void *wrapper);
int CanPaste(void *wrapper);
int CanSelectAll(void *wrapper);
// The process-wide find counter, for the suites.
long kivweb_findcounter();
void kivweb_setfindcounter(long value);
