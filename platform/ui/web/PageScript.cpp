// The page's script engine: one duktape heap per page, its globals bound to the document model.
//
// duktape reports script errors by unwinding with longjmp through the C functions below, so they
// read their arguments as safe strings first and build C++ objects only once nothing can throw.
#include "ui/web/PageScript.h"

#include "ui/web/InlineStyle.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageSelector.h"

#include <duktape.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace platform::ui {

// Runs a page's scripts in one duktape heap and lets them reach the document model and the host
// under a memory cap and a time limit. The heap's user pointer is the page's Budget, which the
// allocators, the timeout hook and the bindings share. Scripts see nodes as wrapper objects that
// hold a node number, looked up again on each use, so a node that has gone yields null instead of
// a dangling pointer. Code enters through evaluate, dispatch, runOnload and runTimer; a Run there
// opens the time window, protected calls catch script errors, and endRun charges the time used to
// the current frame. From inside a script, the installed functions and accessors pass through
// timed, which checks the deadline before the real binding runs.
struct PageScript::Budget {
    // The way back from a bare duktape context to the page: a binding gets only the context,
    // budgetOf finds this struct through the heap's user pointer, and self leads on to the
    // document, the host and the timers.
    PageScript* self = nullptr;
    Clock* clock = nullptr;
    int64_t nFrameMicros = 0;    // clock microseconds the page's runs may start within in one frame, and one run's most
    uint64_t nFrame = 0;         // the frame the two fields below count
    bool bFrameKnown = false;
    int64_t nUsedMicros = 0;     // clock microseconds the page's runs used in that frame
    bool bFrameRan = false;      // a run of the page began in that frame
    bool bFrameOverrun = false;  // a run of that frame was stopped for running too long
    int nOverrunFrames = 0;      // frames in a row with a run stopped so, 0..kOverrunFrames
    bool bStopped = false;       // the page's scripts never run again
    int64_t nRunStart = 0;       // the clock when the outermost run began
    int64_t nDeadline = 0;       // the clock when it must stop
    bool bTimedOut = false;      // it was stopped
    // The sum of the sizes duktape asked for in blocks still held. The headers heapAlloc adds are
    // not counted, so the process holds somewhat more than this number.
    size_t nAllocated = 0;
};

} // namespace platform::ui

// Asked by duktape now and then while a script runs: true stops it.
extern "C" int ravelmoor_duk_exec_timeout_check(void* udata)
{
    // The hook gets the user pointer given to duk_create_heap, which is the same Budget the
    // allocators use. With no budget or clock there is nothing to measure against, and the script
    // goes on.
    auto* budget = static_cast<platform::ui::PageScript::Budget*>(udata);
    if (budget == nullptr || budget->clock == nullptr)
        return 0;
    // The deadline itself still counts as in time: with a deadline of 5000, a clock at 5000 goes
    // on and one at 5001 stops. The clock does not go back, so later questions in the same run get
    // the same answer while the error unwinds.
    if (budget->clock->monotonicMicros() > budget->nDeadline) {
        // Kept beyond this call: timed refuses further bindings while it is set, Firing::steps
        // stops calling listeners, and endRun counts the frame as overrun. beginRun clears it for
        // the next outermost run.
        budget->bTimedOut = true;
        return 1;
    }
    return 0;
}

namespace platform::ui {

namespace {

using Budget = PageScript::Budget;

constexpr size_t kMaxHeapBytes = 64u << 20;  // a page's scripts never hold more
// Keys made with DUK_HIDDEN_SYMBOL cannot be written as ordinary property names in a script, so
// the page can neither read nor forge what is kept under them. This one holds the node's number,
// on a node's wrapper and also on its style, class list and dataset objects.
constexpr const char* kNodeKey = DUK_HIDDEN_SYMBOL("node");
// Holds the C function pointer that timed calls on behalf of the function object. It has to stay
// out of the page's reach, since timed calls whatever pointer it finds there.
constexpr const char* kBindingKey = DUK_HIDDEN_SYMBOL("binding");
constexpr const char* kStyleKey = DUK_HIDDEN_SYMBOL("style");          // an element's style object
constexpr const char* kClassListKey = DUK_HIDDEN_SYMBOL("classList");
constexpr const char* kDatasetKey = DUK_HIDDEN_SYMBOL("dataset");
constexpr const char* kListenersKey = DUK_HIDDEN_SYMBOL("listeners");  // event type to functions
constexpr const char* kStopKey = DUK_HIDDEN_SYMBOL("stop");            // an event's propagation stopped
constexpr const char* kStopNowKey = DUK_HIDDEN_SYMBOL("stopNow");      // and its other listeners skipped

// Allocation with a size header, so a page cannot take more than kMaxHeapBytes.
void* heapAlloc(void* udata, duk_size_t size)
{
    auto* budget = static_cast<Budget*>(udata);
    // Tested before anything is allocated. A null return tells duktape that memory is short; it
    // may collect garbage and ask again before it raises an error in the script.
    if (budget->nAllocated + size > kMaxHeapBytes)
        return nullptr;
    // The header is a whole max_align_t although it stores one size_t, so that the address handed
    // to duktape keeps the strictest alignment. Where max_align_t takes 16 bytes, a request for
    // 100 allocates 116, writes 100 at the start and returns the address 16 bytes in.
    auto* block = static_cast<size_t*>(std::malloc(size + sizeof(max_align_t)));
    if (block == nullptr)
        return nullptr;
    *block = size;
    budget->nAllocated += size;
    return reinterpret_cast<char*>(block) + sizeof(max_align_t);
}

// Steps back over the header to find both the size to give back to the budget and the address
// malloc returned. Only pointers from heapAlloc or heapRealloc may come here; null is ignored.
void heapFree(void* udata, void* ptr)
{
    if (ptr == nullptr)
        return;
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(ptr) - sizeof(max_align_t));
    static_cast<Budget*>(udata)->nAllocated -= *block;
    std::free(block);
}

// Follows the contract of realloc: a null block means allocate, size zero means free, and a
// failure returns null with the old block still valid and still counted.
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
    // Read before realloc, which may move or release the old block together with its header.
    const size_t old = *block;
    // Only growth is held against the cap, and only by the difference. Shrinking is let through,
    // so a page at its limit can still give memory back.
    if (size > old && budget->nAllocated + (size - old) > kMaxHeapBytes)
        return nullptr;
    auto* grown = static_cast<size_t*>(std::realloc(block, size + sizeof(max_align_t)));
    if (grown == nullptr)
        return nullptr;
    *grown = size;
    // Swaps the old size for the new one: with 1000 bytes counted, growing a block from 100 to 160
    // gives 1060. It is done only once realloc has succeeded, because on failure the old block is
    // still there.
    budget->nAllocated = budget->nAllocated - old + size;
    return reinterpret_cast<char*>(grown) + sizeof(max_align_t);
}

// duktape calls this for errors raised outside a protected call and for failures inside the
// engine. It must not return, as the heap cannot be used afterwards, so the process ends here.
// This is why the entry points run page code through duk_pcall, duk_pcompile or duk_safe_call.
[[noreturn]] void heapFatal(void*, const char* message)
{
    std::fprintf(stderr, "page script engine: fatal: %s\n", message != nullptr ? message : "?");
    std::abort();
}

// The heap's user pointer serves as the link from a context to its page, so no global table of
// pages is needed. It holds for contexts whose heap was created by the PageScript constructor.
Budget& budgetOf(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<Budget*>(functions.udata);
}

// Converts the value at the index to a string in place and copies it out. If the conversion
// throws, duktape puts the error's own text there instead, so nothing unwinds past the caller's
// C++ objects. The length is carried along, so zero bytes inside the text survive.
std::string safeString(duk_context* ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, index, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

// Turns the first count arguments into strings in place, as a browser does before it changes
// anything: a toString of the page's that throws ends the call there with its error, the
// document untouched. Called before any C++ object of the caller is made (the error unwinds with
// longjmp); safeString then reads them as they are.
void toStringArguments(duk_context* ctx, duk_idx_t count)
{
    // Left to right, so when several arguments would throw, the first one's error is the one the
    // script sees.
    for (duk_idx_t i = 0; i < count; ++i)
        duk_to_string(ctx, i);
}

// The class attribute's words.
std::vector<std::string> classWords(const PageNode& node)
{
    // Splits at runs of white space and drops the empty pieces, so "  a  b " gives "a" and "b".
    // Order and repeats stay as written in the attribute.
    std::vector<std::string> words;
    const std::string classes = node.attributeOr("class");
    size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && std::isspace(static_cast<unsigned char>(classes[i])))
            ++i;
        const size_t start = i;
        while (i < classes.size() && !std::isspace(static_cast<unsigned char>(classes[i])))
            ++i;
        if (i > start)
            words.push_back(classes.substr(start, i - start));
    }
    return words;
}

