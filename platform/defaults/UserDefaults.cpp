// User defaults over the key-value store. A value's block is one type letter and its text:
// "s" text, "b" 0 or 1, "i" decimal integer, "d" and "t" a number printed to round-trip
// (%.17g), "x" raw bytes.
#include "defaults/UserDefaults.h"

#include "kvstore/MemoryKeyValueStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::atomic<UserDefaults*> s_pInstalled{nullptr};  // borrowed

std::string number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::optional<double> parseDouble(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

UserDefaults::UserDefaults(KeyValueStore& store) : m_pStore(&store) {}

UserDefaults::UserDefaults() : m_pStore(nullptr), m_pOwnedStore(std::make_unique<MemoryKeyValueStore>())
{
    m_pStore = m_pOwnedStore.get();
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    if (UserDefaults* installed = s_pInstalled.load())
        return *installed;
    static UserDefaults s_memory;
    return s_memory;
}

UserDefaults* UserDefaults::install(UserDefaults* defaults)
{
    return s_pInstalled.exchange(defaults);
}

std::string UserDefaults::encode(const Value& value)
{
    struct Encoder {
        std::string operator()(const std::string& text) const { return "s" + text; }
        std::string operator()(bool flag) const { return flag ? "b1" : "b0"; }
        std::string operator()(int64_t integer) const { return "i" + std::to_string(integer); }
        std::string operator()(double real) const { return "d" + number(real); }
        std::string operator()(const Date& date) const { return "t" + number(date.m_fSeconds); }
        std::string operator()(const Data& data) const { return "x" + data.m_sBytes; }
    };
    return std::visit(Encoder{}, value);
}

std::optional<UserDefaults::Value> UserDefaults::decode(const std::string& block)
{
    if (block.empty())
        return std::nullopt;
    const std::string text = block.substr(1);
    switch (block[0]) {
    case 's': return Value(text);
    case 'b':
        if (text == "0" || text == "1")
            return Value(text == "1");
        return std::nullopt;
    case 'i': {
        if (text.empty())
            return std::nullopt;
        char* end = nullptr;
        errno = 0;
        const long long integer = std::strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() + text.size() || errno == ERANGE)
            return std::nullopt;
        return Value(static_cast<int64_t>(integer));
    }
    case 'd':
        if (std::optional<double> real = parseDouble(text))
            return Value(*real);
        return std::nullopt;
    case 't':
        if (std::optional<double> real = parseDouble(text))
            return Value(Date{*real});
        return std::nullopt;
    case 'x': return Value(Data{text});
    default: return std::nullopt;
    }
}

std::optional<UserDefaults::Value> UserDefaults::object(const std::string& key) const
{
    bool bFailed = false;
    return object(key, bFailed);
}

std::optional<UserDefaults::Value> UserDefaults::object(const std::string& key, bool& bFailed) const
{
    // A value the store could not read answers as the default does; a value set from that answer
    // is not written over the one stored, which the store refuses until it has read it.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::optional<std::vector<uint8_t>> block = m_pStore->read(kKeyPrefix + key, bFailed)) {
        if (std::optional<Value> value = decode(std::string(block->begin(), block->end())))
            return value;
    }
    auto it = m_defaults.find(key);
    if (it != m_defaults.end())
        return it->second;
    return std::nullopt;
}

void UserDefaults::setObject(const std::string& key, const Value& value)
{
    const std::string block = encode(value);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pStore->put(kKeyPrefix + key, reinterpret_cast<const uint8_t*>(block.data()), block.size()))
        noteUnwritten(kKeyPrefix + key);
}

void UserDefaults::remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pStore->remove(kKeyPrefix + key))
        noteUnwritten(kKeyPrefix + key);
}

void UserDefaults::noteUnwritten(const std::string& storeKey)
{
    // Kept by the store, it is written later (synchronize() waits for it); otherwise it is lost.
    const std::vector<std::string> kept = m_pStore->unwrittenKeys();
    if (!std::binary_search(kept.begin(), kept.end(), storeKey))
        m_bAllWritten = false;
}

void UserDefaults::registerDefaults(const std::map<std::string, Value>& defaults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, value] : defaults)
        m_defaults[key] = value;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    std::optional<Value> value = object(key);
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value))
        return *text;
    if (const auto* integer = std::get_if<int64_t>(&*value))
        return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&*value))
        return number(*real);
    return std::nullopt;
}

bool UserDefaults::boolValue(const std::string& key) const
{
    std::optional<Value> value = object(key);
    if (!value)
        return false;
    if (const auto* flag = std::get_if<bool>(&*value))
        return *flag;
    if (const auto* integer = std::get_if<int64_t>(&*value))
        return *integer != 0;
    if (const auto* real = std::get_if<double>(&*value))
        return *real != 0;
    if (const auto* text = std::get_if<std::string>(&*value)) {
        const char c = text->empty() ? '\0' : (*text)[0];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

int64_t UserDefaults::integer(const std::string& key) const
{
    std::optional<Value> value = object(key);
    if (!value)
        return 0;
    if (const auto* integer = std::get_if<int64_t>(&*value))
        return *integer;
    if (const auto* flag = std::get_if<bool>(&*value))
        return *flag ? 1 : 0;
    if (const auto* real = std::get_if<double>(&*value)) {
        if (!(*real > -9.2e18 && *real < 9.2e18))
            return *real > 0 ? INT64_MAX : (*real < 0 ? INT64_MIN : 0);
        return static_cast<int64_t>(*real);
    }
    if (const auto* text = std::get_if<std::string>(&*value))
        return std::strtoll(text->c_str(), nullptr, 10);
    return 0;
}

double UserDefaults::doubleValue(const std::string& key) const
{
    std::optional<Value> value = object(key);
    if (!value)
        return 0;
    if (const auto* real = std::get_if<double>(&*value))
        return *real;
    if (const auto* integer = std::get_if<int64_t>(&*value))
        return static_cast<double>(*integer);
    if (const auto* flag = std::get_if<bool>(&*value))
        return *flag ? 1 : 0;
    if (const auto* date = std::get_if<Date>(&*value))
        return date->m_fSeconds;
    if (const auto* text = std::get_if<std::string>(&*value))
        return parseDouble(*text).value_or(0);
    return 0;
}

std::optional<UserDefaults::Date> UserDefaults::date(const std::string& key) const
{
    std::optional<Value> value = object(key);
    if (value) {
        if (const auto* date = std::get_if<Date>(&*value))
            return *date;
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::data(const std::string& key) const
{
    std::optional<Value> value = object(key);
    if (value) {
        if (const auto* data = std::get_if<Data>(&*value))
            return data->m_sBytes;
    }
    return std::nullopt;
}

bool UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pStore->flush(true) && m_bAllWritten;
}

} // namespace platform
