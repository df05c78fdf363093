// A menu page: its sections (normally of static cells) are built once, when its view loads, so
// it is not refreshed when shown unless it asks to be.
#pragma once

#include "ControllerHelpers/VRTableControllerHelper.h"

class VRTableStaticControllerHelper : public VRTableControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRTableStaticControllerHelper() = default;

    // Must be filled: the page's sections.
    virtual Sections buildTableSectionDescriptions();

    // Rows of a static page have no resource.
    platform::Ref<platform::Object> getResourceFromSection(const Objects&, size_t) override { return nullptr; }
    // A menu is built, not downloaded: it has no empty list to explain.
    std::string getNoDataFoundMessage() override { return ""; }
    void viewDidLoad() override;
};