// The counterpart of classWords: one space between words and none at the ends. Writing a changed
// list back therefore also tidies the spacing the page had used.
std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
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
        // The object carries a number, not a pointer, and the document is asked for the node each
        // time. That is what makes it harmless for a script to keep the wrapper of a node that has
        // since gone.
        duk_push_this(ctx);
        PageNode* node = nullptr;
        if (duk_is_object(ctx, -1)) {
            if (duk_get_prop_string(ctx, -1, kNodeKey))
                node = document(ctx).node(static_cast<int>(duk_get_int(ctx, -1)));
            // Popped whether the key was there or not, since duk_get_prop_string pushes undefined
            // for a missing one.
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
        // Wrappers are kept by node number in the heap stash, which scripts cannot reach. Handing
        // out the same object each time keeps two lookups of a node strictly equal, and keeps the
        // listeners and properties a script has put on it.
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, "wrappers");
        if (duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(node->number()))) {
            // The stack holds stash, wrappers, wrapper; taking out the second from the top twice
            // leaves just the wrapper for the caller.
            duk_remove(ctx, -2);
            duk_remove(ctx, -2);
            return;
        }
        // Drops the undefined that the failed lookup pushed, so that the relative indexes below
        // count from the wrappers table.
        duk_pop(ctx);
        duk_push_object(ctx);
        duk_push_int(ctx, node->number());
        duk_put_prop_string(ctx, -2, kNodeKey);
        // At this point -3 is the stash (stash, wrappers, new object). The prototype decides what
        // the node offers: a text node gets the shared node accessors, an element gets those and
        // its own methods as well.
        duk_get_prop_string(ctx, -3, node->isElement() ? "elementPrototype" : "textPrototype");
        duk_set_prototype(ctx, -2);
        // One copy goes into the table, the other stays as the result once the stash and the table
        // are removed from below it.
        duk_dup_top(ctx);
        duk_put_prop_index(ctx, -3, static_cast<duk_uarridx_t>(node->number()));
        duk_remove(ctx, -2);
        duk_remove(ctx, -2);
    }

    // Leaves one new array on the stack. The array's index is kept as an absolute one, because
    // pushNode moves the top.
    static void pushNodes(duk_context* ctx, const std::vector<PageNode*>& nodes)
    {
        const duk_idx_t array = duk_push_array(ctx);
        for (size_t i = 0; i < nodes.size(); ++i) {
            pushNode(ctx, nodes[i]);
            duk_put_prop_index(ctx, array, static_cast<duk_uarridx_t>(i));
        }
    }

    // document
    // The document's textContent is null, and setting it changes nothing.
    static duk_ret_t getNull(duk_context* ctx)
    {
        duk_push_null(ctx);
        return 1;
    }
    static duk_ret_t ignoreValue(duk_context*) { return 0; }
    static duk_ret_t getTitle(duk_context* ctx)
    {
        const std::string title = document(ctx).title();
        duk_push_lstring(ctx, title.data(), title.size());
        return 1;
    }
    static duk_ret_t setTitle(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string title = safeString(ctx, 0);
        const bool bSet = document(ctx).setTitle(title);
        // Changing the title may have let nodes go, and their wrappers have to leave the table.
        // The same call follows the other operations here that replace content.
        dropForgotten(ctx);
        // Errors are reported by returning a code, not by throwing from here: duktape raises the
        // error after the function has returned, when the strings above have been destroyed. A
        // direct throw would jump over their destructors.
        return bSet ? 0 : DUK_RET_RANGE_ERROR;
    }
    static duk_ret_t getElementById(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string id = safeString(ctx, 0);
        pushNode(ctx, document(ctx).elementById(id));
        return 1;
    }
    static duk_ret_t getElementsByName(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string name = safeString(ctx, 0);
        pushNodes(ctx, document(ctx).elementsByName(name));
        return 1;
    }
    static duk_ret_t getElementsByTagName(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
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
        toStringArguments(ctx, 1);
        std::string name = safeString(ctx, 0);
        PageNode* node = thisNode(ctx);
        const std::string* value = node != nullptr ? node->attribute(name) : nullptr;
        // A missing attribute gives null and an attribute present but empty gives "", so a script
        // can tell the two apart.
        if (value == nullptr)
            duk_push_null(ctx);
        else
            duk_push_lstring(ctx, value->data(), value->size());
        return 1;
    }
    static duk_ret_t hasAttribute(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string name = safeString(ctx, 0);
        PageNode* node = thisNode(ctx);
        duk_push_boolean(ctx, node != nullptr && node->hasAttribute(name));
        return 1;
    }
    static duk_ret_t setAttribute(duk_context* ctx)
    {
        toStringArguments(ctx, 2);
        std::string name = safeString(ctx, 0);
        std::string value = safeString(ctx, 1);
        if (PageNode* node = thisNode(ctx)) {
            if (!changeAttribute(ctx, *node, name, value))
                return DUK_RET_RANGE_ERROR;
            // For an input the attribute and the current value are separate things in the
            // document, so a script that sets the attribute gets the field's value changed along
            // with it.
            if (node->tag() == "input" && name == "value")
                document(ctx).setValue(*node, value);
        }
        return 0;
    }
    // Sets the attribute unless the document cannot grow by it; false then.
    static bool changeAttribute(duk_context* ctx, PageNode& node, const std::string& name, const std::string& value)
    {
        // The pointer reaches into the node's own attribute, so its size is taken before
        // setAttribute may replace the string.
        const std::string* old = node.attribute(name);
        const size_t before = old != nullptr ? old->size() : 0;
        // Asks for the growth only, plus the name and a flat 64 bytes. Replacing a 10 byte class
        // with one of 30 asks for 30 - 10 + 5 + 64 = 89. A value no longer than the old one is not
        // asked about, so a document at its limit can still be shortened.
        if (value.size() > before && !document(ctx).canGrow(0, value.size() - before + name.size() + 64))
            return false;
        document(ctx).setAttribute(node, name, value);
        return true;
    }
    static duk_ret_t removeAttribute(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string name = safeString(ctx, 0);
        if (PageNode* node = thisNode(ctx))
            document(ctx).removeAttribute(*node, name);
        return 0;
    }
    static duk_ret_t getId(duk_context* ctx) { return pushAttribute(ctx, "id"); }
    static duk_ret_t getName(duk_context* ctx) { return pushAttribute(ctx, "name"); }
    static duk_ret_t getHref(duk_context* ctx) { return pushAttribute(ctx, "href"); }
    // Used for attributes that scripts read as plain properties. When the node has gone the result
    // is an empty string, not null, unlike getAttribute.
    static duk_ret_t pushAttribute(duk_context* ctx, const char* name)
    {
        PageNode* node = thisNode(ctx);
        const std::string value = node != nullptr ? node->attributeOr(name) : std::string();
        duk_push_lstring(ctx, value.data(), value.size());
        return 1;
    }
    // A setter of the attribute of that name (className, style) to its argument.
    static duk_ret_t setAttributeTo(duk_context* ctx, const char* name)
    {
        toStringArguments(ctx, 1);
        std::string value = safeString(ctx, 0);
        if (PageNode* node = thisNode(ctx))
            if (!changeAttribute(ctx, *node, name, value))
                return DUK_RET_RANGE_ERROR;
        return 0;
    }
    static duk_ret_t getTagName(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        std::string tag = node != nullptr ? node->tag() : std::string();
        // Raised byte by byte, through unsigned char because toupper is undefined for negative
        // values. A node that has gone gives an empty name.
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
        toStringArguments(ctx, 1);
        std::string value = safeString(ctx, 0);
        if (PageNode* node = thisNode(ctx)) {
            // As with attributes, only growth is put to the document: going from 10 bytes to 25
            // asks for 15, while a shorter value is accepted without asking.
            if (value.size() > node->value().size() && !document(ctx).canGrow(0, value.size() - node->value().size()))
                return DUK_RET_RANGE_ERROR;
            document(ctx).setValue(*node, std::move(value));
        }
        return 0;
    }
    static duk_ret_t getTextContent(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        const std::string text = node != nullptr ? node->textContent() : std::string();
        duk_push_lstring(ctx, text.data(), text.size());
        return 1;
    }
    // textContent = null (or undefined) empties the node; innerText and innerHTML = null empty
    // the element too, while undefined is the text "undefined" there.
    static duk_ret_t setTextContent(duk_context* ctx)
    {
        // The replacement is pushed on top and the argument left alone, since replaceText works on
        // the top of the stack. Pushing "" for null keeps the word "null" out of the document.
        if (duk_is_null_or_undefined(ctx, 0))
            duk_push_string(ctx, "");
        else
            duk_dup(ctx, 0);
        return replaceText(ctx);
    }
    static duk_ret_t setInnerText(duk_context* ctx)
    {
        if (duk_is_null(ctx, 0))
            duk_push_string(ctx, "");
        else
            duk_dup(ctx, 0);
        return replaceText(ctx);
    }
    // Replaces the node's content with the value on top of the stack as text.
    static duk_ret_t replaceText(duk_context* ctx)
    {
        // May run the page's own toString and throw, so it comes before the std::string is made.
        // safeString then finds a string already and cannot fail on it.
        duk_to_string(ctx, -1);
        std::string text = safeString(ctx, -1);
        if (PageNode* node = thisNode(ctx)) {
            if (!document(ctx).setTextContent(*node, text))
                return DUK_RET_RANGE_ERROR;
            dropForgotten(ctx);
        }
        return 0;
    }

    // The wrappers of nodes that are gone are let go (a script holding one finds it inert).
    static void dropForgotten(duk_context* ctx)
    {
        // Takes the numbers of the nodes that have gone since the last call. Without this the
        // table would keep their wrappers, and the listeners hanging on them, for as long as the
        // page lives.
        const std::vector<int> gone = document(ctx).takeForgotten();
        if (gone.empty())
            return;
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, "wrappers");
        for (int number : gone)
            duk_del_prop_index(ctx, -1, static_cast<duk_uarridx_t>(number));
        duk_pop_2(ctx);
    }

    // The node of a wrapper (or of an element's style or class list) at the index; null when it
    // is not one or the node is gone.
    static PageNode* argNode(duk_context* ctx, duk_idx_t index)
    {
        // The same lookup as thisNode for a value on the stack. The proxy traps use it with index
        // 0, where their target holds the number of the element it belongs to.
        PageNode* node = nullptr;
        if (duk_is_object(ctx, index)) {
            if (duk_get_prop_string(ctx, index, kNodeKey))
                node = document(ctx).node(static_cast<int>(duk_get_int(ctx, -1)));
            duk_pop(ctx);
        }
        return node;
    }
    static bool isDocument(duk_context* ctx, duk_idx_t index)
    {
        // A relative index such as -1 would point at something else after the two pushes below:
        // with three values on the stack, -1 becomes 2 and stays right.
        index = duk_normalize_index(ctx, index);
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, "document");
        // Compares by identity with the object kept in the stash, so a page that assigns something
        // else to its global `document` does not change the answer.
        const bool bDocument = duk_strict_equals(ctx, index, -1) != 0;
        duk_pop_2(ctx);
        return bDocument;
    }

    // innerHTML
    static duk_ret_t getInnerHtml(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        const std::string html = node != nullptr ? document(ctx).innerHtml(*node) : std::string();
        duk_push_lstring(ctx, html.data(), html.size());
        return 1;
    }
    static duk_ret_t setInnerHtml(duk_context* ctx)
    {
        // Only null empties the element; undefined goes through the conversion below and becomes
        // the text "undefined".
        if (duk_is_null(ctx, 0)) {
            duk_push_string(ctx, "");
            duk_replace(ctx, 0);
        }
        toStringArguments(ctx, 1);
        std::string html = safeString(ctx, 0);
        PageNode* node = thisNode(ctx);
        if (node == nullptr)
            return 0;
        // The reading stops where the run must: what the parser makes of the string counts as
        // the script's own time.
        const Budget& budget = budgetOf(ctx);
        PageLayoutLimits bound = PageLayoutLimits::unbounded();
        if (budget.clock != nullptr) {
            bound.clock = budget.clock;
            // Hands the parser what is left of the run: with the deadline at 20000 and the clock
            // at 15000 it gets 5000 microseconds. At or past the deadline the subtraction gives
            // zero or less, and the lower bound turns that into 1.
            bound.maxMicros = std::max<int64_t>(1, budget.nDeadline - budget.clock->monotonicMicros());
        }
        if (!document(ctx).setInnerHtml(*node, html, bound))
            return DUK_RET_RANGE_ERROR;
        // Replacing the content can drop a whole subtree, so its wrappers are let go before the
        // script runs on.
        dropForgotten(ctx);
        return 0;
    }

    // The tree
    static duk_ret_t createElement(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string tag = safeString(ctx, 0);
        PageNode* made = document(ctx).createElement(tag);
        // A null result has two causes, told apart by asking about room again. If the document
        // could still grow, the tag itself was refused and a plain Error is raised; otherwise it
        // is a RangeError, as for other growth that does not fit.
        if (made == nullptr)
            return document(ctx).canGrow(1, tag.size() + 256) ? DUK_RET_ERROR : DUK_RET_RANGE_ERROR;
        pushNode(ctx, made);
        return 1;
    }
    static duk_ret_t createTextNode(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string text = safeString(ctx, 0);
        PageNode* made = document(ctx).createText(text);
        if (made == nullptr)
            return DUK_RET_RANGE_ERROR;
        pushNode(ctx, made);
        return 1;
    }
    static duk_ret_t insertBefore(duk_context* ctx)
    {
        PageNode* parent = thisNode(ctx);
        PageNode* child = argNode(ctx, 0);
        PageNode* before = argNode(ctx, 1);
        // The second argument may be null or undefined, and the document is then called with a
        // null reference node. Something else that is not a live node is a TypeError, so a
        // mistaken reference is not quietly taken for null.
        if (parent == nullptr || child == nullptr || (before == nullptr && !duk_is_null_or_undefined(ctx, 1)))
            return DUK_RET_TYPE_ERROR;
        if (!document(ctx).insertBefore(*parent, *child, before))
            return DUK_RET_ERROR;
        // Returns the very object that was passed in, so the script gets its own wrapper back and
        // can chain on it.
        duk_dup(ctx, 0);
        return 1;
    }
    static duk_ret_t getNodeType(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        // 1 and 3 are the DOM's numbers for elements and text nodes; 0 marks a wrapper whose node
        // has gone.
        duk_push_int(ctx, node == nullptr ? 0 : node->isElement() ? 1 : 3);
        return 1;
    }
    static duk_ret_t getNodeName(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        // Only a live text node is named here. A node that has gone falls through to getTagName,
        // which gives an empty string.
        if (node != nullptr && !node->isElement()) {
            duk_push_string(ctx, "#text");
            return 1;
        }
        return getTagName(ctx);
    }
    static duk_ret_t getFirstChild(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        pushNode(ctx, node != nullptr && !node->children().empty() ? node->children().front().get() : nullptr);
        return 1;
    }
    static duk_ret_t getLastChild(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        pushNode(ctx, node != nullptr && !node->children().empty() ? node->children().back().get() : nullptr);
        return 1;
    }
    static duk_ret_t getNextSibling(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        pushNode(ctx, node != nullptr ? node->nextSibling() : nullptr);
        return 1;
    }
    // childNodes and children: the nodes (or the elements) below as they are now, in an array
    // that does not follow later changes.
    static duk_ret_t getChildNodes(duk_context* ctx) { return pushChildren(ctx, false); }
    static duk_ret_t getChildren(duk_context* ctx) { return pushChildren(ctx, true); }
    static duk_ret_t pushChildren(duk_context* ctx, bool bElements)
    {
        // The pointers are gathered first and wrapped afterwards. No script runs in between, so
        // they stay valid until pushNodes has used them.
        std::vector<PageNode*> nodes;
        if (PageNode* node = thisNode(ctx))
            for (const auto& child : node->children())
                if (!bElements || child->isElement())
                    nodes.push_back(child.get());
        pushNodes(ctx, nodes);
        return 1;
    }
    static duk_ret_t getClassName(duk_context* ctx) { return pushAttribute(ctx, "class"); }
    static duk_ret_t setClassName(duk_context* ctx) { return setAttributeTo(ctx, "class"); }
    static duk_ret_t appendChild(duk_context* ctx)
    {
        PageNode* parent = thisNode(ctx);
        PageNode* child = argNode(ctx, 0);
        if (parent == nullptr || child == nullptr)
            return DUK_RET_TYPE_ERROR;
        if (!document(ctx).appendChild(*parent, *child))
            return DUK_RET_ERROR;
        duk_dup(ctx, 0);
        return 1;
    }
    static duk_ret_t removeChild(duk_context* ctx)
    {
        PageNode* parent = thisNode(ctx);
        PageNode* child = argNode(ctx, 0);
        if (parent == nullptr || child == nullptr)
            return DUK_RET_TYPE_ERROR;
        if (!document(ctx).removeChild(*parent, *child))
            return DUK_RET_ERROR;
        duk_dup(ctx, 0);
        return 1;
    }
    static duk_ret_t querySelector(duk_context* ctx) { return query(ctx, false); }
    static duk_ret_t querySelectorAll(duk_context* ctx) { return query(ctx, true); }
    static duk_ret_t query(duk_context* ctx, bool bAll)
    {
        toStringArguments(ctx, 1);
        std::string text = safeString(ctx, 0);
        // One function serves both the document and the elements, so it looks at what it was
        // called on. The document has no node number and is searched from its root.
        duk_push_this(ctx);
        const bool bDocument = isDocument(ctx, -1);
        duk_pop(ctx);
        PageNode* scope = bDocument ? document(ctx).root() : thisNode(ctx);
        std::vector<PageNode*> found;
        if (scope != nullptr) {
            std::unique_ptr<PageSelector> selector = PageSelector::parse(text);
            if (selector == nullptr)
                return DUK_RET_SYNTAX_ERROR;
            Budget& budget = budgetOf(ctx);
            bool bStopped = false;
            // A search can visit many nodes inside one native call, where the engine's hook is not
            // asked. The callback lets it go on while the clock has not passed the deadline, and
            // bStopped reports that it was cut short.
            found = selector->select(*scope, bDocument, !bAll,
                                     [&budget] { return budget.clock->monotonicMicros() <= budget.nDeadline; }, bStopped);
            if (bStopped) {
                // Recorded as a timeout of the run, not just of this search, so a script that
                // catches the error gets no further through the bindings.
                budget.bTimedOut = true;
                return DUK_RET_RANGE_ERROR;
            }
        }
        if (bAll)
            pushNodes(ctx, found);
        else
            pushNode(ctx, found.empty() ? nullptr : found.front());
        return 1;
    }

    // element.style: a proxy whose properties are the style attribute's (backgroundColor or
    // "background-color"), over a target holding the element's number and the methods.
    static duk_ret_t getStyle(duk_context* ctx) { return pushCached(ctx, kStyleKey, "styleMethods", "styleHandler"); }
    static duk_ret_t setStyle(duk_context* ctx) { return setAttributeTo(ctx, "style"); }
    static duk_ret_t getClassList(duk_context* ctx) { return pushCached(ctx, kClassListKey, "classListPrototype", nullptr); }
    static duk_ret_t getDataset(duk_context* ctx) { return pushCached(ctx, kDatasetKey, "datasetPrototype", "datasetHandler"); }
    // The element's one object kept under key: made on first use with the prototype (the stash's
    // entry of that name), holding the element's number, behind the proxy handler of that name
    // when there is one.
    static duk_ret_t pushCached(duk_context* ctx, const char* key, const char* prototype, const char* handler)
    {
        // Expects `this` to be a node's wrapper; on something without a node number the property
        // reads as undefined. The made object is stored on the wrapper under the hidden key, so
        // el.style is the same object at each read.
        duk_push_this(ctx);
        const duk_idx_t self = duk_get_top_index(ctx);
        if (!duk_is_object(ctx, self))
            return 0;
        if (duk_get_prop_string(ctx, self, key))
            return 1;
        duk_pop(ctx);
        if (!duk_get_prop_string(ctx, self, kNodeKey))
            return 0;
        const int number = duk_get_int(ctx, -1);
        duk_pop(ctx);
        duk_push_object(ctx);
        // The new object gets a copy of the number, which lets thisNode and argNode treat it like
        // the wrapper it came from. It holds no pointer either, so it too goes inert with the
        // node.
        duk_push_int(ctx, number);
        duk_put_prop_string(ctx, -2, kNodeKey);
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, prototype);
        duk_remove(ctx, -2);
        duk_set_prototype(ctx, -2);
        if (handler != nullptr) {
            duk_push_heap_stash(ctx);
            duk_get_prop_string(ctx, -1, handler);
            duk_remove(ctx, -2);
            // Takes the target and the handler off the stack and leaves the proxy in their place.
            // From here on, what is cached and returned is the proxy.
            duk_push_proxy(ctx, 0);
        }
        // One copy is stored on the wrapper and the other is the return value.
        duk_dup_top(ctx);
        duk_put_prop_string(ctx, self, key);
        return 1;
    }
    // The style's traps: (target, key, receiver) and (target, key, value, receiver). The
    // target's own and inherited properties (the methods, cssText) come first.
    static bool onTarget(duk_context* ctx)
    {
        // duktape counts symbols as strings, hence the second test. Symbols and other keys that
        // are not plain strings cannot name a CSS property, so they are left to the target.
        if (!duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1))
            return true;
        // duk_has_prop consumes the key and also looks along the prototype chain. The copy keeps
        // argument 1 in place for the trap that called.
        duk_dup(ctx, 1);
        return duk_has_prop(ctx, 0) != 0;
    }
    static duk_ret_t styleTrapGet(duk_context* ctx)
    {
        if (onTarget(ctx)) {
            duk_dup(ctx, 1);
            // Read with the target as the receiver. cssText is an accessor on its prototype, and
            // its getter finds the element through the number the target holds.
            duk_get_prop(ctx, 0);
            return 1;
        }
        // Accepts both spellings. An empty result means the key is no CSS property name, and the
        // script reads undefined.
        const std::string name = cssPropertyName(duk_get_string(ctx, 1));
        PageNode* node = argNode(ctx, 0);
        if (name.empty())
            return 0;
        const std::string value = node != nullptr ? inlineStyleProperty(node->attributeOr("style"), name) : std::string();
        duk_push_lstring(ctx, value.data(), value.size());
        return 1;
    }
    static duk_ret_t styleTrapSet(duk_context* ctx)
    {
        if (onTarget(ctx)) {
            duk_dup(ctx, 1);
            duk_dup(ctx, 2);
            duk_put_prop(ctx, 0);
            // The trap has to answer true: a false one makes the assignment a TypeError in strict
            // code.
            duk_push_true(ctx);
            return 1;
        }
        // Assigning null or undefined clears the property. An empty value is what changeStyle is
        // given for that, so no "null" text ends up in the attribute.
        const bool bClear = duk_is_null_or_undefined(ctx, 2);
        // Done before the strings below exist, as the page's toString may throw from here.
        if (!bClear)
            duk_to_string(ctx, 2);
        std::string value = bClear ? std::string() : safeString(ctx, 2);
        const std::string name = cssPropertyName(duk_get_string(ctx, 1));
        PageNode* node = argNode(ctx, 0);
        // An unknown property name or an element that has gone is ignored without an error. The
        // one failure reported is a document that cannot grow by the new style.
        if (!name.empty() && node != nullptr && !changeStyle(ctx, *node, name, value))
            return DUK_RET_RANGE_ERROR;
        duk_push_true(ctx);
        return 1;
    }
    static bool changeStyle(duk_context* ctx, PageNode& node, const std::string& name, const std::string& value)
    {
        // Rewrites the whole style attribute with the one property changed. When nothing is left
        // the attribute is removed instead of being kept empty, and since that cannot need room it
        // does not ask for any.
        const std::string style = withInlineStyleProperty(node.attributeOr("style"), name, value);
        if (style.empty()) {
            document(ctx).removeAttribute(node, "style");
            return true;
        }
        return changeAttribute(ctx, node, "style", style);
    }
    static duk_ret_t getPropertyValue(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string name = safeString(ctx, 0);
        PageNode* node = thisNode(ctx);
        const std::string value = node != nullptr ? inlineStyleProperty(node->attributeOr("style"), name) : std::string();
        duk_push_lstring(ctx, value.data(), value.size());
        return 1;
    }
    static duk_ret_t setProperty(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        // Handled apart from the name because null and undefined stand for clearing here, and
        // toStringArguments would have made words of them.
        if (!duk_is_null_or_undefined(ctx, 1))
            duk_to_string(ctx, 1);
        std::string name = safeString(ctx, 0);
        std::string value = duk_is_null_or_undefined(ctx, 1) ? std::string() : safeString(ctx, 1);
        const std::string priority = duk_is_string(ctx, 2) ? safeString(ctx, 2) : std::string();
        // The priority becomes part of the value, so ("color", "red", "important") stores "red
        // !important". With an empty value it is left off, since the text would then no longer be
        // empty and the property would not be cleared.
        if (priority == "important" && !value.empty())
            value += " !important";
        if (PageNode* node = thisNode(ctx))
            if (!changeStyle(ctx, *node, name, value))
                return DUK_RET_RANGE_ERROR;
        return 0;
    }
    static duk_ret_t removeProperty(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string name = safeString(ctx, 0);
        PageNode* node = thisNode(ctx);
        // Read before the change, because the method's result is the value the property had.
        const std::string old = node != nullptr ? inlineStyleProperty(node->attributeOr("style"), name) : std::string();
        if (node != nullptr)
            changeStyle(ctx, *node, name, "");
        duk_push_lstring(ctx, old.data(), old.size());
        return 1;
    }
    static duk_ret_t getCssText(duk_context* ctx) { return pushAttribute(ctx, "style"); }

    // element.dataset: a proxy whose properties are the data attributes, fooBar standing for
    // "data-foo-bar"; traps (target, key[, value], receiver).
    // A key a data attribute's name can become: none has a dash before a small letter (that
    // letter is raised), so dataset["a-b"] is not data-a-b's.
    static bool isDatasetKey(const char* key)
    {
        // Looking one character ahead is within bounds: at the last character the next one is the
        // terminating zero, which ends the comparison. "a-b" is refused, while "a-B", "a-1" and
        // "a-" pass.
        for (const char* c = key; *c != 0; ++c)
            if (c[0] == '-' && c[1] >= 'a' && c[1] <= 'z')
                return false;
        return true;
    }
    static std::string dataAttributeName(duk_context* ctx, duk_idx_t key)
    {
        // An empty result means the key names no data attribute. It cannot be confused with a
        // valid one, because a valid name has at least "data-" in it.
        if (!duk_is_string(ctx, key) || duk_is_symbol(ctx, key) || !isDatasetKey(duk_get_string(ctx, key)))
            return {};
        std::string name = "data-";
        for (const char* c = duk_get_string(ctx, key); *c != 0; ++c) {
            // Undoes the raising of letters that datasetTrapOwnKeys does: "fooBar" becomes
            // "data-foo-bar".
            if (std::isupper(static_cast<unsigned char>(*c))) {
                name += '-';
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            } else {
                name += *c;
            }
        }
        return name;
    }
    static duk_ret_t datasetTrapGet(duk_context* ctx)
    {
        const std::string name = dataAttributeName(ctx, 1);
        PageNode* node = argNode(ctx, 0);
        const std::string* value = node != nullptr && !name.empty() ? node->attribute(name) : nullptr;
        // A missing attribute reads as undefined, while an empty one reads as "".
        if (value == nullptr)
            return 0;
        duk_push_lstring(ctx, value->data(), value->size());
        return 1;
    }
    static duk_ret_t datasetTrapHas(duk_context* ctx)
    {
        const std::string name = dataAttributeName(ctx, 1);
        PageNode* node = argNode(ctx, 0);
        duk_push_boolean(ctx, node != nullptr && !name.empty() && node->hasAttribute(name));
        return 1;
    }
    static duk_ret_t datasetTrapSet(duk_context* ctx)
    {
        // Refused before the value is converted and before any string is made. A key like "a-b"
        // could not be read back under the same name, since its attribute would be listed as aB.
        if (duk_is_string(ctx, 1) && !duk_is_symbol(ctx, 1) && !isDatasetKey(duk_get_string(ctx, 1)))
            return DUK_RET_SYNTAX_ERROR;
        duk_to_string(ctx, 2);
        std::string value = safeString(ctx, 2);
        const std::string name = dataAttributeName(ctx, 1);
        PageNode* node = argNode(ctx, 0);
        if (!name.empty() && node != nullptr && !changeAttribute(ctx, *node, name, value))
            return DUK_RET_RANGE_ERROR;
        duk_push_true(ctx);
        return 1;
    }
    // The data attributes' names as properties: "data-foo-bar" is fooBar (a dash before a
    // lower-case letter goes and the letter is raised); in the attributes' order. The engine
    // lists only the keys the target has as enumerable properties of its own, so each is put
    // there too (its value is never read: the get trap answers).
    static duk_ret_t datasetTrapOwnKeys(duk_context* ctx)
    {
        PageNode* node = argNode(ctx, 0);
        const duk_idx_t keys = duk_push_array(ctx);
        duk_uarridx_t count = 0;
        // With the node gone the keys are an empty array, which is already on the stack, so
        // listing a dead element's dataset simply yields nothing.
        if (node == nullptr)
            return 1;
        for (const auto& attribute : node->attributes()) {
            const std::string& name = attribute.first;
            if (name.rfind("data-", 0) != 0)
                continue;
            std::string key;
            // Starts at 5 to skip "data-". For "data-foo-bar" it copies foo, meets the dash before
            // b, moves on to that letter and adds B, giving fooBar. A dash not followed by a
            // lower-case letter is kept, so "data-a-1" is a-1, which dataAttributeName turns back
            // into the same name.
            for (size_t i = 5; i < name.size(); ++i) {
                if (name[i] == '-' && i + 1 < name.size() && name[i + 1] >= 'a' && name[i + 1] <= 'z')
                    key += static_cast<char>(name[++i] - 'a' + 'A');
                else
                    key += name[i];
            }
            duk_push_true(ctx);
            // Index 0 is the proxy's target itself, so this write does not go through the set trap
            // and leaves the document unchanged.
            duk_put_prop_lstring(ctx, 0, key.data(), key.size());
            duk_push_lstring(ctx, key.data(), key.size());
            duk_put_prop_index(ctx, keys, count++);
        }
        return 1;
    }
    static duk_ret_t datasetTrapDelete(duk_context* ctx)
    {
        const std::string name = dataAttributeName(ctx, 1);
        PageNode* node = argNode(ctx, 0);
        if (!name.empty() && node != nullptr)
            document(ctx).removeAttribute(*node, name);
        // True even when there was no such attribute, as deleting a missing property succeeds in
        // JavaScript.
        duk_push_true(ctx);
        return 1;
    }

    // element.classList
    static duk_ret_t classListAdd(duk_context* ctx) { return changeClasses(ctx, 1); }
    static duk_ret_t classListRemove(duk_context* ctx) { return changeClasses(ctx, -1); }
    // Adds (1) or removes (-1) every argument; each must be a word (no spaces, not empty).
    static duk_ret_t changeClasses(duk_context* ctx, int how)
    {
        // The whole list is converted first, so a toString that throws at the third argument
        // leaves the first two unapplied as well.
        toStringArguments(ctx, duk_get_top(ctx));
        std::vector<std::string> tokens;
        for (duk_idx_t i = 0; i < duk_get_top(ctx); ++i)
            tokens.push_back(safeString(ctx, i));
        // The tokens are checked together before the first one is used: add("a", "b c") fails
        // without adding "a". Zero means they are fine; otherwise the value is the error code to
        // return.
        if (duk_ret_t invalid = checkTokens(tokens))
            return invalid;
        PageNode* node = thisNode(ctx);
        if (node == nullptr)
            return 0;
        std::vector<std::string> words = classWords(*node);
        const std::vector<std::string> before = words;
        for (const std::string& token : tokens) {
            const auto it = std::find(words.begin(), words.end(), token);
            if (how > 0 && it == words.end())
                words.push_back(token);
            else if (how < 0 && it != words.end())
                words.erase(it);
        }
        // The attribute is written only when the list differs. With class " a  b ", adding "a"
        // leaves the text as it is, while adding "c" writes "a b c".
        if (words != before && !changeAttribute(ctx, *node, "class", joined(words)))
            return DUK_RET_RANGE_ERROR;
        return 0;
    }
    static duk_ret_t checkTokens(const std::vector<std::string>& tokens)
    {
        for (const std::string& token : tokens) {
            if (token.empty())
                return DUK_RET_SYNTAX_ERROR;
            if (std::any_of(token.begin(), token.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
                return DUK_RET_ERROR;
        }
        return 0;
    }
    static duk_ret_t classListToggle(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string token = safeString(ctx, 0);
        if (duk_ret_t invalid = checkTokens({token}))
            return invalid;
        // The binding takes two arguments, so a missing second one is there as undefined.
        // toggle("a", undefined) thus acts like toggle("a"), whereas toggle("a", null) forces
        // removal.
        const bool bForced = !duk_is_undefined(ctx, 1);
        const bool bForce = duk_to_boolean(ctx, 1) != 0;
        PageNode* node = thisNode(ctx);
        if (node == nullptr)
            return 0;
        std::vector<std::string> words = classWords(*node);
        const auto it = std::find(words.begin(), words.end(), token);
        // Taken before the list is changed, because erase and push_back invalidate the iterator.
        const bool bHad = it != words.end();
        // Without a force the word is flipped; with one, the force is the wanted state whatever
        // was there. The result tells whether the word is in the list afterwards, and toggle("a",
        // true) on an element that has "a" writes nothing.
        const bool bWant = bForced ? bForce : !bHad;
        if (bHad && !bWant)
            words.erase(it);
        else if (!bHad && bWant)
            words.push_back(token);
        if (bHad != bWant && !changeAttribute(ctx, *node, "class", joined(words)))
            return DUK_RET_RANGE_ERROR;
        duk_push_boolean(ctx, bWant);
        return 1;
    }
    static duk_ret_t classListContains(duk_context* ctx)
    {
        toStringArguments(ctx, 1);
        std::string token = safeString(ctx, 0);
        PageNode* node = thisNode(ctx);
        bool bHas = false;
        if (node != nullptr) {
            const std::vector<std::string> words = classWords(*node);
            bHas = std::find(words.begin(), words.end(), token) != words.end();
        }
        duk_push_boolean(ctx, bHas);
        return 1;
    }
    static duk_ret_t classListItem(duk_context* ctx)
    {
        // May throw through the page's valueOf, so it comes before the vector is made.
        const double index = duk_to_number(ctx, 0);
        PageNode* node = thisNode(ctx);
        const std::vector<std::string> words = node != nullptr ? classWords(*node) : std::vector<std::string>();
        // Written as a negation so that NaN, which fails both comparisons, ends up with null too.
        // A fraction is cut: index 1.7 gives word 1.
        if (!(index >= 0 && index < static_cast<double>(words.size()))) {
            duk_push_null(ctx);
            return 1;
        }
        const std::string& word = words[static_cast<size_t>(index)];
        duk_push_lstring(ctx, word.data(), word.size());
        return 1;
    }
    static duk_ret_t classListLength(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        duk_push_uint(ctx, node != nullptr ? static_cast<duk_uint_t>(classWords(*node).size()) : 0);
        return 1;
    }
    static duk_ret_t classListValue(duk_context* ctx) { return pushAttribute(ctx, "class"); }

    // Listeners: this (an element, the document or the window; the window when called bare)
    // keeps, per event type, its functions in the order added, each once.
    static duk_ret_t addEventListener(duk_context* ctx) { return listen(ctx, true); }
    static duk_ret_t removeEventListener(duk_context* ctx) { return listen(ctx, false); }
    static duk_ret_t listen(duk_context* ctx, bool bAdd)
    {
        if (!duk_is_function(ctx, 1))
            return 0;
        // Drops the third argument, so that the positions below count on from 2.
        duk_set_top(ctx, 2);
        duk_push_this(ctx);
        if (!duk_is_object(ctx, -1)) {
            duk_pop(ctx);
            duk_push_global_object(ctx);
        }
        const duk_idx_t target = duk_get_top_index(ctx);
        // The listeners live on the target object itself: a hidden object that maps each event
        // type to an array of functions. For an element that is its wrapper, which the wrappers
        // table keeps alive while the node is there.
        if (!duk_get_prop_string(ctx, target, kListenersKey)) {
            duk_pop(ctx);
            if (!bAdd)
                return 0;
            // A bare object has no prototype, so an event type such as "toString" does not find an
            // inherited property and take it for a list.
            duk_push_bare_object(ctx);
            duk_dup_top(ctx);
            duk_put_prop_string(ctx, target, kListenersKey);
        }
        const duk_idx_t all = duk_get_top_index(ctx);
        duk_dup(ctx, 0);
        // The type is converted on a copy and can then serve as the key. Should its toString
        // throw, the error's text becomes the type and the call goes on.
        duk_safe_to_string(ctx, -1);
        const duk_idx_t type = duk_get_top_index(ctx);
        duk_dup(ctx, type);
        if (!duk_get_prop(ctx, all)) {
            duk_pop(ctx);
            if (!bAdd)
                return 0;
            duk_push_array(ctx);
            duk_dup(ctx, type);
            duk_dup(ctx, -2);
            duk_put_prop(ctx, all);
        }
        const duk_idx_t list = duk_get_top_index(ctx);
        const duk_uarridx_t count = static_cast<duk_uarridx_t>(duk_get_length(ctx, list));
        // The value count stands for "not found", as no valid index can equal it. It also ends the
        // search loop as soon as the function turns up.
        duk_uarridx_t found = count;
        for (duk_uarridx_t i = 0; i < count && found == count; ++i) {
            duk_get_prop_index(ctx, list, i);
            if (duk_strict_equals(ctx, -1, 1))
                found = i;
            duk_pop(ctx);
        }
        if (bAdd && found == count) {
            // Appended at the end, so listeners fire in the order they were added. Adding a
            // function already listed for the type does nothing.
            duk_dup(ctx, 1);
            duk_put_prop_index(ctx, list, count);
        } else if (!bAdd && found < count) {
            // Removal builds a new array and puts it in place of the old one: [f, g, h] without g
            // becomes [f, h], with no hole left where g was.
            duk_push_array(ctx);
            duk_uarridx_t kept = 0;
            for (duk_uarridx_t i = 0; i < count; ++i)
                if (i != found) {
                    duk_get_prop_index(ctx, list, i);
                    duk_put_prop_index(ctx, -2, kept++);
                }
            duk_dup(ctx, type);
            duk_dup(ctx, -2);
            duk_put_prop(ctx, all);
        }
        return 0;
    }
    // The event object's methods.
    static duk_ret_t preventDefault(duk_context* ctx)
    {
        // Sets an own property over the false that Firing::steps put there; steps reads it once
        // the whole path has been walked.
        duk_push_this(ctx);
        duk_push_true(ctx);
        duk_put_prop_string(ctx, -2, "defaultPrevented");
        return 0;
    }
    static duk_ret_t stopPropagation(duk_context* ctx)
    {
        duk_push_this(ctx);
        duk_push_true(ctx);
        duk_put_prop_string(ctx, -2, kStopKey);
        return 0;
    }
    static duk_ret_t stopImmediatePropagation(duk_context* ctx)
    {
        // Implies the plain stop: kStopNowKey ends the remaining listeners of this target, and
        // kStopKey keeps the event from the next one.
        stopPropagation(ctx);
        duk_push_this(ctx);
        duk_push_true(ctx);
        duk_put_prop_string(ctx, -2, kStopNowKey);
        return 0;
    }
    static bool flag(duk_context* ctx, duk_idx_t object, const char* key)
    {
        // A key that was never set reads as undefined and so counts as false. The event therefore
        // needs no initial value for its hidden flags.
        duk_get_prop_string(ctx, object, key);
        const bool bSet = duk_to_boolean(ctx, -1) != 0;
        duk_pop(ctx);
        return bSet;
    }
    // The root's parent is the document.
    static duk_ret_t getParentNode(duk_context* ctx)
    {
        PageNode* node = thisNode(ctx);
        // The null test comes first so that a node that has gone is not taken for the root of a
        // document that has none.
        if (node != nullptr && node == document(ctx).root()) {
            duk_push_heap_stash(ctx);
            duk_get_prop_string(ctx, -1, "document");
            duk_remove(ctx, -2);
            return 1;
        }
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
        toStringArguments(ctx, 1);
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
        // Takes any value, even one whose toString throws, in which case the error's text is
        // logged. It serves console.log and alert alike.
        std::string line = safeString(ctx, 0);
        host(ctx).scriptLog(line);
        return 0;
    }
    static duk_ret_t setTimeout(duk_context* ctx) { return addTimer(ctx, false); }
    static duk_ret_t setInterval(duk_context* ctx) { return addTimer(ctx, true); }
    // A timer's code is a function, or anything else as the text of a program run at the global
    // level each time the timer fires (as browsers that allow it run it).
    static duk_ret_t addTimer(duk_context* ctx, bool bRepeat)
    {
        if (!duk_is_function(ctx, 0))
            duk_safe_to_string(ctx, 0);
        PageScript& script = self(ctx);
        // The first test limits the timers alive at once, and ended ones make room again. The
        // second stops the numbering before it could overflow, as ids are not used twice.
        if (script.m_timers.size() >= PageScript::kMaxTimers || script.m_nNextTimer == std::numeric_limits<int>::max())
            return DUK_RET_RANGE_ERROR;
        // A delay that is not a number counts as 0.
        const double delay = duk_get_number_default(ctx, 1, 0);
        const int id = script.m_nNextTimer;
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, "timers");
        // The code is stored in the stash before the C++ side knows of the timer. These calls can
        // throw when memory runs out, and the counter, m_timers and the host are then still
        // untouched.
        duk_dup(ctx, 0);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(id));
        duk_pop_2(ctx);
        ++script.m_nNextTimer;
        script.m_timers[id] = bRepeat;
        // Milliseconds in the open range from 0 to one day are kept; others, NaN included, become
        // 0. The host gets microseconds, so 1.5 turns into 1500.
        const double clamped = delay > 0 && delay < 86'400'000 ? delay : 0;
        host(ctx).scriptScheduleTimer(id, static_cast<int64_t>(clamped * 1000), bRepeat);
        duk_push_int(ctx, id);
        return 1;
    }
    // clearTimeout and clearInterval, which take each other's timers too.
    static duk_ret_t clearTimer(duk_context* ctx)
    {
        const int id = duk_get_int_default(ctx, 0, 0);
        PageScript& script = self(ctx);
        // Unknown, ended and already cleared ids are ignored, so a script may clear a timer twice.
        if (id <= 0 || script.m_timers.find(id) == script.m_timers.end())
            return 0;
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, "timers");
        // A timer is kept in three places, and all three are cleared here: its code in the stash,
        // its entry in m_timers and its schedule at the host.
        duk_del_prop_index(ctx, -1, static_cast<duk_uarridx_t>(id));
        duk_pop_2(ctx);
        script.m_timers.erase(id);
        host(ctx).scriptCancelTimer(id);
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
            // Set here as well, because the engine's hook may not have been asked yet. A script
            // that catches this error meets it again at its next binding call.
            budget.bTimedOut = true;
            return DUK_RET_RANGE_ERROR;
        }
        // The functions installed here share this one C entry point, so the real binding is read
        // from the function object being called. The stack is put back before fn runs, so fn finds
        // its arguments at index 0 onward.
        duk_push_current_function(ctx);
        duk_get_prop_string(ctx, -1, kBindingKey);
        auto* fn = reinterpret_cast<duk_c_function>(duk_get_pointer(ctx, -1));
        duk_pop_2(ctx);
        return fn(ctx);
    }
    static void pushBinding(duk_context* ctx, duk_c_function fn, duk_idx_t nargs)
    {
        // The argument count is given to timed, and duktape pads or cuts the stack to it. This is
        // why a binding declared with two arguments may read index 1 without checking; with
        // DUK_VARARGS the stack holds just what was passed.
        duk_push_c_function(ctx, timed, nargs);
        duk_push_pointer(ctx, reinterpret_cast<void*>(fn));
        duk_put_prop_string(ctx, -2, kBindingKey);
    }
    static void function(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function fn, duk_idx_t nargs)
    {
        // Made absolute because pushBinding puts a value on the stack, after which -1 would mean
        // the new function instead of the object.
        object = duk_normalize_index(ctx, object);
        pushBinding(ctx, fn, nargs);
        duk_put_prop_string(ctx, object, name);
    }
    static void accessor(duk_context* ctx, duk_idx_t object, const char* name, duk_c_function getter,
                         duk_c_function setter)
    {
        object = duk_normalize_index(ctx, object);
        // duk_def_prop wants the key, the getter and the setter on the stack in this order, with
        // flags that tell which are there. Without a setter, assigning is ignored in sloppy code
        // and a TypeError in strict code.
        duk_push_string(ctx, name);
        pushBinding(ctx, getter, 0);
        duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE;
        if (setter != nullptr) {
            pushBinding(ctx, setter, 1);
            flags |= DUK_DEFPROP_HAVE_SETTER;
        }
        duk_def_prop(ctx, object, flags);
    }

    // Builds the prototypes and proxy handlers in the stash, where pushNode, pushCached and Firing
    // find them by name, and then the globals the page sees. The names are plain strings used on
    // both sides, so a renamed entry must be changed at its reader too. It can throw when memory
    // runs out and therefore has to run in a protected call.
    static void install(duk_context* ctx)
    {
        duk_push_heap_stash(ctx);
        duk_push_object(ctx);
        duk_put_prop_string(ctx, -2, "wrappers");
        duk_push_bare_object(ctx);  // the timers' functions by id
        duk_put_prop_string(ctx, -2, "timers");
        // What every node's wrapper shares, then an element's and a text's.
        duk_push_object(ctx);
        const duk_idx_t node = duk_get_top_index(ctx);
        accessor(ctx, node, "nodeType", getNodeType, nullptr);
        accessor(ctx, node, "nodeName", getNodeName, nullptr);
        accessor(ctx, node, "textContent", getTextContent, setTextContent);
        accessor(ctx, node, "parentNode", getParentNode, nullptr);
        accessor(ctx, node, "firstChild", getFirstChild, nullptr);
        accessor(ctx, node, "lastChild", getLastChild, nullptr);
        accessor(ctx, node, "nextSibling", getNextSibling, nullptr);
        accessor(ctx, node, "childNodes", getChildNodes, nullptr);
        duk_push_object(ctx);
        duk_dup(ctx, node);
        duk_set_prototype(ctx, -2);
        // The stack is stash, node prototype, text prototype, so -3 is the stash.
        duk_put_prop_string(ctx, -3, "textPrototype");
        duk_push_object(ctx);
        duk_dup(ctx, node);
        duk_set_prototype(ctx, -2);
        // The element prototype refers to the node prototype by now, so it may leave the stack.
        // That puts the stash directly below, where -2 finds it.
        duk_remove(ctx, node);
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
        accessor(ctx, -1, "className", getClassName, setClassName);
        accessor(ctx, -1, "value", getValue, setValue);
        accessor(ctx, -1, "innerText", getTextContent, setInnerText);
        accessor(ctx, -1, "innerHTML", getInnerHtml, setInnerHtml);
        accessor(ctx, -1, "style", getStyle, setStyle);
        accessor(ctx, -1, "classList", getClassList, nullptr);
        accessor(ctx, -1, "dataset", getDataset, nullptr);
        accessor(ctx, -1, "children", getChildren, nullptr);
        function(ctx, -1, "appendChild", appendChild, 1);
        function(ctx, -1, "insertBefore", insertBefore, 2);
        function(ctx, -1, "removeChild", removeChild, 1);
        function(ctx, -1, "querySelector", querySelector, 1);
        function(ctx, -1, "querySelectorAll", querySelectorAll, 1);
        function(ctx, -1, "addEventListener", addEventListener, 3);
        function(ctx, -1, "removeEventListener", removeEventListener, 3);
        duk_put_prop_string(ctx, -2, "elementPrototype");
        // element.style's methods and its proxy's handler.
        duk_push_object(ctx);
        function(ctx, -1, "getPropertyValue", getPropertyValue, 1);
        function(ctx, -1, "setProperty", setProperty, 3);
        function(ctx, -1, "removeProperty", removeProperty, 1);
        accessor(ctx, -1, "cssText", getCssText, setStyle);
        duk_put_prop_string(ctx, -2, "styleMethods");
        duk_push_object(ctx);
        function(ctx, -1, "get", styleTrapGet, 3);
        function(ctx, -1, "set", styleTrapSet, 4);
        duk_put_prop_string(ctx, -2, "styleHandler");
        // element.dataset's target (holding the element's number) and its proxy's handler.
        duk_push_bare_object(ctx);
        duk_put_prop_string(ctx, -2, "datasetPrototype");
        duk_push_object(ctx);
        function(ctx, -1, "get", datasetTrapGet, 3);
        function(ctx, -1, "has", datasetTrapHas, 2);
        function(ctx, -1, "set", datasetTrapSet, 4);
        function(ctx, -1, "deleteProperty", datasetTrapDelete, 2);
        function(ctx, -1, "ownKeys", datasetTrapOwnKeys, 1);
        duk_put_prop_string(ctx, -2, "datasetHandler");
        // element.classList's methods.
        duk_push_object(ctx);
        function(ctx, -1, "add", classListAdd, DUK_VARARGS);
        function(ctx, -1, "remove", classListRemove, DUK_VARARGS);
        function(ctx, -1, "toggle", classListToggle, 2);
        function(ctx, -1, "contains", classListContains, 1);
        function(ctx, -1, "item", classListItem, 1);
        function(ctx, -1, "toString", classListValue, 0);
        accessor(ctx, -1, "length", classListLength, nullptr);
        accessor(ctx, -1, "value", classListValue, nullptr);
        duk_put_prop_string(ctx, -2, "classListPrototype");
        // What every event shares.
        duk_push_object(ctx);
        function(ctx, -1, "preventDefault", preventDefault, 0);
        function(ctx, -1, "stopPropagation", stopPropagation, 0);
        function(ctx, -1, "stopImmediatePropagation", stopImmediatePropagation, 0);
        duk_put_prop_string(ctx, -2, "eventPrototype");
        duk_pop(ctx);

        duk_push_global_object(ctx);
        // The global object is pushed a second time to become its own `window` property, so that
        // window.x and a global x are the same thing.
        duk_push_global_object(ctx);
        duk_put_prop_string(ctx, -2, "window");

        duk_push_object(ctx);  // document
        duk_push_int(ctx, 9);
        duk_put_prop_string(ctx, -2, "nodeType");
        duk_push_string(ctx, "#document");
        duk_put_prop_string(ctx, -2, "nodeName");
        accessor(ctx, -1, "title", getTitle, setTitle);
        accessor(ctx, -1, "textContent", getNull, ignoreValue);
        accessor(ctx, -1, "body", getBody, nullptr);
        accessor(ctx, -1, "documentElement", getDocumentElement, nullptr);
        function(ctx, -1, "getElementById", getElementById, 1);
        function(ctx, -1, "getElementsByName", getElementsByName, 1);
        function(ctx, -1, "getElementsByTagName", getElementsByTagName, 1);
        function(ctx, -1, "createElement", createElement, 1);
        function(ctx, -1, "createTextNode", createTextNode, 1);
        function(ctx, -1, "querySelector", querySelector, 1);
        function(ctx, -1, "querySelectorAll", querySelectorAll, 1);
        function(ctx, -1, "addEventListener", addEventListener, 3);
        function(ctx, -1, "removeEventListener", removeEventListener, 3);
        // A second reference goes into the stash. isDocument, getParentNode and Firing::pushTarget
        // use that one, which stays the same even if the page overwrites its global.
        duk_push_heap_stash(ctx);
        duk_dup(ctx, -2);
        duk_put_prop_string(ctx, -2, "document");
        duk_pop(ctx);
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

        function(ctx, -1, "addEventListener", addEventListener, 3);
        function(ctx, -1, "removeEventListener", removeEventListener, 3);
        function(ctx, -1, "alert", log, 1);
        function(ctx, -1, "setTimeout", setTimeout, 2);
        function(ctx, -1, "clearTimeout", clearTimer, 1);
        function(ctx, -1, "setInterval", setInterval, 2);
        function(ctx, -1, "clearInterval", clearTimer, 1);
        duk_pop(ctx);
    }
};

