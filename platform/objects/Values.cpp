// Boxed values and their class records.
#include "objects/Values.h"

#include "objects/ClassDefinition.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

// Gives the boxed value classes their class records, comparisons, conversions and keyed storage.
// Each staticClass() goes through defineClassOnce with Object as the parent. The isEqual overrides
// take any Object and use dynamic_cast to find out whether it is the same class, so an object of
// another class compares unequal. Dictionary works on one ordered map, and string() builds on
// get() to narrow the result by type.
const ClassInfo& String::staticClass()
{
    return defineClassOnce<String, Object>("String");
}

bool String::isEqual(const Object& other) const
{
    const auto* text = dynamic_cast<const String*>(&other);
    return text != nullptr && text->m_sValue == m_sValue;
}

const ClassInfo& Number::staticClass()
{
    return defineClassOnce<Number, Object>("Number");
}

Ref<Number> Number::fromInteger(int64_t value)
{
    auto number = makeRef<Number>();
    number->m_nInteger = value;
    return number;
}

Ref<Number> Number::fromDouble(double value)
{
    auto number = makeRef<Number>();
    number->m_kind = Kind::Real;
    number->m_dReal = value;
    return number;
}

Ref<Number> Number::fromBool(bool value)
{
    auto number = makeRef<Number>();
    number->m_kind = Kind::Boolean;
    number->m_nInteger = value ? 1 : 0;
    return number;
}

// Reals are truncated toward zero, so 2.7 gives 2 and -2.7 gives -2.
int64_t Number::integerValue() const
{
    if (m_kind != Kind::Real)
        return m_nInteger;
    // Out-of-range and not-a-number doubles saturate instead of being undefined.
    if (std::isnan(m_dReal))
        return 0;
    // This limit is 2^63, one above INT64_MAX, which a double cannot hold exactly; casting 2^63 or
    // more would be undefined.
    if (m_dReal >= 9.2233720368547758e18)
        return INT64_MAX;
    if (m_dReal <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<int64_t>(m_dReal);
}

double Number::doubleValue() const
{
    return m_kind == Kind::Real ? m_dReal : static_cast<double>(m_nInteger);
}

bool Number::boolValue() const
{
    return m_kind == Kind::Real ? m_dReal != 0.0 : m_nInteger != 0;
}

bool Number::isEqual(const Object& other) const
{
    const auto* number = dynamic_cast<const Number*>(&other);
    if (number == nullptr)
        return false;
    // Integers and booleans compare exactly as int64_t. Through double, 9007199254740993 and
    // 9007199254740992 would look the same.
    if (m_kind != Kind::Real && number->m_kind != Kind::Real)
        return m_nInteger == number->m_nInteger;
    // At least one side is Real here, so a NaN is unequal even to itself.
    return doubleValue() == number->doubleValue();
}

// Seventeen significant digits let a double be read back exactly, at the price of texts such as
// 0.10000000000000001 for 0.1. Booleans print as 1 or 0.
std::string Number::description() const
{
    char text[40];
    if (m_kind == Kind::Real)
        std::snprintf(text, sizeof text, "%.17g", m_dReal);
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(m_nInteger));
    return text;
}

const ClassInfo& Data::staticClass()
{
    return defineClassOnce<Data, Object>("Data");
}

Ref<Data> Data::make(std::string_view bytes)
{
    return makeRef<Data>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool Data::isEqual(const Object& other) const
{
    const auto* data = dynamic_cast<const Data*>(&other);
    return data != nullptr && data->m_bytes == m_bytes;
}

const ClassInfo& Array::staticClass()
{
    return defineClassOnce<Array, Object>("Array");
}

const ClassInfo& Dictionary::staticClass()
{
    return defineClassOnce<Dictionary, Object>("Dictionary");
}

void Dictionary::set(std::string_view key, Ref<Object> value)
{
    // Null is never stored, so a null from get() means the key is absent.
    if (!value) {
        remove(key);
        return;
    }
    auto it = m_values.find(key);
    if (it != m_values.end())
        it->second = std::move(value);
    else
        m_values.emplace(std::string(key), std::move(value));
}

void Dictionary::remove(std::string_view key)
{
    auto it = m_values.find(key);
    if (it != m_values.end())
        m_values.erase(it);
}

// The pointer is borrowed: the dictionary keeps its count, so a caller that outlives the entry
// must retain the object.
Object* Dictionary::get(std::string_view key) const
{
    auto it = m_values.find(key);
    return it != m_values.end() ? it->second.get() : nullptr;
}

const std::string* Dictionary::string(std::string_view key) const
{
    // dynamic_cast passes null through, so a missing key and a value of another class both end as
    // null.
    const auto* text = dynamic_cast<const String*>(get(key));
    return text != nullptr ? &text->value() : nullptr;
}

} // namespace platform
