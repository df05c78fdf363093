// Keyed archiving: an object graph written as a block of bytes of our own format and read back.
// Values are stored by key inside each archived object: objects (text, numbers, bytes, arrays,
// dictionaries and objects that code themselves), truth values, integers and doubles. Reading is
// forgiving per value and strict per block: a missing key or one holding another kind reads as
// null, 0 or false, while a damaged block (wrong magic, checksum, truncation, unknown tags,
// nesting too deep) reads as nothing at all.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// An object class that archives itself. Its class must be made by name (ClassInfo with a
// factory); reading creates a default object and asks it to read its keys.
class KeyedCoding {
public:
    virtual ~KeyedCoding() = default;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
    // False refuses the values read: the object reads as null.
    virtual bool initWithCoder(const KeyedUnarchiver& coder) = 0;
};

namespace keyed {

// The block: a 16-byte header, then the root value. Integers are little-endian.
struct Header {
    uint8_t magic[4];      // "RVKA"
    uint8_t version;       // 1
    uint8_t reserved[3];   // 0
    uint8_t bodySize[4];   // bytes after the header
    uint8_t bodyCrc32[4];  // CRC-32 (zlib's) of those bytes
};
static_assert(sizeof(Header) == 16, "the archive header is 16 bytes");

// Value tags: the first byte of every value.
enum Tag : uint8_t {
    kNull = 'n',
    kFalse = 'f',
    kTrue = 't',
    kInteger = 'i',     // 8 bytes, two's complement
    kDouble = 'd',      // 8 bytes, IEEE 754 bits
    kString = 's',      // 4-byte length, UTF-8 bytes
    kData = 'x',        // 4-byte length, bytes
    kArray = 'a',       // 4-byte count, values
    kDictionary = 'm',  // 4-byte count, (key text, value) pairs in key order
    kObject = 'o',      // class name text, 4-byte count, (key text, value) pairs in coding order
};

constexpr uint8_t kVersion = 1;
constexpr int kMaxDepth = 64;               // nested containers and objects
constexpr size_t kMaxBlockSize = 64u << 20;  // bytes

struct Node;  // one value of a block, as read or as about to be written

// The header is sound and the body's size and checksum match (the values are not read).
bool hasSoundHeader(std::string_view block);
// A header for a body, so that tools and tests can wrap bodies of their own.
std::string headerFor(std::string_view body);

} // namespace keyed

// Writes one root object. Inside encodeWithCoder the calls add keys to the object being written;
// a key written twice keeps its first place and its last value.
class KeyedArchiver {
public:
    KeyedArchiver() = default;
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // The block of a root object (which may be a plain value such as a String or an Array). An
    // object that is neither a value nor KeyedCoding is written as null.
    static std::string archivedDataWithRootObject(const Object* root);

    void encodeObject(std::string_view key, const Object* object);
    void encodeBool(std::string_view key, bool value);
    void encodeInteger(std::string_view key, int64_t value);
    void encodeDouble(std::string_view key, double value);

private:
    void put(std::string_view key, std::unique_ptr<keyed::Node> value);
    std::unique_ptr<keyed::Node> nodeFor(const Object* object);

    std::vector<keyed::Node*> m_stack;  // the objects being written, innermost last (borrowed)
};

// Reads one block. Object classes are made only from the list the caller allows (a class named
// in the block that is not on the list, or not KeyedCoding, reads as null), so stored bytes
// cannot choose what gets created.
class KeyedUnarchiver {
public:
    using Allowed = std::initializer_list<const ClassInfo*>;

    // The root object, or null for a damaged block or a root that reads as null.
    static Ref<Object> unarchiveObjectWithData(std::string_view block, Allowed allowed = {});
    // The root of the body alone (no header), for the fuzzer and tools; null when damaged.
    static Ref<Object> unarchiveBody(std::string_view body, Allowed allowed = {});

    bool containsValueForKey(std::string_view key) const;
    Ref<Object> decodeObject(std::string_view key) const;   // null when missing or not an object
    bool decodeBool(std::string_view key) const;            // false unless a truth value
    int64_t decodeInteger(std::string_view key) const;      // 0 unless an integer
    double decodeDouble(std::string_view key) const;        // 0 unless a double
    // A text object's value, or nothing (null, missing or another kind).
    std::optional<std::string> decodeString(std::string_view key) const;

private:
    KeyedUnarchiver(const keyed::Node& object, const std::vector<const ClassInfo*>& allowed, int depth)
        : m_object(object), m_allowed(allowed), m_nDepth(depth) {}
    const keyed::Node* find(std::string_view key) const;
    static Ref<Object> build(const keyed::Node& node, const std::vector<const ClassInfo*>& allowed, int depth);
    static Ref<Object> unarchive(std::string_view body, Allowed allowed);

    const keyed::Node& m_object;                         // the object whose keys are read (borrowed)
    const std::vector<const ClassInfo*>& m_allowed;  // borrowed for the read
    int m_nDepth;
};

} // namespace platform