// Sets the budget up before the heap is made, because duktape calls the allocators with it while
// creating the heap. The document, the host and the clock are borrowed and must outlive this
// object.
PageScript::PageScript(PageDocument& document, PageScriptHost& host, Clock& clock, int64_t frameBudgetMicros)
    : m_document(document), m_host(host), m_budget(std::make_unique<Budget>())
{
    m_budget->self = this;
    m_budget->clock = &clock;
    m_budget->nFrameMicros = frameBudgetMicros;
    m_budget->nDeadline = clock.monotonicMicros() + frameBudgetMicros;
    m_pContext = duk_create_heap(heapAlloc, heapRealloc, heapFree, m_budget.get(), heapFatal);
    // Without a heap the object still exists, but canRun answers false, so the entry points do
    // nothing.
    if (m_pContext == nullptr)
        return;
    // An error while installing unwinds to this call; unprotected, it would reach heapFatal and
    // end the process. One value is left in either case, a result or the error, and it is popped.
    duk_safe_call(
        m_pContext, [](duk_context* ctx, void*) -> duk_ret_t {
            PageScriptBindings::install(ctx);
            return 0;
        }, nullptr, 0, 1);
    duk_pop(m_pContext);
}

PageScript::~PageScript()
{
    // Must happen while m_budget is alive: destroying the heap frees its blocks through heapFree,
    // which updates the budget.
    if (m_pContext != nullptr)
        duk_destroy_heap(m_pContext);
}

