// Settable properties by name: the setter actions every toolkit class registers ("setFrame:",
// "setText:"...), so interface files and screens opened by name can make and set its objects.
// A setter accepts the value boxed (a Number, a String, a BoxedValue, a Font, an Image) or as
// the text an interface file gives ("0 0 320 44", "#ff0000", "bold 17", "YES").
#pragma once

#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Colour.h"
#include "ui/Geometry.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform::ui {

class Font;
class Image;

// A geometry value or a colour as an object.
class BoxedValue final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    using Value = std::variant<Point, Size, Rect, EdgeInsets, AffineTransform, Colour>;
    BoxedValue() = default;
    explicit BoxedValue(Value value) : m_value(std::move(value)) {}
    template <class T>
    static Ref<BoxedValue> make(const T& value) { return makeRef<BoxedValue>(Value(value)); }
    const Value& value() const { return m_value; }

private:
    Value m_value;
};

// Conversions from a setter's argument; false leaves out untouched.
bool propertyValue(Object* value, double& out);
bool propertyValue(Object* value, int& out);
bool propertyValue(Object* value, unsigned& out);
bool propertyValue(Object* value, bool& out);
bool propertyValue(Object* value, std::string& out);
bool propertyValue(Object* value, Point& out);
bool propertyValue(Object* value, Size& out);
bool propertyValue(Object* value, Rect& out);
bool propertyValue(Object* value, EdgeInsets& out);
bool propertyValue(Object* value, AffineTransform& out);
bool propertyValue(Object* value, Colour& out);
bool propertyValue(Object* value, Ref<Font>& out);
bool propertyValue(Object* value, Ref<Image>& out);

// The truth test of texts: a leading Y, y, T, t or a digit 1..9 is true.
bool textTruth(std::string_view text);

// Reports a value a setter could not use (once per class and selector), or counts it in the
// thread's innermost PropertyFailures while one lives.
void reportBadProperty(const ClassInfo& cls, Selector selector, Object* value);

// Counts the values setters refuse on this thread while it lives (the interface-file reader
// turns them into errors instead of log lines). Nests; lives on the stack.
class PropertyFailures {
public:
    PropertyFailures();
    ~PropertyFailures();
    PropertyFailures(const PropertyFailures&) = delete;
    PropertyFailures& operator=(const PropertyFailures&) = delete;
    int count() const { return m_nCount; }

private:
    friend void reportBadProperty(const ClassInfo&, Selector, Object*);
    int m_nCount = 0;
    PropertyFailures* m_pOuter;
};

// Adds a setter action for a member function taking one value (by value or const reference).
template <class T, class V>
void addSetter(ClassInfo& cls, std::string_view selector, void (T::*method)(V))
{
    using Value = std::remove_cvref_t<V>;
    const Selector sel = Selector::named(selector);
    cls.addAction(sel, [method, sel](Object& self, Object* argument, Object*) -> Ref<Object> {
        T* target = dynamic_cast<T*>(&self);
        if (target == nullptr)
            return nullptr;
        Value value{};
        if (!propertyValue(argument, value)) {
            reportBadProperty(self.classInfo(), sel, argument);
            return nullptr;
        }
        (target->*method)(value);
        return nullptr;
    });
}

// A setter for an enumeration given as its number or one of the names (index = value).
template <class T, class E, size_t N>
void addEnumSetter(ClassInfo& cls, std::string_view selector, void (T::*method)(E), const char* const (&names)[N])
{
    const Selector sel = Selector::named(selector);
    cls.addAction(sel, [method, sel, &names](Object& self, Object* argument, Object*) -> Ref<Object> {
        T* target = dynamic_cast<T*>(&self);
        if (target == nullptr)
            return nullptr;
        std::string text;
        int index = -1;
        if (dynamic_cast<String*>(argument) != nullptr && propertyValue(argument, text))
            for (size_t i = 0; i < N; ++i)
                if (text == names[i])
                    index = static_cast<int>(i);
        if (index < 0 && !propertyValue(argument, index))
            index = -1;
        if (index < 0 || index >= static_cast<int>(N)) {
            reportBadProperty(self.classInfo(), sel, argument);
            return nullptr;
        }
        (target->*method)(static_cast<E>(index));
        return nullptr;
    });
}

} // namespace platform::ui
