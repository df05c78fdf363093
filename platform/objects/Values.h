// Boxed values passed as objects: strings, numbers, byte blocks, arrays and dictionaries.
#pragma once

#include "objects/Object.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Immutable UTF-8 text.
class String final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    String() = default;
    explicit String(std::string value) : m_sValue(std::move(value)) {}
    static Ref<String> make(std::string value) { return makeRef<String>(std::move(value)); }

    const std::string& value() const { return m_sValue; }
    bool isEqual(const Object& other) const override;
    std::string description() const override { return m_sValue; }

private:
    std::string m_sValue;
};

// An immutable number that remembers whether it was made from an integer, a double or a bool.
class Number final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    enum class Kind { Integer, Real, Boolean };
    Number() = default;
    static Ref<Number> fromInteger(int64_t value);
    static Ref<Number> fromDouble(double value);
    static Ref<Number> fromBool(bool value);

    Kind kind() const { return m_kind; }
    int64_t integerValue() const;
    double doubleValue() const;
    bool boolValue() const;
    // Numbers are equal when their values are, whatever their kinds (1 equals 1.0 and true).
    bool isEqual(const Object& other) const override;
    std::string description() const override;

private:
    Kind m_kind = Kind::Integer;
    int64_t m_nInteger = 0;  // value of Integer and Boolean numbers
    double m_dReal = 0.0;    // value of Real numbers
};

// An immutable block of bytes.
class Data final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    Data() = default;
    explicit Data(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    static Ref<Data> make(std::string_view bytes);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::string_view view() const { return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()}; }
    size_t size() const { return m_bytes.size(); }
    bool isEqual(const Object& other) const override;

private:
    std::vector<uint8_t> m_bytes;
};

// An ordered list of objects (null entries allowed). Not locked: one thread at a time.
class Array final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    Array() = default;
    static Ref<Array> make() { return makeRef<Array>(); }

    void add(Ref<Object> item) { m_items.push_back(std::move(item)); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    Object* at(size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }
    void clear() { m_items.clear(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<Ref<Object>> m_items;
};

// A map from text keys to objects, iterated in key order. Not locked: one thread at a time.
class Dictionary final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    Dictionary() = default;
    static Ref<Dictionary> make() { return makeRef<Dictionary>(); }

    // Stores the value under the key; a null value removes the key.
    void set(std::string_view key, Ref<Object> value);
    void setString(std::string_view key, std::string value) { set(key, String::make(std::move(value))); }
    void remove(std::string_view key);
    Object* get(std::string_view key) const;
    // The value when it is a String, else null.
    const std::string* string(std::string_view key) const;
    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }

private:
    std::map<std::string, Ref<Object>, std::less<>> m_values;
};

} // namespace platform