bool PageScript::canRun()
{
    Budget& budget = *m_budget;
    if (budget.bStopped || m_pContext == nullptr)
        return false;
    // Inside a run the frame's account is not looked at. Nested work belongs to the run that is on
    // and may go on until that run's time is out.
    if (m_nDepth > 0)
        return !budget.bTimedOut;
    const uint64_t frame = m_host.scriptFrame();
    // The account is renewed lazily, on the first question in a new frame. Frames in which the
    // page ran nothing leave the row of overruns as it is: an overrun in frame 10, no run in 11
    // and another overrun in 12 count as two in a row.
    if (!budget.bFrameKnown || frame != budget.nFrame) {
        // A frame in which the page ran and no run was stopped ends a row of overruns.
        if (budget.bFrameRan && !budget.bFrameOverrun)
            budget.nOverrunFrames = 0;
        budget.bFrameKnown = true;
        budget.nFrame = frame;
        budget.nUsedMicros = 0;
        budget.bFrameRan = false;
        budget.bFrameOverrun = false;
    }
    // Decides only whether a run may start, not how long it may last: with a budget of 8000 and
    // 7999 used, one more run is let in.
    return budget.nUsedMicros < budget.nFrameMicros;
}

bool PageScript::beginRun()
{
    // A script can lead back here, for instance when a click it makes fires an event. Such a run
    // keeps the outer deadline and start time, so nesting gains no extra time.
    if (m_nDepth > 0) {
        ++m_nDepth;
        return true;
    }
    if (!canRun())
        return false;
    Budget& budget = *m_budget;
    budget.bFrameRan = true;
    // A timeout belongs to one outermost run; left set, it would make timed refuse the first
    // binding of this one.
    budget.bTimedOut = false;
    budget.nRunStart = budget.clock->monotonicMicros();
    // A run that starts may take the whole budget, so that a short callback starting late in
    // the frame is not cut off half done: a frame holds at most twice the budget of scripts.
    budget.nDeadline = budget.nRunStart + budget.nFrameMicros;
    ++m_nDepth;
    return true;
}

