/*
 * Connects a web view to the box that shows it. The wrapper installs itself as the view's
 * delegate, turns page events into the box's callbacks (title, history, resource counts, errors,
 * finished load) and diverts two address schemes to the box instead of loading them. The box
 * drives it through plain functions that take an untyped wrapper pointer and tolerate null.
 * Teardown raises a flag that silences those callbacks, detaches the delegate and deletes the
 * wrapper, but not the view.
 */
#include "kernel/platform/kivweb.h"

#include "kernel/data/hex_digit.h"

#include <cstdlib>
#include <cstring>

namespace
{

// One find counter for the whole process: find steps in two boxes affect
// each other.
long s_findcounter = 0;

const char *k_untitled = "Untitled";

bool starts_with(const std::string &s, const char *prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool valid_utf8(const std::string &s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces, with 4 marking a byte
        // that cannot start a character: 0xC3 gives 1, 0xE2 gives 2, a stray 0x80 gives 4.
        const size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        if (n == 4 || i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; k++)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n + 1;
    }
    return true;
}

char *owned_copy(const std::string &s)
{
    // Allocated with malloc because the receiver releases it through KivWebReleaseText, which
    // calls free; null when there is no memory.
    char *t = static_cast<char *>(std::malloc(s.size() + 1));
    if (t)
        std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

KivWeb *web(void *wrapper)
{
    return static_cast<KivWeb *>(wrapper);
}

// The page's title to the box, and its address (when it has one) to the
// box's history.
void tell_title(const KivWeb &w, const char *title, const std::string &requestURL)
{
    if (w.titleCallback)
        w.titleCallback(w.callbackContext, title);
    if (!requestURL.empty() && w.historyCallback)
        w.historyCallback(w.callbackContext, requestURL.c_str());
}

// The wrapper's view, when it has one.
KivWebEngine *view(void *wrapper)
{
    KivWeb *w = web(wrapper);
    return w ? w->webView : nullptr;
}

// The view to search for text, with the find counter started again for a new
// search; null when there is nothing to search.
KivWebEngine *search_view(void *wrapper, const char *text, int newSearch)
{
    KivWebEngine *v = view(wrapper);
    if (!v || !text)
        return nullptr;
    // Only a new search resets the counter; otherwise the step goes on from what the last search
    // left, whatever its text.
    if (newSearch)
        s_findcounter = 1;
    return v;
}

// The view's selection into s; false when the wrapper has no view or the
// selection no range.
bool selected_range(void *wrapper, KivWebSelection &s)
{
    KivWebEngine *v = view(wrapper);
    if (!v)
        return false;
    s = v->selection();
    return s.hasRange;
}

void editing_command(void *wrapper, const char *command)
{
    if (KivWebEngine *v = view(wrapper))
        v->editingCommand(command);
}

} // namespace

bool kivweb_contextmenu_removes(uint32_t tag)
{
    // The mask has one bit for each tag from 0 to 19, set when the tag is removed. Tag 4 shifts it
    // to 0x806B, whose low bit is 1, so it goes; tag 3 gives 0x100D6 and stays. Testing the range
    // first keeps the shift within the 32-bit width.
    return tag <= 19 && ((0x806B6u >> tag) & 1u) != 0;
}

std::string kivweb_unescape_keep_slash(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        // An escape needs two characters after the "%", so a "%4" at the end is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const char c = static_cast<char>(hi * 16 + lo);
                // An escaped slash stays escaped, which keeps it distinct from a real separator:
                // "a%20b%2Fc/d" becomes "a b%2Fc/d". Decoded text is not scanned again, so "%2541"
                // gives "%41".
                if (c == '/')
                    out.append(text, i, 3);
                else
                    out += c;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void KivWebReleaseText(char *text)
{
    std::free(text);
}

// ---------------------------------------------------------------- the script object

KivScript *KivScript::kivScript()
{
    return new KivScript;
}

std::string KivScript::exec(const std::string &) const
{
    return "A String\n";
}

const char *KivScript::webScriptNameForSelector(const char *selector)
{
    return selector && std::strcmp(selector, "exec:") == 0 ? "exec" : nullptr;
}

// ---------------------------------------------------------------- life cycle

KivWeb::KivWeb(KivWebEngine *view, void *context)
{
    // Without a view nothing is stored and no delegate is set; setup() uses webView untested and
    // so must not be reached.
    if (!view)
        return;
    webView = view;
    callbackContext = context;
    freeing = 0;
    setup();
}

KivWeb::~KivWeb()
{
    // Detaches only while this object is still the delegate, so one installed later by others
    // stays in place.
    if (webView && webView->getDelegate() == this)
        webView->setDelegate(nullptr);
}

void KivWeb::setup()
{
    // The box keeps its own history; the view keeps none.
    webView->setDelegate(this);
}

void KivWeb::free()
{
    // Raised before the delegate is cleared, so an event arriving during teardown finds the
    // callbacks already silenced.
    freeing = 1;
    if (webView && webView->getDelegate() == this)
        webView->setDelegate(nullptr);
}

// ---------------------------------------------------------------- delegate roles

void KivWeb::windowScriptObjectAvailable()
{
    if (freeing || !webView || !scriptObject)
        return;
    webView->installScriptObject(scriptName);
}

void KivWeb::createWebViewWithRequest(const std::string &url)
{
    if (webView)
        webView->load(url);
}

std::vector<uint32_t> KivWeb::contextMenuItems(const std::vector<uint32_t> &defaultTags) const
{
    std::vector<uint32_t> kept;
    for (uint32_t tag : defaultTags)
        if (!kivweb_contextmenu_removes(tag))
            kept.push_back(tag);
    return kept;
}

bool KivWeb::intercept(const std::string &absolute, const char *prefix, int32_t kind)
{
    if (!starts_with(absolute, prefix))
        return false;
    const std::string rest = kivweb_unescape_keep_slash(absolute.substr(std::strlen(prefix)));
    // Text that is not valid UTF-8 is dropped, but the address still counts as handled. The
    // callback receives its own copy to release.
    if (valid_utf8(rest) && kivUrlCallback)
        if (char *t = owned_copy(rest))
            kivUrlCallback(callbackContext, kind, t);
    return true;
}

KivWebPolicy KivWeb::decidePolicyForNavigation(const std::string &scheme, const std::string &absolute)
{
    if (freeing)
        return KivWebPolicy::none;
    // The scheme alone is not enough: an address whose text does not begin with the lower-case
    // prefix is answered with ignore rather than none.
    if (scheme == "kiv")
        return intercept(absolute, "kiv:", 0) ? KivWebPolicy::none : KivWebPolicy::ignore;
    if (scheme == "kivmessage")
        return intercept(absolute, "kivmessage:", 1) ? KivWebPolicy::none : KivWebPolicy::ignore;
    return KivWebPolicy::use;
}

void KivWeb::didStartProvisionalLoad(bool mainFrame)
{
    if (freeing || !mainFrame)
        return;
    resourceCount = resourceCompletedCount = resourceFailedCount = 0;
    gotTitle = 0;
}

void KivWeb::didReceiveTitle(const std::string &title, const std::string &requestURL, bool mainFrame)
{
    if (freeing || !mainFrame)
        return;
    tell_title(*this, title.c_str(), requestURL);
    // Keeps finishLoad from replacing the real title and reporting the address to the history a
    // second time.
    gotTitle = 1;
}

void KivWeb::didFinishLoad(const std::string &requestURL, bool mainFrame)
{
    if (freeing || !mainFrame)
        return;
    finishLoad(requestURL);
}

void KivWeb::finishLoad(const std::string &requestURL)
{
    if (freeing)
        return;
    if (!gotTitle)
        tell_title(*this, requestURL.empty() ? k_untitled : requestURL.c_str(), requestURL);
    if (finishLoadCallback)
        finishLoadCallback(callbackContext);
}

void KivWeb::didChangeLocationWithinPage(const std::string &pageTitle, const std::string &requestURL,
                                         bool mainFrame)
{
    if (freeing || !mainFrame)
        return;
    const std::string &title = !pageTitle.empty() ? pageTitle : requestURL;
    tell_title(*this, title.empty() ? k_untitled : title.c_str(), requestURL);
    if (finishLoadCallback)
        finishLoadCallback(callbackContext);
}

void KivWeb::didFailLoad(const std::string &domain, long code, const std::string &description,
                         const std::string &requestURL)
{
    if (freeing)
        return;
    // This code is dropped in any domain: neither an error nor a finish reaches the box.
    if (code == -999)
        return;
    // Treated as a completed load, so the box gets its finish call instead of an error.
    if (domain == "WebKitErrorDomain" && code == 204) {
        finishLoad(requestURL);
        return;
    }
    if (errorCallback)
        errorCallback(callbackContext, description.c_str());
}

long KivWeb::identifierForInitialRequest()
{
    // Identifiers are handed out even while freeing.
    return resourceCount++;
}

void KivWeb::resourceWillSendRequest()
{
    // The request was already counted when its identifier was handed out, so this only reports.
    updateResourceStatus();
}

void KivWeb::resourceDidFinishLoading()
{
    if (freeing)
        return;
    resourceCompletedCount++;
    updateResourceStatus();
}

void KivWeb::resourceDidFailLoading()
{
    if (freeing)
        return;
    resourceFailedCount++;
    updateResourceStatus();
}

void KivWeb::updateResourceStatus()
{
    if (freeing)
        return;
    if (resourceCallback)
        resourceCallback(callbackContext, resourceCount, resourceCompletedCount, resourceFailedCount);
}

std::string KivWeb::scriptCall(const std::string &selector, const std::string &argument) const
{
    if (!scriptObject || selector != "exec")
        return {};
    return scriptObject->exec(argument);
}

// ---------------------------------------------------------------- operations

void KivWeb::connectURL(const std::string &given)
{
    if (freeing)
        return;
    std::string text = given.empty() ? "about:blank" : given;
    for (auto [prefix, kind] : {std::pair{"kiv:", 0}, std::pair{"kivmessage:", 1}})
        if (starts_with(text, prefix)) {
            // Unlike an intercepted navigation, the rest is passed on without unescaping:
            // "kiv:a%20b" gives "a%20b".
            if (kivUrlCallback)
                if (char *t = owned_copy(text.substr(std::strlen(prefix))))
                    kivUrlCallback(callbackContext, kind, t);
            return;
        }
    if (text.find(':') == std::string::npos) {
        text = "http://" + text;
        if (text.find('.') == std::string::npos)
            text += ".com";
    }
    gotTitle = 0;
    if (webView)
        webView->load(text);
}

void KivWeb::setScroll(double x, double y)
{
    if (webView)
        webView->scrollTo(x, y);
}

void KivWeb::goToHistoryItem(const KivWebHistoryItem &item)
{
    if (webView)
        webView->load(item.URLString);
}

std::string KivWeb::dataRepresentationOfType(const std::string &type)
{
    if (type != "HTML Document" || !webView)
        return {};
    source = webView->documentHTML();
    return source;
}

bool KivWeb::loadDataRepresentation(const std::string &data, const std::string &type)
{
    if (type != "HTML Document")
        return false;
    source = data;
    if (webView)
        webView->loadHTML(source);
    return true;
}

// ---------------------------------------------------------------- the bridge

void *NewKivWebInstance(KivWebEngine *nativeView, void *context)
{
    auto *w = new KivWeb(nativeView, context);
    w->scriptObject = KivScript::kivScript();
    w->scriptName = "KivScript";
    if (w->webView)
        w->webView->setHostWindow(0);
    return w;
}

void FreeKivWebInstance(void *wrapper)
{
    KivWeb *w = web(wrapper);
    if (!w)
        return;
    delete w->scriptObject;
    w->scriptObject = nullptr;
    // Detaches before the view leaves its window, so that events this may cause no longer reach
    // the wrapper.
    w->free();
    if (w->webView)
        w->webView->setHostWindow(0);
    delete w;
}

int IsInHostWindow(void *wrapper)
{
    KivWeb *w = web(wrapper);
    return w && w->webView && w->webView->hostWindow() != 0;
}

void PutInHostWindow(void *wrapper, unsigned long nativeWindow)
{
    KivWeb *w = web(wrapper);
    // A window of 0 is ignored, so this cannot take the view out; freeing the wrapper does.
    if (w && w->webView && nativeWindow)
        w->webView->setHostWindow(nativeWindow);
}

// Each keeps fn in the wrapper's slot for it.
#define KIV_WEB_CALLBACK_SETTER(name, type, slot)                                                            \
    void name(void *wrapper, type fn)                                                                        \
    {                                                                                                        \
        if (KivWeb *w = web(wrapper))                                                                        \
            w->slot = fn;                                                                                    \
    }
// A null fn turns that report off, since each slot is tested before its use.
KIV_WEB_CALLBACK_SETTER(SetTitleCallback, KivWebTitleCallback, titleCallback)
KIV_WEB_CALLBACK_SETTER(SetResourceCallback, KivWebResourceCallback, resourceCallback)
KIV_WEB_CALLBACK_SETTER(SetHistoryCallback, KivWebHistoryCallback, historyCallback)
KIV_WEB_CALLBACK_SETTER(SetErrorCallback, KivWebErrorCallback, errorCallback)
KIV_WEB_CALLBACK_SETTER(SetKivUrlCallback, KivWebUrlCallback, kivUrlCallback)
KIV_WEB_CALLBACK_SETTER(SetFinishLoadCallback, KivWebFinishLoadCallback, finishLoadCallback)
#undef KIV_WEB_CALLBACK_SETTER

void ConnectURL(void *wrapper, const char *text)
{
    if (KivWeb *w = web(wrapper))
        w->connectURL(text ? text : "");
}

void SearchForward(void *wrapper, const char *text, int newSearch)
{
    KivWebEngine *v = search_view(wrapper, text, newSearch);
    if (!v)
        return;
    // Each step repeats the search as often as the counter says: a new search runs once and leaves
    // 2, the next step runs twice and leaves 3.
    for (long i = 0; i < s_findcounter; i++)
        v->search(text, true, false, true);
    s_findcounter++;
}

void SearchBackward(void *wrapper, const char *text, int newSearch)
{
    KivWebEngine *v = search_view(wrapper, text, newSearch);
    if (!v)
        return;
    // A counter of 3 falls to 2 and one search runs; a counter of 2 falls to 1 and none runs.
    const long old = s_findcounter;
    s_findcounter--;
    // With the counter already below 2, successful searches are counted until one returns false,
    // and the counter is left at that number. The loop ends only on that false. After five
    // successes the next backward step takes the counter from 5 to 4 and runs three searches.
    if (old < 2) {
        s_findcounter = 0;
        while (v->search(text, true, false, false))
            s_findcounter++;
    } else if (s_findcounter >= 2) {
        for (long i = 0; i < s_findcounter - 1; i++)
            v->search(text, true, false, true);
    }
}

void CopySelected(void *wrapper)
{
    editing_command(wrapper, "copy");
}

void CutSelected(void *wrapper)
{
    editing_command(wrapper, "cut");
}

void PasteSelected(void *wrapper)
{
    editing_command(wrapper, "paste");
}

void SelectAll(void *wrapper)
{
    editing_command(wrapper, "selectAll");
}

int CanCopy(void *wrapper)
{
    KivWebSelection s;
    if (!selected_range(wrapper, s))
        return 0;
    // Node types are the DOM's: 1 is an element and 3 a text node, each with its own text field;
    // any other kind cannot be copied.
    const std::string *text = s.nodeType == 1 ? &s.elementText : s.nodeType == 3 ? &s.rangeText : nullptr;
    if (!text || text->empty())
        return 0;
    return s.hasStringType ? 1 : 0;
}

int CanCut(void *wrapper)
{
    KivWebSelection s;
    if (!selected_range(wrapper, s))
        return 0;
    // Cutting needs a non-empty range in a text node whose parent is editable; a selected element
    // can be copied but not cut.
    return s.nodeType == 3 && !s.rangeText.empty() && s.parentElement && s.parentEditable;
}

int CanPaste(void *wrapper)
{
    KivWebSelection s;
    if (!selected_range(wrapper, s))
        return 0;
    if (s.nodeType == 1)
        return s.editable;
    // Unlike cutting, pasting accepts an empty range, since a bare caret is a valid place to
    // paste.
    if (s.nodeType == 3)
        return s.parentElement && s.parentEditable;
    return 0;
}

int CanSelectAll(void *)
{
    return 1;
}

long kivweb_findcounter()
{
    return s_findcounter;
}

void kivweb_setfindcounter(long value)
{
    s_findcounter = value;
}
