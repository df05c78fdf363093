// The keyed archive format: a checked header, then one value tree. Reading parses and validates
// the whole block before any object is made, so a damaged block makes nothing.
#include "coding/KeyedArchive.h"

#include "objects/Values.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace keyed {

// Turns object graphs into checked blocks and back, with a tree of Node values as the halfway form
// in both directions. For writing, nodeFor builds the tree and calls each coding object, whose
// encode calls land in the node on top of m_stack; write flattens the tree and headerFor prepends
// size and checksum. For reading, Parser rebuilds the tree and build makes objects from it,
// handing each coding object a KeyedUnarchiver over its own node. A node owns its children, so the
// root must outlive the readers made from it.
struct Node {
    Tag m_tag = kNull;
    int64_t m_nInteger = 0;
    double m_fDouble = 0.0;
    std::string m_sText;  // string, data, or an object's class name
    std::vector<std::unique_ptr<Node>> m_items;  // array
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> m_fields;  // dictionary or object

    explicit Node(Tag tag) : m_tag(tag) {}
};

namespace {

// Lowest byte first, by shifts, so the bytes are the same whatever the host's own order: 258
// (0x0102) becomes 02 01 00 00.
void putU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void putU64(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void putText(std::string& out, const std::string& text)
{
    putU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// Depth-first, each node as its tag and then its payload, with no end marks: the text "hi" becomes
// 's', 02 00 00 00, 'h', 'i', seven bytes. The recursion is bounded because nodeFor stops nesting
// at kMaxDepth.
void write(std::string& out, const Node& node)
{
    out.push_back(static_cast<char>(node.m_tag));
    switch (node.m_tag) {
    case kInteger: putU64(out, static_cast<uint64_t>(node.m_nInteger)); break;
    case kDouble: {
        uint64_t bits = 0;
        std::memcpy(&bits, &node.m_fDouble, sizeof bits);
        putU64(out, bits);
        break;
    }
    case kString:
    case kData: putText(out, node.m_sText); break;
    case kArray:
        putU32(out, static_cast<uint32_t>(node.m_items.size()));
        for (const auto& item : node.m_items)
            write(out, *item);
        break;
    case kObject: putText(out, node.m_sText); [[fallthrough]];
    case kDictionary:
        putU32(out, static_cast<uint32_t>(node.m_fields.size()));
        for (const auto& [key, value] : node.m_fields) {
            putText(out, key);
            write(out, *value);
        }
        break;
    default: break;
    }
}

uint32_t getU32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint32_t crcOf(std::string_view bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; blocks are far below its limit (kMaxBlockSize).
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return static_cast<uint32_t>(crc);
}

// A recursive-descent reader over the body; any fault makes the whole read fail.
class Parser {
public:
    explicit Parser(std::string_view body) : m_body(body) {}

    std::unique_ptr<Node> root()
    {
        std::unique_ptr<Node> node = value(0);
        if (!node || m_nPos != m_body.size())
            return nullptr;  // trailing bytes are damage too
        return node;
    }

private:
    // m_nPos never passes the end of the body, so the subtraction cannot wrap, and asking about
    // what is left avoids a sum that could.
    bool has(size_t count) const { return m_body.size() - m_nPos >= count; }

    bool u32(uint32_t& value)
    {
        if (!has(4))
            return false;
        value = getU32(reinterpret_cast<const uint8_t*>(m_body.data() + m_nPos));
        m_nPos += 4;
        return true;
    }

    bool u64(uint64_t& value)
    {
        uint32_t low = 0, high = 0;
        if (!u32(low) || !u32(high))
            return false;
        value = uint64_t{high} << 32 | low;
        return true;
    }

    bool text(std::string& out)
    {
        uint32_t size = 0;
        // The length is checked before anything is copied, so a false length of 4 billion
        // allocates nothing.
        if (!u32(size) || !has(size))
            return false;
        out.assign(m_body.data() + m_nPos, size);
        m_nPos += size;
        return true;
    }

    // A count of elements, each at least minBytes long, must fit in what is left.
    bool count(uint32_t& value, size_t minBytes)
    {
        // Dividing avoids the overflow that value * minBytes could have. With 10 bytes left and
        // minBytes 5, a count of 2 passes and 3 is refused, before the caller reserves memory for
        // it.
        return u32(value) && value <= (m_body.size() - m_nPos) / minBytes;
    }

    bool fields(Node& node, int depth, bool sorted)
    {
        uint32_t n = 0;
        // Five is the smallest pair: the four length bytes of an empty key, and a lone tag.
        if (!count(n, 5))  // a key's length and a value's tag
            return false;
        node.m_fields.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            std::string key;
            if (!text(key))
                return false;
            // Strict order rules out duplicates too, so comparing with the last key is enough:
            // "a", "c", "b" fails at "b", and "a", "a" at the second.
            if (sorted && !node.m_fields.empty() && !(node.m_fields.back().first < key))
                return false;  // dictionaries are written in strict key order
            if (!sorted && std::any_of(node.m_fields.begin(), node.m_fields.end(),
                                       [&](const auto& field) { return field.first == key; }))
                return false;  // an object's keys are unique
            std::unique_ptr<Node> item = value(depth + 1);
            if (!item)
                return false;
            node.m_fields.emplace_back(std::move(key), std::move(item));
        }
        return true;
    }

    // Reads one value and, through itself and fields, all it contains. A null pointer means damage
    // and is passed up to root; a stored null is a Node tagged kNull, so the two cannot be
    // confused.
    std::unique_ptr<Node> value(int depth)
    {
        // Depths 0 to 64 are accepted, which bounds the recursion, and so the call stack, whatever
        // the block holds.
        if (depth > kMaxDepth || !has(1))
            return nullptr;
        const Tag tag = static_cast<Tag>(static_cast<uint8_t>(m_body[m_nPos++]));
        auto node = std::make_unique<Node>(tag);
        switch (tag) {
        case kNull:
        case kFalse:
        case kTrue: return node;
        case kInteger: {
            uint64_t bits = 0;
            if (!u64(bits))
                return nullptr;
            node->m_nInteger = static_cast<int64_t>(bits);
            return node;
        }
        case kDouble: {
            uint64_t bits = 0;
            if (!u64(bits))
                return nullptr;
            std::memcpy(&node->m_fDouble, &bits, sizeof bits);
            return node;
        }
        case kString:
        case kData:
            if (!text(node->m_sText))
                return nullptr;
            return node;
        case kArray: {
            uint32_t n = 0;
            if (!count(n, 1))
                return nullptr;
            node->m_items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                std::unique_ptr<Node> item = value(depth + 1);
                if (!item)
                    return nullptr;
                node->m_items.push_back(std::move(item));
            }
            return node;
        }
        case kDictionary:
            if (!fields(*node, depth, true))
                return nullptr;
            return node;
        case kObject:
            // An empty class name is damage and fails the whole block, whereas a name that is not
            // on the allowed list only makes that one object null later, in build.
            if (!text(node->m_sText) || node->m_sText.empty() || !fields(*node, depth, false))
                return nullptr;
            return node;
        default: return nullptr;  // an unknown tag
        }
    }

    std::string_view m_body;
    size_t m_nPos = 0;
};

} // namespace