void PageScript::endRun()
{
    // Only the end of the outermost run settles the account, otherwise nested time would be
    // counted twice.
    if (--m_nDepth > 0)
        return;
    Budget& budget = *m_budget;
    const int64_t ran = std::max<int64_t>(0, budget.clock->monotonicMicros() - budget.nRunStart);
    budget.nUsedMicros += ran;
    // The run's own time decides, not only the hook: the engine asks it between instructions and
    // from the native work it counts, and work it does not count (or counts too coarsely) runs on
    // past the deadline without being stopped.
    if (!budget.bTimedOut && ran > budget.nFrameMicros && !budget.bFrameOverrun)
        m_host.scriptLog("script overran: " + std::to_string(ran / 1000) + " ms of its " +
                         std::to_string(budget.nFrameMicros / 1000) + " ms (time limit)");
    if (budget.bTimedOut || ran > budget.nFrameMicros)
        overran();
}

void PageScript::overran()
{
    Budget& budget = *m_budget;
    // Several overruns in one frame count once, since the limit is on frames in a row and not on
    // runs.
    if (budget.bFrameOverrun)
        return;
    budget.bFrameOverrun = true;
    if (++budget.nOverrunFrames < kOverrunFrames)
        return;
    // A page that keeps the frame busy frame after frame would hold the whole screen: what it
    // drew stays, its links and the controls around it go on answering, its scripts are done.
    budget.bStopped = true;
    // With the entries gone, a timer the host still fires finds nothing in runTimer and returns at
    // once.
    m_timers.clear();
    m_host.scriptLog("scripts stopped: the page ran too long in " + std::to_string(kOverrunFrames) + " frames in a row");
}

