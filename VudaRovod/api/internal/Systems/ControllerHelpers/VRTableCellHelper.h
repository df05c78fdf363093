// The base of every dashboard table cell: the object the cell shows (a server resource, or the
// section itself for a leading or trailing row), the table screen that shows it, and the hooks a
// cell fills. The action cell under an expanded row reports its buttons by tag.
#pragma once

#include "ControllerLoader/VRViewDataMap.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

#include <string>

class VRTableControllerHelper;

class VRTableCellHelper : public platform::ui::TableViewCell {
    PLATFORM_OBJECT_CLASS()
public:
    VRTableCellHelper() = default;
    ~VRTableCellHelper() override;

    // Takes the reuse identifier (the cell's short name); on systems before 3.0 the frame becomes
    // empty as the older initialiser left it.
    void initVRTableCellHelper(const std::string& reuseIdentifier);

    // Keeps the object (the old one is let go), tells the cell, then the owning table.
    void changeResource(platform::Object* resource);
    // Keeps the object and tells the cell with the row it shows; the table is not told (a
    // streaming table refills its rows this way).
    void changeResourceWithCellIndex(platform::Object* resource, int cellIndex);
    platform::Object* resource() const { return mResource.get(); }

    // The table screen showing the cell (borrowed): the screen forgets its cells when it goes,
    // and a cell that goes is forgotten by its screen.
    VRTableControllerHelper* owningTable() const { return mOwningTable; }
    void setOwningTable(VRTableControllerHelper* table);

    // Passes the edge style to the background and the selected background when they are cell
    // backgrounds.
    void setEdgeStyle(int edgeStyle);

    // True for a cell class whose height never depends on its resource: the table then measures
    // one cell of the name once.
    virtual bool hasConstantHeight() const { return false; }

    // Overridables.
    // The cell shows its object here (outlets filled from the resource).
    virtual void onResourceChanged(platform::Object*) {}
    // True makes the table call configureSelf instead of setting the default backgrounds.
    virtual bool wantsToConfigureSelf() const { return false; }
    virtual void configureSelf(bool /*asLeading*/, bool /*asTrailing*/, bool /*asOdd*/) {}
    // The framed navigation tells the cells of its page.
    virtual void viewDidAppear() {}
    virtual void viewDidDisappear() {}
    virtual void onResourceChangedWithCellIndex(platform::Object* resource, int /*cellIndex*/) { onResourceChanged(resource); }
    // Must be filled by cells that have a view data map; the base reports the missing override.
    virtual void populateViewDataMap(VRViewDataMap& map);

private:
    friend class VRTableControllerHelper;
    platform::Ref<platform::Object> mResource;
    VRTableControllerHelper* mOwningTable = nullptr;  // borrowed
};

// The row under an expanded resource: its buttons send buttonPressed: and the owning table hears
// the button's tag with the row.
class VRTableCellHelperActionCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRTableCellHelperActionCell() = default;
    void buttonPressed(platform::Object* control);
};
