// A page's scripts, run by duktape over the page's document model: `document` (nodeType,
// nodeName, title, elements by id, name and tag, body, documentElement, createElement,
// createTextNode, querySelector(All)), nodes (nodeType, nodeName, parentNode (the root's is the
// document), firstChild, lastChild, nextSibling, childNodes, textContent), elements (id, tagName,
// className, value, innerHTML, style, classList, dataset, children, getAttribute, setAttribute,
// removeAttribute, appendChild, insertBefore, removeChild, querySelector(All), click, focus, blur,
// submit, onclick), listeners on elements, the document and the window (click and submit bubble
// up to the window), `location` (href, assign, replace, reload), `history.back()`, `alert`,
// `console.log`, `setTimeout`, `setInterval` (of a function or of code as text) and their clears,
// and elements with an id as globals. A page's scripts share one budget of time per frame (on the clock they are given):
// they may start while it lasts, and work that finds it used up waits for the next frame; a run
// that goes on longer than the whole budget is stopped, and a page with a run that overran so in
// kOverrunFrames frames in a row (frames it does not run in do not break the row) has its
// scripts stopped for good. A run overruns by its own time on the clock, whether or not it could
// be stopped (the engine's native work that it cannot stop or does not count still counts). Its
// heap, its timers and the document it grows are bounded.
#pragma once

#include "clock/Clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct duk_hthread;

namespace platform::ui {

class PageDocument;
class PageNode;

// What the scripts ask of the page around them.
class PageScriptHost {
public:
    virtual ~PageScriptHost() = default;
    virtual std::string scriptLocation() = 0;
    // A navigation the script asked for (the URL as written, not yet resolved), or a reload.
    virtual void scriptNavigate(const std::string& url) = 0;
    virtual void scriptReload() = 0;
    virtual void scriptHistoryBack() = 0;
    virtual void scriptClick(PageNode& element) = 0;
    virtual void scriptSubmit(PageNode& form) = 0;
    virtual void scriptFocus(PageNode& element, bool bFocus) = 0;
    // The number of the frame under way: the page's script time is counted afresh when it moves.
    virtual uint64_t scriptFrame() = 0;
    // A timer setTimeout (bRepeat false) or setInterval asked for: run runTimer(id) after
    // delayMicros, and for an interval every delayMicros after that (each frame at most), until
    // scriptCancelTimer(id).
    virtual void scriptScheduleTimer(int id, int64_t delayMicros, bool bRepeat) = 0;
    virtual void scriptCancelTimer(int id) = 0;
    virtual void scriptLog(const std::string& line) = 0;
};

class PageScript {
public:
    // Frames in a row with a run that went on longer than the budget (stopped or not), after which
    // the page's scripts are stopped for good.
    static constexpr int kOverrunFrames = 3;
    // Timers a page may have waiting; setTimeout and setInterval throw a RangeError beyond.
    static constexpr size_t kMaxTimers = 10'000;

    // The document and host are borrowed for the script's life; the page's runs may start within
    // frameBudgetMicros of the clock in each frame, and none may go on longer.
    PageScript(PageDocument& document, PageScriptHost& host, Clock& clock, int64_t frameBudgetMicros);
    ~PageScript();
    PageScript(const PageScript&) = delete;
    PageScript& operator=(const PageScript&) = delete;

    // Runs the source as a program; its completion value as a string ("" for undefined, null
    // or an error, which is logged through the host; "" when no script may run now).
    std::string evaluate(const std::string& source);
    // Fires the event at the element (null: the window): on each object it visits (the element,
    // and for click and submit those above it, the document and the window) its "on" + event
    // handler runs (a function a script set, else the attribute's text as a function body), then
    // its listeners, with `this` that object. Answers false when a handler returned false or
    // called preventDefault (the default action is cancelled). With no script to run now, the
    // default action goes ahead.
    bool dispatch(PageNode* element, const std::string& event);
    // Fires DOMContentLoaded at the document, load at the window, then the body's onload attribute.
    void runOnload();
    // Runs the timer's function; a setTimeout's timer is done with then.
    void runTimer(int id);
    // Makes the elements with an id reachable as globals of that name (unless taken).
    void exposeIds();
    // True when a script may run now: the page's scripts are not stopped and time of this frame's
    // budget is left.
    bool canRun();
    // True when the last run was stopped for running too long.
    bool timedOut() const;
    // True once the page has had a run overrun so in kOverrunFrames frames in a row: no script of
    // it runs again.
    bool stopped() const;

    // The clock, deadline and memory of one heap (duktape's time-out hook reads it).
    struct Budget;

private:
    friend struct PageScriptBindings;
    struct Run;
    struct Firing;
    // A run starts (false, starting nothing, when no script may run now) and ends; a run inside
    // another (a handler an element's click() runs) shares its time.
    bool beginRun();
    void endRun();
    // A run of this frame went on longer than the budget.
    void overran();
    // Fires the event at the objects of the path (node numbers, or kDocumentTarget and
    // kWindowTarget) in order.
    static constexpr int kDocumentTarget = -1;
    static constexpr int kWindowTarget = -2;
    bool fire(const std::vector<int>& path, const std::string& event);

    PageDocument& m_document;
    PageScriptHost& m_host;
    std::unique_ptr<Budget> m_budget;
    duk_hthread* m_pContext = nullptr;
    int m_nDepth = 0;  // scripts running now, one inside another
    std::map<int, bool> m_timers;  // the timers waiting, by id: true for an interval
    int m_nNextTimer = 1;
};

} // namespace platform::ui