// Pairs beginRun with endRun over a scope, whichever way the function returns. endRun is called
// only if the run was let in, so the depth stays balanced; copying is off because a copy would end
// the run twice. Script errors must be caught inside the scope, as a longjmp past it would skip
// the destructor.
struct PageScript::Run {
    explicit Run(PageScript& script) : m_script(script), m_bRuns(script.beginRun()) {}
    ~Run()
    {
        if (m_bRuns)
            m_script.endRun();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    PageScript& m_script;
    const bool m_bRuns;
};

bool PageScript::timedOut() const
{
    return m_budget->bTimedOut;
}

bool PageScript::stopped() const
{
    return m_budget->bStopped;
}

std::string PageScript::evaluate(const std::string& source)
{
    const Run run(*this);
    if (!run.m_bRuns)
        return {};
    // The source and a file name for error messages go on the stack; compiling takes both and
    // leaves the function or an error, and the call replaces that function with its result or an
    // error. One value is left on each way, which the single pop at the end removes.
    duk_push_lstring(m_pContext, source.data(), source.size());
    duk_push_string(m_pContext, "page");
    std::string result;
    if (duk_pcompile(m_pContext, DUK_COMPILE_EVAL) != 0 || duk_pcall(m_pContext, 0) != 0) {
        m_host.scriptLog("script error: " + safeString(m_pContext, -1) + (m_budget->bTimedOut ? " (time limit)" : ""));
    } else if (!duk_is_undefined(m_pContext, -1) && !duk_is_null(m_pContext, -1)) {
        // The text of the program's last value. Undefined, null and a failed run give an empty
        // string.
        result = safeString(m_pContext, -1);
    }
    duk_pop(m_pContext);
    return result;
}

// Chooses the objects the event visits and leaves the rest to fire. No element means the window
// alone; click and submit climb from the element through its parents to the document and the
// window; other events stay at the element. The path holds node numbers, so a handler may remove
// nodes further up without harm. Returns false when the page called off the default action.
bool PageScript::dispatch(PageNode* element, const std::string& event)
{
    std::vector<int> path;
    if (element == nullptr) {
        path.push_back(kWindowTarget);
    } else if (event == "click" || event == "submit") {
        for (PageNode* node = element; node != nullptr; node = node->parent())
            path.push_back(node->number());
        path.push_back(kDocumentTarget);
        path.push_back(kWindowTarget);
    } else {
        path.push_back(element->number());
    }
    return fire(path, event);
}

// What one firing reads and answers; its steps run inside a protected call, so that a page's
// getter or a frozen object throwing at any step ends the firing, not the process.
struct PageScript::Firing {
    // The members belong to fire's scope, outside the protected call. An error that unwinds out of
    // steps therefore skips no destructor of theirs, and bProceed keeps what was decided up to
    // then.
    PageScript& script;
    const std::vector<int>& path;
    const std::string& type;
    const std::string property;  // "on" + type
    bool bProceed = true;

