// The page's script engine: one duktape heap per page, its globals bound to the document model.
//
// duktape reports script errors by unwinding with longjmp through the C functions below, so they
// read their arguments as safe strings first and build C++ objects only once nothing can throw.
#include "ui/web/PageScript.h"

#include "ui/web/PageDocument.h"

#include <duktape.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform::ui {

struct PageScript::Budget {
    PageScript* self = nullptr;
    Clock* clock = nullptr;
    int64_t nLimitMicros = 0;
    int64_t nDeadline = 0;
    bool bTimedOut = false;
    size_t nAllocated = 0;
};

} // namespace platform::ui

// Asked by duktape now and then while a script runs: true stops it.
extern "C" int ravelmoor_duk_exec_timeout_check(void* udata)
{
    auto* budget = static_cast<platform::ui::PageScript::Budget*>(udata);
    if (budget == nullptr || budget->clock == nullptr)
        return 0;
    if (budget->clock->monotonicMicros() > budget->nDeadline) {
        budget->bTimedOut = true;
        return 1;
    }
    return 0;
}

namespace platform::ui {

namespace {

using Budget = PageScript::Budget;

constexpr size_t kMaxHeapBytes = 64u << 20;  // a page's scripts never hold more
constexpr const char* kNodeKey = DUK_HIDDEN_SYMBOL("node");
constexpr const char* kBindingKey = DUK_HIDDEN_SYMBOL("binding");

// Allocation with a size header, so a page cannot take more than kMaxHeapBytes.
void* heapAlloc(void* udata, duk_size_t size)
{
    auto* budget = static_cast<Budget*>(udata);
    if (budget->nAllocated + size > kMaxHeapBytes)
        return nullptr;
    auto* block = static_cast<size_t*>(std::malloc(size + sizeof(max_align_t)));
    if (block == nullptr)
        return nullptr;
    *block = size;
    budget->nAllocated += size;
    return reinterpret_cast<char*>(block) + sizeof(max_align_t);
}

void heapFree(void* udata, void* ptr)
{
    if (ptr == nullptr)
        return;
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(ptr) - sizeof(max_align_t));
    static_cast<Budget*>(udata)->nAllocated -= *block;
    std::free(block);
}

void* heapRealloc(void* udata, void* ptr, duk_size_t size)
{
    if (ptr == nullptr)
        return heapAlloc(udata, size);
    if (size == 0) {
        heapFree(udata, ptr);
        return nullptr;
    }
    auto* budget = static_cast<Budget*>(udata);
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(ptr) - sizeof(max_align_t));
    const size_t old = *block;
    if (size > old && budget->nAllocated + (size - old) > kMaxHeapBytes)
        return nullptr;
    auto* grown = static_cast<size_t*>(std::realloc(block, size + sizeof(max_align_t)));
    if (grown == nullptr)
        return nullptr;
    *grown = size;
    budget->nAllocated = budget->nAllocated - old + size;
    return reinterpret_cast<char*>(grown) + sizeof(max_align_t);
}

[[noreturn]] void heapFatal(void*, const char* message)
{
    std::fprintf(stderr, "page script engine: fatal: %s\n", message != nullptr ? message : "?");
    std::abort();
}

Budget& budgetOf(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<Budget*>(functions.udata);
}

std::string safeString(duk_context* ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, index, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

} // namespace

// The C functions the globals are made of; friends by being static members' helpers below.
struct PageScriptBindings {
    static PageScript& self(duk_context* ctx) { return *budgetOf(ctx).self; }
    static PageDocument& document(duk_context* ctx) { return self(ctx).m_document; }
    static PageScriptHost& host(duk_context* ctx) { return self(ctx).m_host; }

    // The element `this` stands for; null when it is gone or not an element.
    static PageNode* thisNode(duk_context* ctx)
    {
        duk_push_this(ctx);
        PageNode* node = nullptr;
        if (duk_is_object(ctx, -1)) {
            if (duk_get_prop_string(ctx, -1, kNodeKey))
                node = document(ctx).node(static_cast<int>(duk_get_int(ctx, -1)));
            duk_pop(ctx);
        }
        duk_pop(ctx);
        return node;
    }

