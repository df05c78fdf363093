// User defaults: small typed values by key (text, truth value, integer, floating-point number,
// date, bytes) kept in a key-value store, with registered defaults behind them.
#pragma once

#include "kvstore/KeyValueStore.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// What a typed read of the user defaults found: the value, or that the store could not be read.
// A failed read has no value to go on with: one answered in its place (a default, a 0) and written
// back would go over the value stored as if it had been read.
template <class T>
class [[nodiscard]] DefaultsRead {
public:
    DefaultsRead(T value) : m_Value(std::move(value)) {} // implicit: a value read converts to a read
    static DefaultsRead failure()
    {
        DefaultsRead read{T{}};
        read.m_bFailed = true;
        return read;
    }
    bool failed() const { return m_bFailed; }
    // The value read; only once failed() has answered false.
    const T& value() const
    {
        assert(!m_bFailed && "the read failed");
        return m_Value;
    }
    // For a reader that only shows the value: the value read, else the fallback.
    T valueOr(T fallback) const { return m_bFailed ? std::move(fallback) : m_Value; }
    friend bool operator==(const DefaultsRead& read, const T& value) { return !read.m_bFailed && read.m_Value == value; }

private:
    T m_Value;
    bool m_bFailed = false;
};

class UserDefaults {
public:
    // A date is seconds since 2001-01-01 00:00 UTC.
    struct Date {
        double m_fSeconds = 0;
        friend bool operator==(const Date&, const Date&) = default;
    };
    struct Data {
        std::string m_sBytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Value = std::variant<std::string, bool, int64_t, double, Date, Data>;

    // Kept in the store (borrowed), each value its own block under "userdefault.<key>", written
    // through at once; a value the store keeps for later (another program holds it) is read back
    // from there meanwhile.
    explicit UserDefaults(KeyValueStore& store);
    // An in-memory twin: nothing outlives the object.
    UserDefaults();
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process's defaults: the installed ones (the host's, over its saved data), else an
    // in-memory set made on first use.
    static UserDefaults& standard();
    // Installs (borrowed); null restores the in-memory set. Returns the previous installed one.
    static UserDefaults* install(UserDefaults* defaults);

    template <class T>
    using Read = DefaultsRead<T>;

    // The stored value, else the registered default, else nothing; or the failure of the read.
    Read<std::optional<Value>> object(const std::string& key) const;
    void setObject(const std::string& key, const Value& value);
    // Changes the value by what `change` makes of the one stored (else the registered default,
    // else nothing), read and written back inside one write of the store (KeyValueStore::change),
    // so that nothing another program saved meanwhile is lost and nothing is made of a value that
    // could not be read; `change` answers the new value, or nothing to leave the value as it is.
    // True when the change is in the store.
    using Change = std::function<std::optional<Value>(const std::optional<Value>& current)>;
    bool change(const std::string& key, Change change);
    // Adds to the integer stored (as integer() reads it), held at the ends of its range; adding 0
    // changes nothing and reads nothing.
    bool addToInteger(const std::string& key, int64_t amount);
    // A change of the value that could not be made, because the value could not be read: named as
    // lost by the store (KeyValueStore::changeNotMade).
    void changeNotMade(const std::string& key);
    void remove(const std::string& key);
    // Defaults answer for keys with no stored value; they are never written to the store.
    void registerDefaults(const std::map<std::string, Value>& defaults);

    void setString(const std::string& key, std::string value) { setObject(key, std::move(value)); }
    void setBool(const std::string& key, bool value) { setObject(key, value); }
    void setInteger(const std::string& key, int64_t value) { setObject(key, value); }
    void setDouble(const std::string& key, double value) { setObject(key, value); }
    void setDate(const std::string& key, Date value) { setObject(key, value); }
    void setData(const std::string& key, std::string bytes) { setObject(key, Data{std::move(bytes)}); }

    // Typed readers, converting between numbers and truth values ("YES", "true" and numbers
    // other than 0 are true); a value of another kind, or none, gives the empty answer. A value
    // that could not be read gives the failure, never an answer in its place.
    Read<std::optional<std::string>> string(const std::string& key) const;
    Read<bool> boolValue(const std::string& key) const;
    Read<int64_t> integer(const std::string& key) const;
    Read<double> doubleValue(const std::string& key) const;
    Read<std::optional<Date>> date(const std::string& key) const;
    Read<std::optional<std::string>> data(const std::string& key) const;
    // The conversions of the typed readers, of a value (or none).
    static std::optional<std::string> stringOf(const std::optional<Value>& value);
    static bool boolOf(const std::optional<Value>& value);
    static int64_t integerOf(const std::optional<Value>& value);
    static double doubleOf(const std::optional<Value>& value);

    // Writes what the store kept for later, waiting for it as a write does; true when every value
    // set, removed or changed so far is in the store.
    bool synchronize();

    // The block of a value in the store, and back (nothing for a damaged block).
    static std::string encode(const Value& value);
    static std::optional<Value> decode(const std::string& block);
    static constexpr const char* kKeyPrefix = "userdefault.";

private:
    // A put, remove or change of the store key failed: noted as lost unless the store keeps it
    // for later.
    void noteUnwritten(const std::string& storeKey);
    // The stored value, else the registered default, else nothing, of a block read (or none).
    std::optional<Value> valueOf(const std::string& key, const std::optional<std::vector<uint8_t>>& block) const;

    KeyValueStore* m_pStore;                     // borrowed, or m_pOwnedStore
    std::unique_ptr<KeyValueStore> m_pOwnedStore;
    mutable std::mutex m_mutex;
    std::map<std::string, Value> m_defaults;
    bool m_bAllWritten = true; // false once the store refused a value outright (not kept for later)
};

} // namespace platform
