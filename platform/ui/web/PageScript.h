// A page's scripts, run by duktape over the page's document model: `document` (title, elements
// by id, name and tag, body, createElement, querySelector(All)), elements (id, tagName, value,
// textContent, innerHTML, style, classList, getAttribute, setAttribute, removeAttribute,
// appendChild, removeChild, querySelector(All), click, focus, blur, submit, onclick), listeners
// on elements, the document and the window (click and submit bubble up to the window),
// `location` (href, assign, replace, reload), `history.back()`, `alert`, `console.log`,
// `setTimeout`, and elements with an id as globals. A script that runs past its time limit (on
// the clock it is given) is stopped; its heap and the document it grows are bounded.
#pragma once

#include "clock/Clock.h"

#include <cstdint>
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
    // A call setTimeout asked for: run runTimer(id) after delayMicros.
    virtual void scriptScheduleTimer(int id, int64_t delayMicros) = 0;
    virtual void scriptLog(const std::string& line) = 0;
};

class PageScript {
public:
    // The document and host are borrowed for the script's life.
    PageScript(PageDocument& document, PageScriptHost& host, Clock& clock, int64_t timeLimitMicros);
    ~PageScript();
    PageScript(const PageScript&) = delete;
    PageScript& operator=(const PageScript&) = delete;

    // Runs the source as a program; its completion value as a string ("" for undefined, null
    // or an error, which is logged through the host).
    std::string evaluate(const std::string& source);
    // Fires the event at the element (null: the window): on each object it visits (the element,
    // and for click and submit those above it, the document and the window) its "on" + event
    // handler runs (a function a script set, else the attribute's text as a function body), then
    // its listeners, with `this` that object. Answers false when a handler returned false or
    // called preventDefault (the default action is cancelled).
    bool dispatch(PageNode* element, const std::string& event);
    // Fires DOMContentLoaded at the document, load at the window, then the body's onload attribute.
    void runOnload();
    void runTimer(int id);
    // Makes the elements with an id reachable as globals of that name (unless taken).
    void exposeIds();
    // True when the last run was stopped by the time limit.
    bool timedOut() const;

    // The clock, deadline and memory of one heap (duktape's time-out hook reads it).
    struct Budget;

private:
    friend struct PageScriptBindings;
    struct Run;
    struct Firing;
    void arm();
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
};

} // namespace platform::ui