    // Pushes the one wrapper object of the node (null for none).
    static void pushNode(duk_context* ctx, PageNode* node)
    {
        if (node == nullptr) {
            duk_push_null(ctx);
            return;
        }
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, "wrappers");
        if (duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(node->number()))) {
            duk_remove(ctx, -2);
            duk_remove(ctx, -2);
            return;
        }
        duk_pop(ctx);
        duk_push_object(ctx);
        duk_push_int(ctx, node->number());
        duk_put_prop_string(ctx, -2, kNodeKey);
        duk_get_prop_string(ctx, -3, "elementPrototype");
        duk_set_prototype(ctx, -2);
        duk_dup_top(ctx);
        duk_put_prop_index(ctx, -3, static_cast<duk_uarridx_t>(node->number()));
        duk_remove(ctx, -2);
        duk_remove(ctx, -2);
    }

    static void pushNodes(duk_context* ctx, const std::vector<PageNode*>& nodes)
    {
        const duk_idx_t array = duk_push_array(ctx);
        for (size_t i = 0; i < nodes.size(); ++i) {
            pushNode(ctx, nodes[i]);
            duk_put_prop_index(ctx, array, static_cast<duk_uarridx_t>(i));
        }
    }

    // document
    static duk_ret_t getTitle(duk_context* ctx)
    {
        const std::string title = document(ctx).title();
        duk_push_lstring(ctx, title.data(), title.size());
        return 1;
    }
    static duk_ret_t setTitle(duk_context* ctx)
    {
        std::string title = safeString(ctx, 0);
        document(ctx).setTitle(title);
        return 0;
    }
    static duk_ret_t getElementById(duk_context* ctx)
    {
        std::string id = safeString(ctx, 0);
        pushNode(ctx, document(ctx).elementById(id));
        return 1;
    }
    static duk_ret_t getElementsByName(duk_context* ctx)
    {
        std::string name = safeString(ctx, 0);
        pushNodes(ctx, document(ctx).elementsByName(name));
        return 1;
    }
    static duk_ret_t getElementsByTagName(duk_context* ctx)
    {
        std::string tag = safeString(ctx, 0);
        pushNodes(ctx, document(ctx).elementsByTag(tag));
        return 1;
    }
    static duk_ret_t getBody(duk_context* ctx)
    {
        pushNode(ctx, document(ctx).body());
        return 1;
    }
    static duk_ret_t getDocumentElement(duk_context* ctx)
    {
        pushNode(ctx, document(ctx).root());
        return 1;
    }

    // elements
    static duk_ret_t getAttribute(duk_context* ctx)
    {
        std::string name = safeString(ctx, 0);
        PageNode* node = thisNode(ctx);
        const std::string* value = node != nullptr ? node->attribute(name) : nullptr;
        if (value == nullptr)
            duk_push_null(ctx);
        else
            duk_push_lstring(ctx, value->data(), value->size());
        return 1;
    }
    static duk_ret_t hasAttribute(duk_context* ctx)
    {
        std::string name = safeString(ctx, 0);
        PageNode* node = thisNode(ctx);
        duk_push_boolean(ctx, node != nullptr && node->hasAttribute(name));
        return 1;
    }
    static duk_ret_t setAttribute(duk_context* ctx)
    {
        std::string name = safeString(ctx, 0);
        std::string value = safeString(ctx, 1);
        if (PageNode* node = thisNode(ctx)) {
            document(ctx).setAttribute(*node, name, value);
            if (node->tag() == "input" && name == "value")
                document(ctx).setValue(*node, value);
        }
        return 0;
    }
    static duk_ret_t removeAttribute(duk_context* ctx)
    {
        std::string name = safeString(ctx, 0);
        if (PageNode* node = thisNode(ctx))
            document(ctx).removeAttribute(*node, name);
        return 0;
    }
    static duk_ret_t getId(duk_context* ctx) { return pushAttribute(ctx, "id"); }
    static duk_ret_t getName(duk_context* ctx) { return pushAttribute(ctx, "name"); }
    static duk_ret_t getHref(duk_context* ctx) { return pushAttribute(ctx, "href"); }
    static duk_ret_t pushAttribute(duk_context* ctx, const char* name)
    {
        PageNode* node = thisNode(ctx);
        const std::string value = node != nullptr ? node->attributeOr(name) : std::string();
        duk_push_lstring(ctx, value.data(), value.size());
        return 1;
    }
    static duk_ret_t getTagName(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        std::string tag = node != nullptr ? node->tag() : std::string();
        for (char& c : tag)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        duk_push_lstring(ctx, tag.data(), tag.size());
        return 1;
    }
    static duk_ret_t getValue(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        const std::string value = node != nullptr ? node->value() : std::string();
        duk_push_lstring(ctx, value.data(), value.size());
        return 1;
    }
    static duk_ret_t setValue(duk_context* ctx)
    {
        std::string value = safeString(ctx, 0);
        if (PageNode* node = thisNode(ctx))
            document(ctx).setValue(*node, std::move(value));
        return 0;
    }
    static duk_ret_t getTextContent(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        const std::string text = node != nullptr ? node->textContent() : std::string();
        duk_push_lstring(ctx, text.data(), text.size());
        return 1;
    }
    static duk_ret_t setTextContent(duk_context* ctx)
    {
        std::string text = safeString(ctx, 0);
        if (PageNode* node = thisNode(ctx))
            document(ctx).setTextContent(*node, text);
        return 0;
    }
    static duk_ret_t getParentNode(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        pushNode(ctx, node != nullptr ? node->parent() : nullptr);
        return 1;
    }
    static duk_ret_t click(duk_context* ctx)
    {
        if (PageNode* node = thisNode(ctx))
            host(ctx).scriptClick(*node);
        return 0;
    }
    static duk_ret_t submit(duk_context* ctx)
    {
        if (PageNode* node = thisNode(ctx))
            host(ctx).scriptSubmit(*node);
        return 0;
    }
    static duk_ret_t focus(duk_context* ctx)
    {
        if (PageNode* node = thisNode(ctx))
            host(ctx).scriptFocus(*node, true);
        return 0;
    }
    static duk_ret_t blur(duk_context* ctx)
    {
        if (PageNode* node = thisNode(ctx))
            host(ctx).scriptFocus(*node, false);
        return 0;
    }

    // location, history, window
    static duk_ret_t locationHref(duk_context* ctx)
    {
        const std::string href = host(ctx).scriptLocation();
        duk_push_lstring(ctx, href.data(), href.size());
        return 1;
    }
    static duk_ret_t navigate(duk_context* ctx)
    {
        std::string url = safeString(ctx, 0);
        host(ctx).scriptNavigate(url);
        return 0;
    }
    static duk_ret_t reload(duk_context* ctx)
    {
        host(ctx).scriptReload();
        return 0;
    }
    static duk_ret_t back(duk_context* ctx)
    {
        host(ctx).scriptHistoryBack();
        return 0;
    }
    static duk_ret_t go(duk_context* ctx)
    {
        if (duk_get_int_default(ctx, 0, 0) < 0)
            host(ctx).scriptHistoryBack();
        return 0;
    }
    static duk_ret_t log(duk_context* ctx)
    {
        std::string line = safeString(ctx, 0);
        host(ctx).scriptLog(line);
        return 0;
    }
    static duk_ret_t setTimeout(duk_context* ctx)
    {
        if (!duk_is_function(ctx, 0)) {
            duk_push_int(ctx, 0);
            return 1;
        }
        const double delay = duk_get_number_default(ctx, 1, 0);
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, "timers");
        const int id = static_cast<int>(duk_get_length(ctx, -1)) + 1;
        duk_dup(ctx, 0);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(id));
        duk_pop_2(ctx);
        const double clamped = delay > 0 && delay < 86'400'000 ? delay : 0;
        host(ctx).scriptScheduleTimer(id, static_cast<int64_t>(clamped * 1000));
        duk_push_int(ctx, id);
        return 1;
    }
    static duk_ret_t clearTimeout(duk_context* ctx)
    {
        const int id = duk_get_int_default(ctx, 0, 0);
        if (id > 0) {
            duk_push_heap_stash(ctx);
            duk_get_prop_string(ctx, -1, "timers");
            duk_push_null(ctx);
            duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(id));
            duk_pop_2(ctx);
        }
        return 0;
    }

    // Every binding is called through `timed`, which stops the script once its time is out. The
    // engine looks at the clock only every so many of its own steps, and a loop whose each step is
    // a call into the page (a title grown by a character at a time) did the work of thousands
    // of steps between two looks: a 20 ms script ran for seconds.
    static duk_ret_t timed(duk_context* ctx)
    {
        Budget& budget = budgetOf(ctx);
        if (budget.bTimedOut || (budget.clock != nullptr && budget.clock->monotonicMicros() > budget.nDeadline)) {
            budget.bTimedOut = true;
            return DUK_RET_RANGE_ERROR;
        }
        duk_push_current_function(ctx);
        duk_get_prop_string(ctx, -1, kBindingKey);
        auto* fn = reinterpret_cast<duk_c_function>(duk_get_pointer(ctx, -1));
        duk_pop_2(ctx);
        return fn(ctx);
    }
    static void pushBinding(duk_context* ctx, duk_c_function fn, duk_idx_t nargs)
    {
        duk_push_c_function(ctx, timed, nargs);
        duk_push_pointer(ctx, reinterpret_cast<void*>(fn));
        duk_put_prop_string(ctx, -2, kBindingKey);
    }
    static void function(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function fn, duk_idx_t nargs)
    {
        object = duk_normalize_index(ctx, object);
        pushBinding(ctx, fn, nargs);
        duk_put_prop_string(ctx, object, name);
    }
    static void accessor(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function getter,
                         duk_c_function setter)
    {
        object = duk_normalize_index(ctx, object);
        duk_push_string(ctx, name);
        pushBinding(ctx, getter, 0);
        duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE;
        if (setter != nullptr) {
            pushBinding(ctx, setter, 1);
            flags |= DUK_DEFPROP_HAVE_SETTER;
        }
        duk_def_prop(ctx, object, flags);
    }

    static void install(duk_context* ctx)
    {
        duk_push_heap_stash(ctx);
        duk_push_object(ctx);
        duk_put_prop_string(ctx, -2, "wrappers");
        duk_push_array(ctx);
        duk_put_prop_string(ctx, -2, "timers");
        // The prototype every element wrapper shares.
        duk_push_object(ctx);
        function(ctx, -1, "getAttribute", getAttribute, 1);
        function(ctx, -1, "hasAttribute", hasAttribute, 1);
        function(ctx, -1, "setAttribute", setAttribute, 2);
        function(ctx, -1, "removeAttribute", removeAttribute, 1);
        function(ctx, -1, "click", click, 0);
        function(ctx, -1, "submit", submit, 0);
        function(ctx, -1, "focus", focus, 0);
        function(ctx, -1, "blur", blur, 0);
        accessor(ctx, -1, "id", getId, nullptr);
        accessor(ctx, -1, "name", getName, nullptr);
        accessor(ctx, -1, "href", getHref, nullptr);
        accessor(ctx, -1, "tagName", getTagName, nullptr);
        accessor(ctx, -1, "value", getValue, setValue);
        accessor(ctx, -1, "textContent", getTextContent, setTextContent);
        accessor(ctx, -1, "innerText", getTextContent, setTextContent);
        accessor(ctx, -1, "parentNode", getParentNode, nullptr);
        duk_put_prop_string(ctx, -2, "elementPrototype");
        duk_pop(ctx);

        duk_push_global_object(ctx);
        duk_push_global_object(ctx);
        duk_put_prop_string(ctx, -2, "window");

        duk_push_object(ctx);  // document
        accessor(ctx, -1, "title", getTitle, setTitle);
        accessor(ctx, -1, "body", getBody, nullptr);
        accessor(ctx, -1, "documentElement", getDocumentElement, nullptr);
        function(ctx, -1, "getElementById", getElementById, 1);
        function(ctx, -1, "getElementsByName", getElementsByName, 1);
        function(ctx, -1, "getElementsByTagName", getElementsByTagName, 1);
        duk_put_prop_string(ctx, -2, "document");

        duk_push_object(ctx);  // location
        accessor(ctx, -1, "href", locationHref, navigate);
        function(ctx, -1, "assign", navigate, 1);
        function(ctx, -1, "replace", navigate, 1);
        function(ctx, -1, "reload", reload, 0);
        function(ctx, -1, "toString", locationHref, 0);
        duk_put_prop_string(ctx, -2, "location");

        duk_push_object(ctx);  // history
        function(ctx, -1, "back", back, 0);
        function(ctx, -1, "go", go, 1);
        duk_put_prop_string(ctx, -2, "history");

        duk_push_object(ctx);  // console
        function(ctx, -1, "log", log, 1);
        duk_put_prop_string(ctx, -2, "console");

        function(ctx, -1, "alert", log, 1);
        function(ctx, -1, "setTimeout", setTimeout, 2);
        function(ctx, -1, "clearTimeout", clearTimeout, 1);
        duk_pop(ctx);
    }
};