bool hasSoundHeader(std::string_view block)
{
    // This must come first: the memcpy and substr below rely on a whole header being present.
    if (block.size() < sizeof(Header) || block.size() > kMaxBlockSize)
        return false;
    Header header;
    std::memcpy(&header, block.data(), sizeof header);
    if (std::memcmp(header.magic, "RVKA", 4) != 0 || header.version != kVersion)
        return false;
    if (header.reserved[0] != 0 || header.reserved[1] != 0 || header.reserved[2] != 0)
        return false;
    const std::string_view body = block.substr(sizeof(Header));
    return getU32(header.bodySize) == body.size() && getU32(header.bodyCrc32) == crcOf(body);
}

// The fields go out in Header's order. For a null root the body is the single byte 'n', so the
// size field is 01 00 00 00 and the whole block is 17 bytes.
std::string headerFor(std::string_view body)
{
    std::string out = "RVKA";
    out.push_back(static_cast<char>(kVersion));
    out.append(3, '\0');
    putU32(out, static_cast<uint32_t>(body.size()));
    putU32(out, crcOf(body));
    return out;
}

} // namespace keyed

using keyed::Node;

// ---- Writing ----

std::unique_ptr<Node> KeyedArchiver::nodeFor(const Object* object)
{
    // A null pointer still gives a node, so callers can dereference the result unchecked, as write
    // does with each item.
    if (object == nullptr)
        return std::make_unique<Node>(keyed::kNull);
    // Plain values are tried before the depth check, so they are still written inside the
    // innermost container allowed.
    if (const auto* text = dynamic_cast<const String*>(object)) {
        auto node = std::make_unique<Node>(keyed::kString);
        node->m_sText = text->value();
        return node;
    }
    if (const auto* number = dynamic_cast<const Number*>(object)) {
        switch (number->kind()) {
        case Number::Kind::Boolean: return std::make_unique<Node>(number->boolValue() ? keyed::kTrue : keyed::kFalse);
        case Number::Kind::Integer: {
            auto node = std::make_unique<Node>(keyed::kInteger);
            node->m_nInteger = number->integerValue();
            return node;
        }
        case Number::Kind::Real: {
            auto node = std::make_unique<Node>(keyed::kDouble);
            node->m_fDouble = number->doubleValue();
            return node;
        }
        }
    }
    if (const auto* data = dynamic_cast<const Data*>(object)) {
        auto node = std::make_unique<Node>(keyed::kData);
        node->m_sText = std::string(data->view());
        return node;
    }
    // Containers and coding objects nest; past the depth a reader accepts (or in a cycle) the
    // rest is written as null.
    if (m_stack.size() >= static_cast<size_t>(keyed::kMaxDepth))
        return std::make_unique<Node>(keyed::kNull);
    if (const auto* array = dynamic_cast<const Array*>(object)) {
        auto node = std::make_unique<Node>(keyed::kArray);
        // The stack holds the node's heap address, which does not change when the unique_ptr is
        // moved. The entry counts towards the depth, and while an array is on top put ignores
        // keys.
        m_stack.push_back(node.get());
        for (const Ref<Object>& item : *array)
            node->m_items.push_back(nodeFor(item.get()));
        m_stack.pop_back();
        return node;
    }
    if (const auto* dictionary = dynamic_cast<const Dictionary*>(object)) {
        auto node = std::make_unique<Node>(keyed::kDictionary);
        m_stack.push_back(node.get());
        // Pairs are appended as they come, so the dictionary must iterate in strict key order for
        // the parser to accept the block.
        for (const auto& [key, value] : *dictionary)
            node->m_fields.emplace_back(key, nodeFor(value.get()));
        m_stack.pop_back();
        return node;
    }
    if (const auto* coding = dynamic_cast<const KeyedCoding*>(object)) {
        auto node = std::make_unique<Node>(keyed::kObject);
        // build looks this name up among the allowed classes, so after a class is renamed its
        // stored objects read as null.
        node->m_sText = object->classInfo().name();
        m_stack.push_back(node.get());
        // Re-enters this archiver: the object's encode calls reach the node just pushed through
        // put, and nested containers push and pop their own nodes in between.
        coding->encodeWithCoder(*this);
        m_stack.pop_back();
        return node;
    }
    return std::make_unique<Node>(keyed::kNull);
}

