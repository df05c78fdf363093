// The keyed serializer: one io(name, field) function per data class both writes and reads it.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Common/VRPointer.h"
#include "Common/VRSdbmHashedString.h"
#include "Kernel/IO/VRData.h"
#include "Kernel/IO/VRISerializerKey.h"

class VRISerializer : public VRSmartObject {
    VR_DECLARE_RTTI
public:
    using StringKey = VRStringSerializerKey;

    struct ScopeDescriptor {
        VRPointer<VRISerializerKey> m_pKey;
        bool m_bSeries = false; // the scope is a list whose elements share one name
    };

    // Opens a scope for its lifetime. A null name makes a guard that does nothing, so a data
    // class can write its fields inside its own scope or flat into the caller's.
    class Scope {
    public:
        Scope(VRISerializer* serializer, const char* name, bool isSeries = false);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        VRISerializer* m_pSerializer = nullptr; // borrowed; null when no scope was opened
    };

    VRISerializer() = default;
    ~VRISerializer() override = default;

    virtual bool supportsKeys() const = 0;
    virtual bool isReading() const = 0;
    virtual VRPointer<VRISerializerKey> createKey(const char* name) const;

    // Value slots. A reader leaves the value unchanged when it finds nothing for the key.
    virtual void nviIo(VRISerializerKey* key, bool& value) = 0;
    virtual void nviIo(VRISerializerKey* key, int& value) = 0;
    virtual void nviIo(VRISerializerKey* key, unsigned int& value) = 0;
    virtual void nviIo(VRISerializerKey* key, long long& value) = 0;
    virtual void nviIo(VRISerializerKey* key, float& value) = 0;
    virtual void nviIo(VRISerializerKey* key, double& value) = 0;
    virtual void nviIo(VRISerializerKey* key, std::string& value) = 0;
    virtual void nviIo(VRISerializerKey* key, VRData& value) = 0;

    // The element count of the innermost series: written, or replaced by what is read.
    virtual void serializeNumElementsInScopeSeries(unsigned int& count);
    virtual void onScopePushed(VRISerializerKey* key);
    virtual void onScopePopped(VRISerializerKey* key);

    virtual const VRRTTI* beginDecodeType() = 0;
    virtual void endDecodeType() = 0;
    virtual void beginEncodeType(const VRRTTI* type) = 0;
    virtual void endEncodeType() = 0;

    // By default inner streams are written inline: the serializer itself is returned. The
    // serializer must then be held by a VRPointer somewhere else.
    virtual VRPointer<VRISerializer> createSerializerForInnerStreamOfType(const VRRTTI* type);
    virtual void storeInnerStreamOfType(VRISerializer* inner, const VRRTTI* type);

    void io(const char* name, bool& value) { ioWithKey(name, value); }
    void io(const char* name, int& value) { ioWithKey(name, value); }
    void io(const char* name, unsigned int& value) { ioWithKey(name, value); }
    void io(const char* name, long long& value) { ioWithKey(name, value); }
    void io(const char* name, float& value) { ioWithKey(name, value); }
    void io(const char* name, double& value) { ioWithKey(name, value); }
    void io(const char* name, std::string& value) { ioWithKey(name, value); }
    void io(const char* name, VRData& value) { ioWithKey(name, value); }
    // A hashed string goes as its 32-bit hash.
    void io(const char* name, VRHashedString& value);
    // Write-only forms for values the caller does not keep.
    void io(const char* name, const std::string& value);
    void io(const char* name, const char* value);

    void pushScope(const char* name, bool isSeries);
    void popScope();
    bool isCurrentScopeASeries() const;
    const std::vector<ScopeDescriptor>& getActiveScopes() const { return m_scopes; }

    void setSerializeResourcesExternally(bool external) { m_bSerializeResourcesExternally = external; }
    bool getSerializeResourcesExternally() const { return m_bSerializeResourcesExternally; }

    // A series of strings: count, then each item under the element name. A reader replaces
    // the vector's content with what it finds.
    void serialize(const char* seriesName, const char* elementName, std::vector<std::string>& items);

protected:
    // Upper bound of elements a reader can still deliver in the innermost scope, so that a
    // garbled count cannot make it append without end. Writers have no bound.
    virtual size_t maxElementsInCurrentScope() const { return std::numeric_limits<size_t>::max(); }

private:
    template <class T>
    void ioWithKey(const char* name, T& value)
    {
        VRPointer<VRISerializerKey> key = createKey(name);
        nviIo(key.get(), value);
    }

    std::vector<ScopeDescriptor> m_scopes;      // active scopes, innermost last
    bool m_bSerializeResourcesExternally = true;
};

class VRInputSerializer : public VRISerializer {
    VR_DECLARE_RTTI
public:
    bool isReading() const override { return true; }
};

class VROutputSerializer : public VRISerializer {
    VR_DECLARE_RTTI
public:
    bool isReading() const override { return false; }
};