PageScript::PageScript(PageDocument& document, PageScriptHost& host, Clock& clock, int64_t timeLimitMicros)
    : m_document(document), m_host(host), m_budget(std::make_unique<Budget>())
{
    m_budget->self = this;
    m_budget->clock = &clock;
    m_budget->nLimitMicros = timeLimitMicros;
    arm();
    m_pContext = duk_create_heap(heapAlloc, heapRealloc, heapFree, m_budget.get(), heapFatal);
    if (m_pContext == nullptr)
        return;
    duk_safe_call(
        m_pContext, [](duk_context* ctx, void*) -> duk_ret_t {
            PageScriptBindings::install(ctx);
            return 0;
        }, nullptr, 0, 1);
    duk_pop(m_pContext);
}

PageScript::~PageScript()
{
    if (m_pContext != nullptr)
        duk_destroy_heap(m_pContext);
}

void PageScript::arm()
{
    // A script that runs another (an element's click() runs its handler) shares its time.
    if (m_nDepth > 0)
        return;
    m_budget->bTimedOut = false;
    m_budget->nDeadline = m_budget->clock->monotonicMicros() + m_budget->nLimitMicros;
}

struct PageScript::Run {
    explicit Run(PageScript& script) : m_script(script)
    {
        script.arm();
        ++script.m_nDepth;
    }
    ~Run() { --m_script.m_nDepth; }
    PageScript& m_script;
};

