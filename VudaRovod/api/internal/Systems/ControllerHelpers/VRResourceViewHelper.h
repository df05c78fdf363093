// A view bound to one server resource: the view-side twin of the table cells' helper. A
// subclass shows the resource it is given in onResourceChanged.
#pragma once

#include "Services/Bases/VRResource.h"
#include "ui/View.h"

class VRResourceViewHelper : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRResourceViewHelper() = default;

    // Keeps the new resource (the old one is let go) and tells the subclass; null is allowed.
    void changeResource(VRResource* resource);
    VRResource* resource() const { return mResource.get(); }

protected:
    // Every subclass shows its resource here; the base reports the programming error.
    virtual void onResourceChanged(VRResource* resource);

private:
    platform::Ref<VRResource> mResource;
};
