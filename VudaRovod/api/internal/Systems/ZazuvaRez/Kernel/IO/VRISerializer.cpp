// The serializer base: keys, scopes and string series.
#include "VRISerializer.h"

#include "Common/VRAssert.h"
#include "Common/VRLog.h"

// Holds the shared half of all serializers: the scope stack, and the io forms that reduce to the
// virtual value slots. Scopes are pushed and popped in pairs, normally by a Scope guard, and key
// names are turned into key objects by createKey, which a subclass may replace. One series
// function serves both reading and writing, branching on isReading.
VR_IMPLEMENT_RTTI(VRISerializer, VRSmartObject)
VR_IMPLEMENT_RTTI(VRInputSerializer, VRISerializer)
VR_IMPLEMENT_RTTI(VROutputSerializer, VRISerializer)

namespace {
// Registered by name only: no class of this name has behaviour.
const VRRTTI sDictionaryWriterRTTI("VRDictionaryWriter", &VROutputSerializer::s_RTTI, nullptr);
} // namespace

VRISerializer::Scope::Scope(VRISerializer* serializer, const char* name, bool isSeries)
{
    // Without a name m_pSerializer stays null, which is how the destructor knows there is nothing
    // to pop.
    if (name) {
        m_pSerializer = serializer;
        m_pSerializer->pushScope(name, isSeries);
    }
}

VRISerializer::Scope::~Scope()
{
    if (m_pSerializer)
        m_pSerializer->popScope();
}

VRPointer<VRISerializerKey> VRISerializer::createKey(const char* name) const
{
    return VRPointer<VRISerializerKey>(new StringKey(name));
}

void VRISerializer::serializeNumElementsInScopeSeries(unsigned int& count)
{
    io("num_elements", count);
}

void VRISerializer::onScopePushed(VRISerializerKey*) {}

void VRISerializer::onScopePopped(VRISerializerKey*) {}

VRPointer<VRISerializer> VRISerializer::createSerializerForInnerStreamOfType(const VRRTTI*)
{
    // With a count of zero the returned pointer would be the only owner, and releasing it would
    // destroy this serializer while it is still in use.
    VR_ASSERT(GetRefCount() > 0);
    return VRPointer<VRISerializer>(this);
}

void VRISerializer::storeInnerStreamOfType(VRISerializer*, const VRRTTI*) {}

void VRISerializer::io(const char* name, VRHashedString& value)
{
    unsigned int hash = value.getHash();
    io(name, hash);
    // When a reader finds nothing, hash still holds the old value, so the same hash goes back in.
    value = VRHashedString::fromHash(hash);
}

void VRISerializer::io(const char* name, const std::string& value)
{
    VR_ASSERT(!isReading());
    std::string copy = value;
    io(name, copy);
}

void VRISerializer::io(const char* name, const char* value)
{
    VR_ASSERT(!isReading());
    std::string copy = value ? value : "";
    io(name, copy);
}

void VRISerializer::pushScope(const char* name, bool isSeries)
{
    ScopeDescriptor descriptor;
    descriptor.m_pKey = createKey(name);
    descriptor.m_bSeries = isSeries;
    m_scopes.push_back(descriptor);
    // The hook runs with the new scope already on the stack; onScopePopped runs once its scope is
    // gone.
    onScopePushed(descriptor.m_pKey.get());
}

void VRISerializer::popScope()
{
    VR_ASSERT(!m_scopes.empty());
    // This reference keeps the key alive for the hook after pop_back drops the stack's own.
    VRPointer<VRISerializerKey> key = m_scopes.back().m_pKey;
    m_scopes.pop_back();
    onScopePopped(key.get());
}

bool VRISerializer::isCurrentScopeASeries() const
{
    return !m_scopes.empty() && m_scopes.back().m_bSeries;
}

void VRISerializer::serialize(const char* seriesName, const char* elementName, std::vector<std::string>& items)
{
    Scope series(this, seriesName, true);
    unsigned int count = static_cast<unsigned int>(items.size());
    serializeNumElementsInScopeSeries(count);
    if (isReading()) {
        // The bound is applied before reserve, so a claimed count of 1000000 with 3 elements
        // available reserves and reads 3.
        const size_t available = maxElementsInCurrentScope();
        if (count > available) {
            VRLog("series '%s' claims %u elements but holds at most %zu", seriesName, count, available);
            count = static_cast<unsigned int>(available);
        }
        items.clear();
        items.reserve(count);
    }
    for (unsigned int i = 0; i < count; ++i) {
        std::string item;
        if (!isReading())
            item = items[i];
        // If a reader finds no value, item stays empty and is still appended, so the vector ends
        // up with count entries.
        io(elementName, item);
        if (isReading())
            items.push_back(std::move(item));
    }
}