bool PageScript::timedOut() const
{
    return m_budget->bTimedOut;
}

std::string PageScript::evaluate(const std::string& source)
{
    if (m_pContext == nullptr)
        return {};
    const Run run(*this);
    duk_push_lstring(m_pContext, source.data(), source.size());
    duk_push_string(m_pContext, "page");
    std::string result;
    if (duk_pcompile(m_pContext, DUK_COMPILE_EVAL) != 0 || duk_pcall(m_pContext, 0) != 0) {
        m_host.scriptLog("script error: " + safeString(m_pContext, -1) + (m_budget->bTimedOut ? " (time limit)" : ""));
    } else if (!duk_is_undefined(m_pContext, -1) && !duk_is_null(m_pContext, -1)) {
        result = safeString(m_pContext, -1);
    }
    duk_pop(m_pContext);
    return result;
}

bool PageScript::dispatch(PageNode* element, const std::string& event)
{
    if (m_pContext == nullptr)
        return true;
    duk_context* ctx = m_pContext;
    const std::string property = "on" + event;
    const Run run(*this);
    // this: the element's wrapper or the window.
    if (element != nullptr)
        PageScriptBindings::pushNode(ctx, element);
    else
        duk_push_global_object(ctx);
    const duk_idx_t self = duk_get_top_index(ctx);
    duk_get_prop_string(ctx, self, property.c_str());
    if (!duk_is_function(ctx, -1)) {
        duk_pop(ctx);
        const std::string* code = element != nullptr ? element->attribute(property) : nullptr;
        if (code == nullptr) {
            duk_pop(ctx);
            return true;
        }
        // An attribute handler is the body of a function of `event`.
        duk_push_string(ctx, "function (event) {\n");
        duk_push_lstring(ctx, code->data(), code->size());
        duk_push_string(ctx, "\n}");
        duk_concat(ctx, 3);
        duk_push_string(ctx, property.c_str());
        if (duk_pcompile(ctx, DUK_COMPILE_FUNCTION) != 0) {
            m_host.scriptLog("script error: " + safeString(ctx, -1));
            duk_pop_2(ctx);
            return true;
        }
    }
    duk_dup(ctx, self);
    duk_push_object(ctx);  // the event
    bool bProceed = true;
    if (duk_pcall_method(ctx, 1) != 0)
        m_host.scriptLog("script error: " + safeString(ctx, -1) + (m_budget->bTimedOut ? " (time limit)" : ""));
    else if (duk_is_boolean(ctx, -1) && !duk_get_boolean(ctx, -1))
        bProceed = false;
    duk_pop_2(ctx);
    return bProceed;
}

