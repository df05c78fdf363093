// Settable properties by name.
#include "ui/Properties.h"

#include "objects/ClassDefinition.h"
#include "ui/Font.h"
#include "ui/Image.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>

namespace platform::ui {

// Converts the argument of a setter action, an object of unknown type, to the type the setter
// takes. The actions made by addSetter and addEnumSetter call the propertyValue overload for their
// type, then pass the result to the member function or the refused value to reportBadProperty.
// Refusals are counted by the thread's innermost PropertyFailures, or logged to stderr when there
// is none.
const ClassInfo& BoxedValue::staticClass()
{
    return platform::defineClassOnce<BoxedValue, Object>("BoxedValue");
}

namespace {

// Null for a null value as well as for other classes. The pointer is into the String, so it is
// good only while that object lives.
const std::string* text(Object* value)
{
    auto* s = dynamic_cast<String*>(value);
    return s != nullptr ? &s->value() : nullptr;
}

// The alternative must match exactly: a boxed Size is refused where a Point is wanted.
template <class T>
bool boxed(Object* value, T& out)
{
    auto* box = dynamic_cast<BoxedValue*>(value);
    if (box == nullptr || !std::holds_alternative<T>(box->value()))
        return false;
    out = std::get<T>(box->value());
    return true;
}

// Tries the box first, then the text. Parse must return something that tests false on failure and
// dereferences to a T, such as an optional.
template <class T, class Parse>
bool parsed(Object* value, T& out, Parse parse)
{
    if (boxed(value, out))
        return true;
    if (const std::string* s = text(value))
        if (auto v = parse(*s)) {
            out = *v;
            return true;
        }
    return false;
}

} // namespace

// Only the first character counts: "yes" and "10" are true, while "no", "01" and the empty text
// are false.
bool textTruth(std::string_view s)
{
    if (s.empty())
        return false;
    const char c = s.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool propertyValue(Object* value, double& out)
{
    if (auto* n = dynamic_cast<Number*>(value)) {
        out = n->doubleValue();
        return true;
    }
    if (const std::string* s = text(value)) {
        double v = 0;
        // from_chars ignores the locale and skips no leading spaces. The end check refuses "12px",
        // and isfinite refuses "inf" and "nan", which do parse.
        auto [ptr, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
        if (ec == std::errc() && ptr == s->data() + s->size() && std::isfinite(v)) {
            out = v;
            return true;
        }
    }
    return false;
}

bool propertyValue(Object* value, int& out)
{
    if (auto* n = dynamic_cast<Number*>(value)) {
        out = static_cast<int>(n->integerValue());
        return true;
    }
    if (const std::string* s = text(value)) {
        int v = 0;
        // "2.5" stops at the point and is refused, and a number too large for an int sets ec.
        auto [ptr, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
        if (ec == std::errc() && ptr == s->data() + s->size()) {
            out = v;
            return true;
        }
    }
    return false;
}

bool propertyValue(Object* value, unsigned& out)
{
    // Autoresizing masks and other flag sets: a number, or flag names joined by '|'.
    static const std::pair<std::string_view, unsigned> s_flags[] = {
        {"flexibleLeftMargin", 1},  {"flexibleWidth", 2},   {"flexibleRightMargin", 4},
        {"flexibleTopMargin", 8},   {"flexibleHeight", 16}, {"flexibleBottomMargin", 32},
    };
    // A negative number falls through to the flag names and is refused there.
    int n = 0;
    if (propertyValue(value, n) && n >= 0) {
        out = static_cast<unsigned>(n);
        return true;
    }
    const std::string* s = text(value);
    if (s == nullptr)
        return false;
    // "flexibleWidth | flexibleHeight" gives 2 | 16 = 18. "none" adds no bit, and an empty text
    // gives 0. One unknown name refuses the whole text, which is why the bits gather in mask
    // before out is set.
    unsigned mask = 0;
    std::string_view rest = *s;
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        std::string_view name = rest.substr(0, bar);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        bool bFound = name == "none";
        for (auto [flag, bit] : s_flags)
            if (name == flag) {
                mask |= bit;
                bFound = true;
            }
        if (!bFound)
            return false;
        // A bar at the very end leaves rest empty and is accepted; two bars in a row give an empty
        // name, which is refused.
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    out = mask;
    return true;
}

bool propertyValue(Object* value, bool& out)
{
    if (auto* n = dynamic_cast<Number*>(value)) {
        out = n->boolValue();
        return true;
    }
    if (const std::string* s = text(value)) {
        // Text is never refused here: a word that is not true simply reads as false.
        out = textTruth(*s);
        return true;
    }
    return false;
}

bool propertyValue(Object* value, std::string& out)
{
    if (value == nullptr) {
        out.clear();  // a null text empties the property
        return true;
    }
    if (const std::string* s = text(value)) {
        out = *s;
        return true;
    }
    return false;
}

bool propertyValue(Object* value, Point& out)
{
    return parsed(value, out, parsePoint);
}

bool propertyValue(Object* value, Size& out)
{
    return parsed(value, out, parseSize);
}

bool propertyValue(Object* value, Rect& out)
{
    return parsed(value, out, parseRect);
}

bool propertyValue(Object* value, EdgeInsets& out)
{
    return parsed(value, out, parseEdgeInsets);
}

bool propertyValue(Object* value, AffineTransform& out)
{
    return parsed(value, out, parseTransform);
}

bool propertyValue(Object* value, Colour& out)
{
    // Null means no colour, so it becomes clear instead of counting as a bad value.
    if (value == nullptr) {
        out = Colour::clear();
        return true;
    }
    return parsed(value, out, parseColour);
}

// Null is refused here, unlike for colours, texts and images.
bool propertyValue(Object* value, Ref<Font>& out)
{
    if (auto* font = dynamic_cast<Font*>(value)) {
        out.reset(font);
        return true;
    }
    if (const std::string* s = text(value))
        if (Ref<Font> font = Font::parse(*s)) {
            out = std::move(font);
            return true;
        }
    return false;
}

bool propertyValue(Object* value, Ref<Image>& out)
{
    if (value == nullptr) {
        out = nullptr;
        return true;
    }
    if (auto* image = dynamic_cast<Image*>(value)) {
        out.reset(image);
        return true;
    }
    if (const std::string* s = text(value)) {
        // "name.png", or "name.png LEFT TOP" for a picture stretched with those caps (pixels).
        std::istringstream in(*s);
        // Reading stops at white space, so a picture's name cannot contain any. "a.png 12 0" gives
        // the name, nLeft = 12 and nTop = 0.
        std::string name;
        in >> name;
        int nLeft = 0;
        int nTop = 0;
        if (name.empty())
            return false;
        // The caps are both given or both left out: a left cap without a top one is refused.
        if (in >> nLeft) {
            if (!(in >> nTop) || nLeft < 0 || nTop < 0)
                return false;
        }
        in >> std::ws;
        // Anything left over refuses the value, as in "a.png 4 4 z".
        if (!in.eof())
            return false;
        out = Image::named(name);  // a missing picture sets no image, as a missing file would
        if (out && (nLeft > 0 || nTop > 0))
            out = out->stretchable(nLeft, nTop);
        return true;
    }
    return false;
}

namespace {
// Top of this thread's chain of living counters, linked through m_pOuter.
thread_local PropertyFailures* t_pFailures = nullptr;
}

PropertyFailures::PropertyFailures() : m_pOuter(t_pFailures)
{
    t_pFailures = this;
}

// Restores the outer counter, so counters must end in the reverse order of their making and on the
// same thread. The inner count is not added to the outer one.
PropertyFailures::~PropertyFailures()
{
    t_pFailures = m_pOuter;
}

void reportBadProperty(const ClassInfo& cls, Selector selector, Object* value)
{
    // A counted failure is not entered in s_reported, so the same class and selector can still be
    // logged later.
    if (t_pFailures != nullptr) {
        ++t_pFailures->m_nCount;
        return;
    }
    static std::mutex s_mutex;
    static std::set<std::pair<const ClassInfo*, Selector>> s_reported;
    // The set is shared by all threads. insert reports false for a pair already there, which keeps
    // a setter called over and over from flooding the log.
    std::lock_guard lock(s_mutex);
    if (!s_reported.insert({&cls, selector}).second)
        return;
    std::fprintf(stderr, "ui: %s %s cannot use the value %s\n", cls.name().c_str(), selector.name(),
                 value != nullptr ? value->description().c_str() : "(null)");
}

} // namespace platform::ui
