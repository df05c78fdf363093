// Binary keyed readers: validate, index, then answer keyed lookups scope by scope.
#include "VRBinaryKeyedReader.h"

#include "Common/VRLog.h"
#include "Kernel/IO/VRBinaryKeyedFormat.h"

// Turns a copied stream into a flat array of nodes and answers typed reads from it. Parsing checks
// the whole structure and links children by index; scope pushes and pops then move a path through
// that tree, and each read searches the children of the innermost scope. A missing value leaves
// the caller's variable unchanged, and a value of the wrong size also makes the reader invalid.
// Initialisation must come first, and lookups move a per-scope position, so the order of reads
// matters for repeated keys. The sdbm variant changes only how keys are made, encoded and parsed.
VR_IMPLEMENT_RTTI(VRBinaryKeyedReader, VRInputSerializer)
VR_IMPLEMENT_RTTI(VRBinarySdbmKeyedReader, VRBinaryKeyedReader)

using namespace VRBinaryKeyedFormat;

bool VRBinaryKeyedReader::initialize(const uint8_t* bytes, size_t length)
{
    m_data.assign(bytes, bytes + length);
    m_nodes.clear();
    m_path.clear();
    m_bMismatch = false;
    // Node offsets and sizes are 32-bit, so a longer stream is refused before any of them could be
    // cut short.
    m_bParsed = length <= UINT32_MAX && parse();
    if (!m_bParsed) {
        VRLog("binary keyed stream of %zu bytes is truncated or garbled", length);
        // A failed parse may leave nodes behind. The path is still empty then, because parse()
        // fills it only on success, so lookups find nothing.
        m_nodes.clear();
        m_data.clear();
    }
    return m_bParsed;
}

bool VRBinaryKeyedReader::parse()
{
    const uint8_t* const begin = m_data.data();
    const uint8_t* const end = begin + m_data.size();
    const uint8_t* cursor = begin;

    VRPointer<VRISerializerKey> rootKey = createKey("root");
    std::string key;
    // The root name is compared in this reader's own key encoding, as both createKey() and
    // encodeKey() are virtual.
    if (cursor == end || *cursor++ != kScopeBegin || !parseKey(cursor, end, key) || key != encodeKey(rootKey.get()))
        return false;
    m_nodes.emplace_back();
    m_nodes[0].m_sKey = key;
    m_nodes[0].m_bScope = true;

    // Indices of the scopes still open, innermost last. The root's end marker empties the stack
    // and ends the loop.
    std::vector<uint32_t> open{0};
    while (!open.empty()) {
        if (cursor == end)
            return false;
        const uint8_t marker = *cursor++;
        if (marker == kScopeEnd) {
            open.pop_back();
            continue;
        }
        if (marker != kScopeBegin && marker != kValue)
            return false;
        if (!parseKey(cursor, end, key))
            return false;
        Node node;
        node.m_sKey = key;
        if (marker == kScopeBegin) {
            // The root counts towards the limit, so at most 255 scopes nest below it.
            if (open.size() >= kMaxDepth)
                return false;
            node.m_bScope = true;
        } else {
            if (end - cursor < 4)
                return false;
            const uint32_t size = loadLittleEndian32(cursor);
            cursor += 4;
            // Compares with the bytes left instead of advancing the cursor first, which could
            // carry it past the buffer.
            if (static_cast<size_t>(end - cursor) < size)
                return false;
            node.m_nOffset = static_cast<uint32_t>(cursor - begin);
            node.m_nSize = size;
            cursor += size;
        }
        // The position push_back is about to give the node. Indices are kept rather than pointers,
        // because growing the vector moves the nodes.
        const uint32_t index = static_cast<uint32_t>(m_nodes.size());
        m_nodes[open.back()].m_children.push_back(index);
        m_nodes.push_back(std::move(node));
        if (marker == kScopeBegin)
            open.push_back(index);
    }
    // The root scope has ended, so leftover bytes mean the stream is garbled.
    if (cursor != end)
        return false;
    m_path.push_back(0);
    return true;
}

std::string VRBinaryKeyedReader::encodeKey(VRISerializerKey* key) const
{
    // Drops the length byte because parseKey() stores keys without it. Long names are cut as the
    // writer cuts them, so they still match.
    return encodeStringKey(key->getAsString()).substr(1);
}

bool VRBinaryKeyedReader::parseKey(const uint8_t*& cursor, const uint8_t* end, std::string& key) const
{
    if (cursor == end)
        return false;
    const size_t length = *cursor++;
    if (static_cast<size_t>(end - cursor) < length)
        return false;
    key.assign(reinterpret_cast<const char*>(cursor), length);
    cursor += length;
    return true;
}