void PageScript::runOnload()
{
    dispatch(nullptr, "load");
    if (PageNode* body = m_document.body(); body != nullptr && body->hasAttribute("onload"))
        dispatch(body, "load");
}

void PageScript::runTimer(int id)
{
    if (m_pContext == nullptr)
        return;
    duk_context* ctx = m_pContext;
    const Run run(*this);
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, "timers");
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(id));
    if (duk_is_function(ctx, -1)) {
        duk_push_null(ctx);
        duk_put_prop_index(ctx, -3, static_cast<duk_uarridx_t>(id));
        if (duk_pcall(ctx, 0) != 0)
            m_host.scriptLog("script error: " + safeString(ctx, -1));
    }
    duk_pop_3(ctx);
}

void PageScript::exposeIds()
{
    if (m_pContext == nullptr)
        return;
    duk_context* ctx = m_pContext;
    duk_push_global_object(ctx);
    for (PageNode* node : m_document.elementsByTag("*")) {
        const std::string* id = node->attribute("id");
        if (id == nullptr || id->empty() || id->find('\0') != std::string::npos)
            continue;
        duk_push_lstring(ctx, id->data(), id->size());
        if (duk_has_prop(ctx, -2))
            continue;
        duk_push_lstring(ctx, id->data(), id->size());
        PageScriptBindings::pushNode(ctx, node);
        duk_put_prop(ctx, -3);
    }
    duk_pop(ctx);
}

} // namespace platform::ui
