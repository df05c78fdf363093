// A page's scripts, run by duktape over the page's document model: `document` (title, elements
// by id, name and tag, body), elements (id, tagName, value, textContent, getAttribute,
// setAttribute, removeAttribute, click, focus, blur, submit, onclick), `location` (href, assign,
// replace, reload), `history.back()`, `alert`, `console.log`, `setTimeout`, and elements with an
// id as globals. A script that runs past its time limit (on the clock it is given) is stopped.
#pragma once

#include "clock/Clock.h"

#include <cstdint>
#include <memory>
#include <string>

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
    // Runs an event handler of the element: its "on" + event property when a script set one to a
    // function, else its attribute's text as a function body, with `this` the element (null: the
    // window). Answers false when the handler returned false (the default action is cancelled).
    bool dispatch(PageNode* element, const std::string& event);
    // Runs window.onload, then the body's onload attribute.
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
    void arm();

    PageDocument& m_document;
    PageScriptHost& m_host;
    std::unique_ptr<Budget> m_budget;
    duk_hthread* m_pContext = nullptr;
    int m_nDepth = 0;  // scripts running now, one inside another
};

} // namespace platform::ui
