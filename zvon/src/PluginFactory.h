// The plug-in registry of one system: registered copies of codec, DSP and output descriptions,
// each with a handle unique across the three kinds, codecs ordered by probe priority.
//
// Instances are made from a registered description by the classes that know how to build
// them (the codec base, the DSP unit base, the output base); allocPlugin gives them their
// zeroed pool memory of at least the description's object size.
#pragma once

#include "CodecDescription.h"
#include "DSPDescription.h"
#include "LinkedListNode.h"
#include "MemPool.h"
#include "OutputDescription.h"
#include "ZvonResult.h"

namespace ZVON {

class SystemI;

class PluginFactory {
public:
    static constexpr int kPluginPathLength = 256;

    PluginFactory() = default;
    ~PluginFactory();
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    // A registry in pool memory; ZVON_ERR_MEMORY when there is none left.
    static ZVON_RESULT create(SystemI* system, PluginFactory** factory);
    // Unloads every codec, then every DSP, then every output, and frees the registry.
    ZVON_RESULT release();

    void setSystem(SystemI* system) { m_pSystem = system; }
    SystemI* getSystem() const { return m_pSystem; }
    // ZVON_ERR_INVALID_PARAM for a path of 256 characters or more (or null).
    ZVON_RESULT setPluginPath(const char* path);
    const char* getPluginPath() const { return m_sPluginPath; }

    // Copy the description into a new entry and report its handle (handle may be null).
    // Codecs are ordered by ascending priority, equal priorities in registration order; DSPs
    // and outputs keep registration order. ZVON_ERR_INVALID_PARAM for a null description,
    // ZVON_ERR_MEMORY when the copy cannot be made (nothing is registered then).
    ZVON_RESULT registerCodec(const ZVON_CODEC_DESCRIPTION_EX* description, unsigned int* handle,
                              unsigned int priority);
    ZVON_RESULT registerDSP(const ZVON_DSP_DESCRIPTION_EX* description, unsigned int* handle);
    ZVON_RESULT registerOutput(const ZVON_OUTPUT_DESCRIPTION_EX* description, unsigned int* handle);

    ZVON_RESULT getNumCodecs(int* count) const;
    ZVON_RESULT getNumDSPs(int* count) const;
    ZVON_RESULT getNumOutputs(int* count) const;

    // The handle of the index-th entry in list order; ZVON_ERR_INVALID_PARAM for a null out,
    // a negative index or one past the end.
    ZVON_RESULT getCodecHandle(int index, unsigned int* handle) const;
    ZVON_RESULT getDSPHandle(int index, unsigned int* handle) const;
    ZVON_RESULT getOutputHandle(int index, unsigned int* handle) const;

    // The registered copy with that handle (owned by the registry); ZVON_ERR_PLUGIN_MISSING when
    // no entry of that kind has it.
    ZVON_RESULT getCodec(unsigned int handle, ZVON_CODEC_DESCRIPTION_EX** description) const;
    ZVON_RESULT getDSP(unsigned int handle, ZVON_DSP_DESCRIPTION_EX** description) const;
    ZVON_RESULT getOutput(unsigned int handle, ZVON_OUTPUT_DESCRIPTION_EX** description) const;
    // The first registered DSP description of a built-in unit type; ZVON_ERR_PLUGIN_MISSING.
    ZVON_RESULT getDSPByType(int type, ZVON_DSP_DESCRIPTION_EX** description) const;

    // Unlinks and frees the entry with the handle (outputs, then codecs, then DSPs are
    // searched); ZVON_ERR_PLUGIN_MISSING when none has it.
    ZVON_RESULT unloadPlugin(unsigned int handle);

    // Zeroed pool memory of max(objectSize, sizeof(T)) bytes with a T constructed in it, for
    // the classes that build instances from descriptions. ZVON_ERR_INVALID_PARAM for a null out,
    // ZVON_ERR_MEMORY (and *out cleared) when out of memory.
    template <class T, class... Args>
    static ZVON_RESULT allocPlugin(int objectSize, T** out, Args&&... args)
    {
        if (!out) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *out = createInPool<T>(objectSize, __FILE__, __LINE__, std::forward<Args>(args)...);
        return *out ? ZVON_OK : ZVON_ERR_MEMORY;
    }

private:
    template <class Record>
    struct Entry;

    template <class Record>
    ZVON_RESULT add(LinkedListNode* head, const Record* description, unsigned int* handle,
                    bool sorted, unsigned int priority);
    template <class Record>
    static ZVON_RESULT find(const LinkedListNode& head, unsigned int handle, Record** description);
    template <class Record>
    static ZVON_RESULT handleAt(const LinkedListNode& head, int index, unsigned int* handle);
    template <class Record>
    static bool unload(LinkedListNode& head, unsigned int handle);
    template <class Record>
    static void unloadAll(LinkedListNode& head);

    char m_sPluginPath[kPluginPathLength] = {};
    SortedLinkedListNode m_oDSPHead;     // registration order
    SortedLinkedListNode m_oCodecHead;   // ascending priority
    SortedLinkedListNode m_oOutputHead;  // registration order
    SystemI* m_pSystem = nullptr;        // borrowed; the owning system
    unsigned int m_nNextHandle = 1;      // shared by the three kinds
};

} // namespace ZVON
