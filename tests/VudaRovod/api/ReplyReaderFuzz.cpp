// Reply bodies of arbitrary bytes through the reply reading a service does on success: parsed as
// a document, then read into a series with the sample classes (plain fields, nested resources,
// lists, sections, server notices), then written back and read again. Nothing may crash; a body
// that is not well formed gives no document, and so no series at all.
#include "SampleResources.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "Services/Bases/VRXmlResourceWriter.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(body);
    if (!document)
        return 0;
    platform::Ref<VRPaginatedSeries> series = VRResource::resourcesFromXml(*document, vrtest::sampleNameMap());
    VRResource::Objects resources;
    for (const auto& object : *series) {
        if (auto* section = dynamic_cast<VRTableSectionDescription*>(object.get())) {
            size_t dataRow = 0;
            VRTableCellType type = VRTableCellTypeNone;
            for (size_t row = 0; row < section->countPageItems() + 1; ++row)
                section->gatherDataForRow(row, dataRow, type);
            if (section->page() != nullptr)
                resources.insert(resources.end(), section->page()->begin(), section->page()->end());
        } else {
            resources.push_back(object);
        }
    }
    // What was read writes out as a document that reads back with as many resources.
    const std::string written = VRResource::resourcesToXml(resources);
    platform::Ref<VRXmlDocument> again = VRXmlDocument::xmlDocumentWithString(written);
    if (!again)
        std::abort();
    platform::Ref<VRPaginatedSeries> reread = VRResource::resourcesFromXml(*again, vrtest::sampleNameMap());
    if (reread->count() != resources.size())
        std::abort();
    return 0;
}
