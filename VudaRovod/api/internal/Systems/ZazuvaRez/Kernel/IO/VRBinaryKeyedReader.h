// Readers of the binary keyed stream. The whole stream is checked and indexed up front, so a
// truncated or garbled stream is refused before any value is handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Kernel/IO/VRISerializer.h"

class VRBinaryKeyedReader : public VRInputSerializer {
    VR_DECLARE_RTTI
public:
    VRBinaryKeyedReader() { setSerializeResourcesExternally(false); }

    // Parses and indexes a whole stream (the bytes are copied). False, with one log line,
    // when the stream is truncated, garbled or has bytes after its end; nothing can be read then.
    bool initialize(const uint8_t* bytes, size_t length);
    // True after a successful initialize until a value was found with the wrong size.
    bool isValid() const { return m_bParsed && !m_bMismatch; }

    bool supportsKeys() const override { return true; }

    void nviIo(VRISerializerKey* key, bool& value) override;
    void nviIo(VRISerializerKey* key, int& value) override;
    void nviIo(VRISerializerKey* key, unsigned int& value) override;
    void nviIo(VRISerializerKey* key, long long& value) override;
    void nviIo(VRISerializerKey* key, float& value) override;
    void nviIo(VRISerializerKey* key, double& value) override;
    void nviIo(VRISerializerKey* key, std::string& value) override;
    void nviIo(VRISerializerKey* key, VRData& value) override;

    void onScopePushed(VRISerializerKey* key) override;
    void onScopePopped(VRISerializerKey* key) override;

    // Reads "___type" and answers the record registered under that hash, or null.
    const VRRTTI* beginDecodeType() override;
    void endDecodeType() override {}
    void beginEncodeType(const VRRTTI*) override {}
    void endEncodeType() override {}

protected:
    size_t maxElementsInCurrentScope() const override;
    // The bytes of a key as written in the stream, and the parsing of one from the stream.
    virtual std::string encodeKey(VRISerializerKey* key) const;
    virtual bool parseKey(const uint8_t*& cursor, const uint8_t* end, std::string& key) const;

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kMaxDepth = 256; // deeper nesting is refused as garbled

    struct Node {
        std::string m_sKey;             // key bytes as in the stream
        bool m_bScope = false;
        uint32_t m_nOffset = 0;         // value bytes in m_data
        uint32_t m_nSize = 0;
        std::vector<uint32_t> m_children; // node indices, in stream order
        size_t m_nNextUnread = 0;       // where the next lookup in this scope starts
    };

    bool parse();
    // The child of the current scope with this key, searched from the last match on so that
    // repeated keys come out in stream order; kNone when there is none.
    uint32_t findChild(VRISerializerKey* key, bool scope);
    // The value bytes for the key when they have exactly `size` bytes (0: any size).
    const Node* findValue(VRISerializerKey* key, size_t size);
    // A 4- or 8-byte integer or float value; left unchanged when missing or of another size.
    template <class T>
    void readNumber(VRISerializerKey* key, T& value);

    VRData m_data;              // the whole stream
    std::vector<Node> m_nodes;  // node 0 is the root scope
    std::vector<uint32_t> m_path; // scopes entered, innermost last; kNone for a missing scope
    bool m_bParsed = false;
    bool m_bMismatch = false;
};

class VRBinarySdbmKeyedReader : public VRBinaryKeyedReader {
    VR_DECLARE_RTTI
public:
    VRPointer<VRISerializerKey> createKey(const char* name) const override;

protected:
    std::string encodeKey(VRISerializerKey* key) const override;
    bool parseKey(const uint8_t*& cursor, const uint8_t* end, std::string& key) const override;
};