uint32_t VRBinaryKeyedReader::findChild(VRISerializerKey* key, bool scope)
{
    if (m_path.empty() || m_path.back() == kNone)
        return kNone;
    Node& parent = m_nodes[m_path.back()];
    const std::string wanted = encodeKey(key);
    const size_t count = parent.m_children.size();
    for (size_t step = 0; step < count; ++step) {
        // Starts after the last match and wraps once round: with 3 children and a start of 2,
        // positions 2, 0 and 1 are tried.
        const size_t position = (parent.m_nNextUnread + step) % count;
        const Node& child = m_nodes[parent.m_children[position]];
        if (child.m_bScope == scope && child.m_sKey == wanted) {
            // May equal the count, which the modulo above wraps. With two children of the same
            // key, successive lookups give 0, 1, then 0 again.
            parent.m_nNextUnread = position + 1;
            return parent.m_children[position];
        }
    }
    return kNone;
}

const VRBinaryKeyedReader::Node* VRBinaryKeyedReader::findValue(VRISerializerKey* key, size_t size)
{
    const uint32_t index = findChild(key, false);
    if (index == kNone)
        return nullptr;
    const Node& node = m_nodes[index];
    if (size != 0 && node.m_nSize != size) {
        // Only the first mismatch since initialize() is logged.
        if (!m_bMismatch)
            VRLog("binary value '%s' has %u bytes, expected %zu", key->getAsString(), node.m_nSize, size);
        m_bMismatch = true;
        return nullptr;
    }
    return &node;
}

void VRBinaryKeyedReader::nviIo(VRISerializerKey* key, bool& value)
{
    // Asking for exactly one byte keeps an empty value from being indexed here.
    if (const Node* node = findValue(key, 1))
        value = m_data[node->m_nOffset] != 0;
}

template <class T>
void VRBinaryKeyedReader::readNumber(VRISerializerKey* key, T& value)
{
    if (const Node* node = findValue(key, sizeof(T)))
        value = loadNumber<T>(&m_data[node->m_nOffset]);
}

void VRBinaryKeyedReader::nviIo(VRISerializerKey* key, int& value) { readNumber(key, value); }
void VRBinaryKeyedReader::nviIo(VRISerializerKey* key, unsigned int& value) { readNumber(key, value); }
void VRBinaryKeyedReader::nviIo(VRISerializerKey* key, long long& value) { readNumber(key, value); }
void VRBinaryKeyedReader::nviIo(VRISerializerKey* key, float& value) { readNumber(key, value); }
void VRBinaryKeyedReader::nviIo(VRISerializerKey* key, double& value) { readNumber(key, value); }

void VRBinaryKeyedReader::nviIo(VRISerializerKey* key, std::string& value)
{
    // Size 0 accepts any length, so a stored empty string does overwrite the caller's value,
    // unlike a missing one.
    if (const Node* node = findValue(key, 0))
        value.assign(reinterpret_cast<const char*>(m_data.data()) + node->m_nOffset, node->m_nSize);
}

void VRBinaryKeyedReader::nviIo(VRISerializerKey* key, VRData& value)
{
    if (const Node* node = findValue(key, 0))
        value.assign(m_data.begin() + node->m_nOffset, m_data.begin() + node->m_nOffset + node->m_nSize);
}

void VRBinaryKeyedReader::onScopePushed(VRISerializerKey* key)
{
    // A missing scope is still entered, so that pushes and pops stay balanced; reads in it find nothing.
    m_path.push_back(findChild(key, true));
}

void VRBinaryKeyedReader::onScopePopped(VRISerializerKey*)
{
    // The root entry stays, so one pop too many leaves later reads in the root scope.
    if (m_path.size() > 1)
        m_path.pop_back();
}

const VRRTTI* VRBinaryKeyedReader::beginDecodeType()
{
    // Stays 0 when the value is missing or has the wrong size, which gives null. A hash with no
    // registered record gives null too.
    unsigned int hash = 0;
    io("___type", hash);
    return hash ? VRRTTIRepository::Instance()->getType(VRSdbmHashedString::fromHash(hash)) : nullptr;
}

size_t VRBinaryKeyedReader::maxElementsInCurrentScope() const
{
    if (m_path.empty() || m_path.back() == kNone)
        return 0;
    // Values and nested scopes both count, whatever their keys and whether or not they were read.
    return m_nodes[m_path.back()].m_children.size();
}

VRPointer<VRISerializerKey> VRBinarySdbmKeyedReader::createKey(const char* name) const
{
    return VRPointer<VRISerializerKey>(new VRSdbmSerializerKey(name));
}

std::string VRBinarySdbmKeyedReader::encodeKey(VRISerializerKey* key) const
{
    return encodeSdbmKey(sdbmHashOf(key));
}

bool VRBinarySdbmKeyedReader::parseKey(const uint8_t*& cursor, const uint8_t* end, std::string& key) const
{
    if (end - cursor < 4)
        return false;
    // The four bytes stay in stream order, which is the little-endian form encodeSdbmKey()
    // produces for the comparison.
    key.assign(reinterpret_cast<const char*>(cursor), 4);
    cursor += 4;
    return true;
}