    static duk_ret_t run(duk_context* ctx, void* udata)
    {
        static_cast<Firing*>(udata)->steps(ctx);
        return 0;
    }

    // Pushes the object the path's entry names; false when its node is gone.
    bool pushTarget(duk_context* ctx, int entry)
    {
        if (entry == kWindowTarget) {
            duk_push_global_object(ctx);
        } else if (entry == kDocumentTarget) {
            duk_push_heap_stash(ctx);
            duk_get_prop_string(ctx, -1, "document");
            duk_remove(ctx, -2);
        } else {
            PageNode* node = script.m_document.node(entry);
            // An earlier handler on the path may have removed this node; the caller then goes on
            // with the next entry.
            if (node == nullptr)
                return false;
            PageScriptBindings::pushNode(ctx, node);
        }
        return true;
    }

    // Pushes the target's handler: its property when a function, else its attribute compiled
    // as the body of a function of `event`. False (nothing pushed) when it has none.
    bool pushHandler(duk_context* ctx, duk_idx_t target, int entry)
    {
        // A function the script assigned, such as el.onclick = f, goes before the attribute of the
        // same name.
        duk_get_prop_string(ctx, target, property.c_str());
        if (duk_is_function(ctx, -1))
            return true;
        duk_pop(ctx);
        PageNode* node = entry > 0 ? script.m_document.node(entry) : nullptr;
        const std::string* code = node != nullptr ? node->attribute(property) : nullptr;
        if (code == nullptr)
            return false;
        // The attribute go() becomes a function with go() on a line of its own. The line break
        // before the closing brace matters: code that ends in a // comment would otherwise swallow
        // the brace. It is compiled anew at each firing, so a changed attribute takes effect at
        // once.
        duk_push_string(ctx, "function (event) {\n");
        duk_push_lstring(ctx, code->data(), code->size());
        duk_push_string(ctx, "\n}");
        duk_concat(ctx, 3);
        duk_push_string(ctx, property.c_str());
        if (duk_pcompile(ctx, DUK_COMPILE_FUNCTION) != 0) {
            // Code that does not compile is logged and counts as no handler, and the target's
            // listeners still get their turn.
            script.m_host.scriptLog("script error: " + safeString(ctx, -1));
            duk_pop(ctx);
            return false;
        }
        return true;
    }

