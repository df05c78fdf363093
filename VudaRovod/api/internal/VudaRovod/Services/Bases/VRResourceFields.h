// Setters and getters of reply resources registered from their fields: each element text is
// read the client's way (numbers and truth values through VRXmlText, dates as server dates) and
// written back in the forms the writer sends. Used in a resource's staticClass().
#pragma once

#include "Kernel/Xml/VRXmlText.h"
#include "NSCategories/VRDateFormatter.h"

#include "objects/Object.h"
#include "objects/Values.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <optional>
#include <string>
#include <vector>

namespace VRResourceFields {

template <class M>
struct MemberOf;
template <class T, class V>
struct MemberOf<V T::*> {
    using Class = T;
    using Value = V;
};

inline const std::string* textOf(const platform::Object* value)
{
    const auto* text = dynamic_cast<const platform::String*>(value);
    return text != nullptr ? &text->value() : nullptr;
}

// The action "setter" hands the argument and the field to convert(field, argument).
template <auto Field, class Convert>
void addSetter(platform::ClassInfo& cls, const char* setter, Convert convert)
{
    using T = typename MemberOf<decltype(Field)>::Class;
    cls.addAction(platform::Selector::named(setter), [convert](platform::Object& self, platform::Object* value, platform::Object*) {
        if (auto* target = dynamic_cast<T*>(&self))
            convert(target->*Field, value);
        return platform::Ref<platform::Object>();
    });
}

// The action "getter" answers produce(field).
template <auto Field, class Produce>
void addGetter(platform::ClassInfo& cls, const char* getter, Produce produce)
{
    using T = typename MemberOf<decltype(Field)>::Class;
    cls.addAction(platform::Selector::named(getter), [produce](platform::Object& self, platform::Object*, platform::Object*) {
        const auto* target = dynamic_cast<const T*>(&self);
        return target != nullptr ? produce(target->*Field) : platform::Ref<platform::Object>();
    });
}

inline platform::Ref<platform::Object> boxedText(const std::optional<std::string>& text)
{
    return text ? platform::Ref<platform::Object>(platform::String::make(*text)) : nullptr;
}

// An optional text; with clearEmpty an empty element clears it.
template <auto Field>
void text(platform::ClassInfo& cls, const char* setter, const char* getter = nullptr, bool clearEmpty = false)
{
    addSetter<Field>(cls, setter, [clearEmpty](std::optional<std::string>& field, platform::Object* value) {
        const std::string* t = textOf(value);
        field = t != nullptr && !(clearEmpty && t->empty()) ? std::optional<std::string>(*t) : std::nullopt;
    });
    if (getter != nullptr)
        addGetter<Field>(cls, getter, [](const std::optional<std::string>& field) { return boxedText(field); });
}

// A truth value (a leading Y, y, T, t or 1-9 is true); written 0 or 1.
template <auto Field>
void boolean(platform::ClassInfo& cls, const char* setter, const char* getter = nullptr)
{
    addSetter<Field>(cls, setter, [](bool& field, platform::Object* value) {
        const std::string* t = textOf(value);
        field = t != nullptr && VRXmlText::boolValue(*t);
    });
    if (getter != nullptr)
        addGetter<Field>(cls, getter, [](bool field) { return platform::Ref<platform::Object>(platform::String::make(field ? "1" : "0")); });
}

// A truth value as above, written "true" or "false".
template <auto Field>
void booleanWord(platform::ClassInfo& cls, const char* setter, const char* getter = nullptr)
{
    boolean<Field>(cls, setter);
    if (getter != nullptr)
        addGetter<Field>(cls, getter, [](bool field) { return platform::Ref<platform::Object>(platform::String::make(field ? "true" : "false")); });
}

// A number in decimal ("%u" for unsigned fields, "%d" for signed ones).
template <auto Field>
void decimalGetter(platform::ClassInfo& cls, const char* getter)
{
    using V = typename MemberOf<decltype(Field)>::Value;
    addGetter<Field>(cls, getter, [](V field) { return platform::Ref<platform::Object>(platform::String::make(std::to_string(field))); });
}

// Integers of any width: the text's value, saturated to the field's range (not a number: 0; a
// negative number in an unsigned field, a count: 0).
template <auto Field>
void integer(platform::ClassInfo& cls, const char* setter)
{
    using V = typename MemberOf<decltype(Field)>::Value;
    addSetter<Field>(cls, setter, [](V& field, platform::Object* value) {
        const std::string* t = textOf(value);
        if constexpr (std::is_unsigned_v<V> && sizeof(V) >= sizeof(long long)) {
            field = static_cast<V>(t != nullptr ? VRXmlText::unsignedLongLongValue(*t) : 0);
            return;
        }
        const long long n = t != nullptr ? VRXmlText::longLongValue(*t) : 0;
        if constexpr (sizeof(V) >= sizeof(long long))
            field = static_cast<V>(n);
        else
            field = static_cast<V>(std::clamp<long long>(n, std::numeric_limits<V>::min(), std::numeric_limits<V>::max()));
    });
}

// The same, written in decimal.
template <auto Field>
void integer(platform::ClassInfo& cls, const char* setter, const char* getter)
{
    integer<Field>(cls, setter);
    decimalGetter<Field>(cls, getter);
}

template <auto Field>
void real(platform::ClassInfo& cls, const char* setter)
{
    addSetter<Field>(cls, setter, [](double& field, platform::Object* value) {
        const std::string* t = textOf(value);
        field = t != nullptr ? VRXmlText::doubleValue(*t) : 0.0;
    });
}

// A server date ("yyy-MM-dd HH:mm:ss zzz", GMT for a text of exactly 19 characters) in seconds
// since 1970; no text or one the format rejects clears it.
template <auto Field>
void date(platform::ClassInfo& cls, const char* setter)
{
    addSetter<Field>(cls, setter, [](std::optional<double>& field, platform::Object* value) {
        const std::string* t = textOf(value);
        field = t != nullptr ? VRDateFormatter::dateFromServerString(*t) : std::nullopt;
    });
}

// A nested resource of class R (another class, or none, clears it); the getter answers it.
template <auto Field>
void nested(platform::ClassInfo& cls, const char* setter, const char* getter = nullptr)
{
    using RefType = typename MemberOf<decltype(Field)>::Value;
    using R = std::remove_reference_t<decltype(*std::declval<RefType>())>;
    addSetter<Field>(cls, setter, [](RefType& field, platform::Object* value) { field = RefType(dynamic_cast<R*>(value)); });
    if (getter != nullptr)
        addGetter<Field>(cls, getter, [](const RefType& field) { return platform::Ref<platform::Object>(field); });
}

// A list of nested resources (an Array of them); the getter answers a new Array of them.
template <auto Field>
void array(platform::ClassInfo& cls, const char* setter, const char* getter = nullptr)
{
    addSetter<Field>(cls, setter, [](std::vector<platform::Ref<platform::Object>>& field, platform::Object* value) {
        field.clear();
        if (const auto* items = dynamic_cast<const platform::Array*>(value))
            field.assign(items->begin(), items->end());
    });
    if (getter != nullptr) {
        addGetter<Field>(cls, getter, [](const std::vector<platform::Ref<platform::Object>>& field) {
            platform::Ref<platform::Array> items = platform::Array::make();
            for (const platform::Ref<platform::Object>& item : field)
                items->add(item);
            return platform::Ref<platform::Object>(items);
        });
    }
}

// A date in the Rails form ("yyyy-MM-dd'T'HH:mm:ss'Z'", GMT) in seconds since 1970, read and
// written with that formatter; a text it rejects (or none) clears the field.
template <auto Field>
void railsDate(platform::ClassInfo& cls, const char* setter, const char* getter = nullptr)
{
    addSetter<Field>(cls, setter, [](std::optional<double>& field, platform::Object* value) {
        const std::string* t = textOf(value);
        field = t != nullptr ? VRDateFormatter::railsFormatter()->dateFromString(*t) : std::nullopt;
    });
    if (getter != nullptr) {
        addGetter<Field>(cls, getter, [](const std::optional<double>& field) {
            return field ? platform::Ref<platform::Object>(platform::String::make(VRDateFormatter::railsFormatter()->stringFromDate(*field)))
                         : platform::Ref<platform::Object>();
        });
    }
}

} // namespace VRResourceFields