void KeyedArchiver::put(std::string_view key, std::unique_ptr<Node> value)
{
    if (m_stack.empty() || m_stack.back()->m_tag != keyed::kObject)
        return;  // keys belong to an object being written
    auto& fields = m_stack.back()->m_fields;
    // Replacing in place keeps the keys unique, which the parser demands of an object.
    for (auto& field : fields) {
        if (field.first == key) {
            field.second = std::move(value);
            return;
        }
    }
    fields.emplace_back(std::string(key), std::move(value));
}

void KeyedArchiver::encodeObject(std::string_view key, const Object* object)
{
    // nodeFor runs to its end first and pops whatever it pushed, so put finds the calling object's
    // node on top again.
    put(key, nodeFor(object));
}

void KeyedArchiver::encodeBool(std::string_view key, bool value)
{
    put(key, std::make_unique<Node>(value ? keyed::kTrue : keyed::kFalse));
}

void KeyedArchiver::encodeInteger(std::string_view key, int64_t value)
{
    auto node = std::make_unique<Node>(keyed::kInteger);
    node->m_nInteger = value;
    put(key, std::move(node));
}

void KeyedArchiver::encodeDouble(std::string_view key, double value)
{
    auto node = std::make_unique<Node>(keyed::kDouble);
    node->m_fDouble = value;
    put(key, std::move(node));
}

// The archiver lives for this one call, so its stack starts empty. The body is finished before the
// header, which needs its size and checksum.
std::string KeyedArchiver::archivedDataWithRootObject(const Object* root)
{
    KeyedArchiver archiver;
    std::string body;
    keyed::write(body, *archiver.nodeFor(root));
    return keyed::headerFor(body) + body;
}

// ---- Reading ----