    // Calls the function on top with this target and the event; false when it returned false.
    bool call(duk_context* ctx, duk_idx_t target, duk_idx_t event)
    {
        // The call wants the function, then `this`, then the argument. The copies leave the target
        // and the event in place for the calls after it.
        duk_dup(ctx, target);
        duk_dup(ctx, event);
        bool bFalse = false;
        if (duk_pcall_method(ctx, 1) != 0)
            script.m_host.scriptLog("script error: " + safeString(ctx, -1) +
                                    (script.m_budget->bTimedOut ? " (time limit)" : ""));
        else
            bFalse = duk_is_boolean(ctx, -1) && !duk_get_boolean(ctx, -1);
        // Removes the result or the error, whichever the call left in place of the function. An
        // error in one handler is logged and does not keep the others from running.
        duk_pop(ctx);
        return !bFalse;
    }

    // Walks the path with one event object, so a flag set at one target is seen at the next. At
    // each target the on-property or attribute runs first, then the listeners. It may throw at any
    // step and so runs only through Firing::run.
    void steps(duk_context* ctx)
    {
        duk_push_object(ctx);
        const duk_idx_t event = duk_get_top_index(ctx);
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, "eventPrototype");
        duk_remove(ctx, -2);
        duk_set_prototype(ctx, event);
        duk_push_lstring(ctx, type.data(), type.size());
        duk_put_prop_string(ctx, event, "type");
        // A path of more than one entry is one that climbs, so click and submit on an element
        // bubble and the rest do not.
        duk_push_boolean(ctx, path.size() > 1);
        duk_put_prop_string(ctx, event, "bubbles");
        duk_push_false(ctx);
        duk_put_prop_string(ctx, event, "defaultPrevented");
        bool bTargetSet = false;
        for (int entry : path) {
            if (!pushTarget(ctx, entry))
                continue;
            const duk_idx_t target = duk_get_top_index(ctx);
            // The first target still there becomes event.target and stays so, while currentTarget
            // follows the walk.
            if (!bTargetSet) {
                duk_dup(ctx, target);
                duk_put_prop_string(ctx, event, "target");
                bTargetSet = true;
            }
            duk_dup(ctx, target);
            duk_put_prop_string(ctx, event, "currentTarget");
            if (pushHandler(ctx, target, entry) && !call(ctx, target, event))
                bProceed = false;
            // The listeners as they were when the target's turn came.
            if (duk_get_prop_string(ctx, target, kListenersKey) && duk_is_object(ctx, -1)) {
                duk_push_lstring(ctx, type.data(), type.size());
                if (duk_get_prop(ctx, -2) && duk_is_array(ctx, -1)) {
                    const duk_idx_t list = duk_get_top_index(ctx);
                    const duk_uarridx_t count = static_cast<duk_uarridx_t>(duk_get_length(ctx, list));
                    // Listeners run from this copy, so one that adds or removes listeners for the
                    // same target changes the next firing but not this one.
                    duk_push_array(ctx);
                    for (duk_uarridx_t i = 0; i < count; ++i) {
                        duk_get_prop_index(ctx, list, i);
                        duk_put_prop_index(ctx, -2, i);
                    }
                    const duk_idx_t copy = duk_get_top_index(ctx);
                    for (duk_uarridx_t i = 0; i < count && !PageScriptBindings::flag(ctx, event, kStopNowKey) &&
                                              !script.m_budget->bTimedOut;
                         ++i) {
                        duk_get_prop_index(ctx, copy, i);
                        if (duk_is_function(ctx, -1))
                            call(ctx, target, event);
                        else
                            duk_pop(ctx);
                    }
                }
            }
            // Drops the target and what was pushed above it, however far the lookups got: with the
            // target at index 5 the top becomes 5. The event below stays for the next round.
            duk_set_top(ctx, target);
            // Checked after the target's own listeners, so stopPropagation lets these finish and
            // spares only the entries further along the path.
            if (PageScriptBindings::flag(ctx, event, kStopKey) || script.m_budget->bTimedOut)
                break;
        }
        if (PageScriptBindings::flag(ctx, event, "defaultPrevented"))
            bProceed = false;
    }
};

bool PageScript::fire(const std::vector<int>& path, const std::string& event)
{
    const Run run(*this);
    if (!run.m_bRuns)
        return true;
    // If the run was refused, fire has already returned true, so links and forms go on working on
    // a page whose scripts are stopped.
    Firing firing{*this, path, event, "on" + event};
    // Errors in a handler are caught in Firing::call; this outer protection is for the steps
    // between, such as a getter of the page's that throws. It leaves one value in either case,
    // popped below.
    if (duk_safe_call(m_pContext, Firing::run, &firing, 0, 1) != 0)
        m_host.scriptLog("script error: " + safeString(m_pContext, -1) + (m_budget->bTimedOut ? " (time limit)" : ""));
    duk_pop(m_pContext);
    return firing.bProceed;
}

void PageScript::runOnload()
{
    // The order is the one pages rely on: first the document is ready, then the window's load. The
    // body's onload attribute is fired apart because dispatch with no element visits the window
    // alone.
    fire({kDocumentTarget}, "DOMContentLoaded");
    dispatch(nullptr, "load");
    if (PageNode* body = m_document.body(); body != nullptr && body->hasAttribute("onload"))
        dispatch(body, "load");
}

void PageScript::runTimer(int id)
{
    const auto timer = m_timers.find(id);
    // The timer was cleared, or the page's scripts were stopped, after the host had scheduled it.
    if (timer == m_timers.end())
        return;
    const Run run(*this);
    if (!run.m_bRuns)
        return;
    const bool bRepeat = timer->second;
    // A one-shot timer leaves the list before its code runs, so it frees its place for a timer set
    // from there, and clearing its own id from inside does nothing. bRepeat was copied first
    // because the iterator is no longer valid after this.
    if (!bRepeat)
        m_timers.erase(timer);
    duk_context* ctx = m_pContext;
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, "timers");
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(id));
    // The code has already been pushed, and that reference keeps it alive once the entry is
    // deleted.
    if (!bRepeat)
        duk_del_prop_index(ctx, -2, static_cast<duk_uarridx_t>(id));
    bool bFailed = false;
    // Text is compiled as a program at the global level, so its var declarations become globals. A
    // compile error skips the call and is logged like a run-time one.
    if (duk_is_string(ctx, -1)) {
        duk_push_string(ctx, "timer");
        bFailed = duk_pcompile(ctx, 0) != 0 || duk_pcall(ctx, 0) != 0;
    } else if (duk_is_function(ctx, -1)) {
        bFailed = duk_pcall(ctx, 0) != 0;
    }
    if (bFailed)
        m_host.scriptLog("script error: " + safeString(ctx, -1) + (m_budget->bTimedOut ? " (time limit)" : ""));
    // The stash, the timers table and a third value: compiling and calling each replace the code
    // in place with a result or an error, so three are left on every branch.
    duk_pop_3(ctx);
}

// Makes elements reachable as globals by their id, as browsers do. It adds what is there at the
// time of the call and does not follow later changes to the document.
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
        // duk_has_prop takes the key off the stack, which is why it is pushed again below. A name
        // already known to the global object, inherited ones included, is left alone: an id of
        // "document" does not hide the real one, and of two elements with the same id the first
        // wins.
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