Ref<Object> KeyedUnarchiver::unarchive(std::string_view body, Allowed allowed)
{
    // Whole blocks have passed this check in hasSoundHeader; unarchiveBody arrives here without
    // it.
    if (body.size() > keyed::kMaxBlockSize)
        return nullptr;
    std::unique_ptr<Node> root = keyed::Parser(body).root();
    if (!root)
        return nullptr;
    // This copy lives until build returns, which the readers rely on, as they only borrow the
    // list.
    const std::vector<const ClassInfo*> classes(allowed);
    return build(*root, classes, 0);
}

Ref<Object> KeyedUnarchiver::unarchiveObjectWithData(std::string_view block, Allowed allowed)
{
    if (!keyed::hasSoundHeader(block))
        return nullptr;
    return unarchive(block.substr(sizeof(keyed::Header)), allowed);
}

Ref<Object> KeyedUnarchiver::unarchiveBody(std::string_view body, Allowed allowed)
{
    return unarchive(body, allowed);
}

// Makes the object for one node. Containers recurse directly, and coding objects come back here
// through their reader's decodeObject. The parser has already bounded the nesting. Null stands for
// a stored null as well as for a refused object.
Ref<Object> KeyedUnarchiver::build(const Node& node, const std::vector<const ClassInfo*>& allowed, int depth)
{
    switch (node.m_tag) {
    case keyed::kFalse: return Number::fromBool(false);
    case keyed::kTrue: return Number::fromBool(true);
    case keyed::kInteger: return Number::fromInteger(node.m_nInteger);
    case keyed::kDouble: return Number::fromDouble(node.m_fDouble);
    case keyed::kString: return String::make(node.m_sText);
    case keyed::kData: return Data::make(node.m_sText);
    case keyed::kArray: {
        Ref<Array> array = Array::make();
        for (const auto& item : node.m_items)
            array->add(build(*item, allowed, depth + 1));
        return array;
    }
    case keyed::kDictionary: {
        Ref<Dictionary> dictionary = Dictionary::make();
        for (const auto& [key, value] : node.m_fields)
            dictionary->set(key, build(*value, allowed, depth + 1));
        return dictionary;
    }
    case keyed::kObject: {
        const auto it = std::find_if(allowed.begin(), allowed.end(),
                                     [&](const ClassInfo* cls) { return cls != nullptr && cls->name() == node.m_sText; });
        // Only this object turns null; its container and its siblings are still built.
        if (it == allowed.end())
            return nullptr;
        Ref<Object> object = (*it)->create();
        auto* coding = dynamic_cast<KeyedCoding*>(object.get());
        if (coding == nullptr)
            return nullptr;
        // The reader borrows the node and the list and ends with this case, so initWithCoder must
        // not keep a reference to it.
        const KeyedUnarchiver reader(node, allowed, depth + 1);
        if (!coding->initWithCoder(reader))
            return nullptr;
        return object;
    }
    default: return nullptr;
    }
}

const Node* KeyedUnarchiver::find(std::string_view key) const
{
    for (const auto& [name, value] : m_object.m_fields) {
        if (name == key)
            return value.get();
    }
    return nullptr;
}

// True for a stored null too, which decodeObject cannot tell from a missing key.
bool KeyedUnarchiver::containsValueForKey(std::string_view key) const
{
    return find(key) != nullptr;
}

// Runs build afresh on each call. Plain values work as well: a key written by encodeInteger comes
// back as a Number.
Ref<Object> KeyedUnarchiver::decodeObject(std::string_view key) const
{
    const Node* node = find(key);
    return node != nullptr ? build(*node, m_allowed, m_nDepth) : nullptr;
}

// Kinds are not converted: a stored integer 1 reads as false here, and a stored true reads as 0 in
// decodeInteger.
bool KeyedUnarchiver::decodeBool(std::string_view key) const
{
    const Node* node = find(key);
    return node != nullptr && node->m_tag == keyed::kTrue;
}

int64_t KeyedUnarchiver::decodeInteger(std::string_view key) const
{
    const Node* node = find(key);
    return node != nullptr && node->m_tag == keyed::kInteger ? node->m_nInteger : 0;
}

double KeyedUnarchiver::decodeDouble(std::string_view key) const
{
    const Node* node = find(key);
    return node != nullptr && node->m_tag == keyed::kDouble ? node->m_fDouble : 0.0;
}

std::optional<std::string> KeyedUnarchiver::decodeString(std::string_view key) const
{
    const Node* node = find(key);
    if (node == nullptr || node->m_tag != keyed::kString)
        return std::nullopt;
    return node->m_sText;
}

} // namespace platform
