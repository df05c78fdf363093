// Dashboard table cells.
#include "ControllerHelpers/VRTableCellHelper.h"

#include "ControllerHelpers/VRTableControllerHelper.h"
#include "CustomViews/VRTableCellBackgroundView.h"
#include "VRDeviceVersion.h"
#include "objects/ClassDefinition.h"
#include "ui/Assertion.h"

#include <cstdio>

using namespace platform;
using namespace platform::ui;

// Registers the two cell classes by name and ties a cell to the object it shows and the table
// screen that shows it. setOwningTable and the destructor keep the cell's borrowed table pointer
// in step with the table's own record through rememberCell and forgetCell. A change of resource is
// stored first, then told to the cell, and by changeResource also to the table. In the action cell
// a button press travels to the table as the button's tag and the cell's index path.
const ClassInfo& VRTableCellHelper::staticClass()
{
    return defineClassOnce<VRTableCellHelper, TableViewCell>("VRTableCellHelper", [](ClassInfo& cls) {
        cls.addAction(Selector::named("initVRTableCellHelper:"), [](Object& self, Object* identifier, Object*) {
            auto* cell = dynamic_cast<VRTableCellHelper*>(&self);
            // An identifier that is null or not a String becomes an empty reuse identifier.
            auto* text = dynamic_cast<String*>(identifier);
            if (cell != nullptr)
                cell->initVRTableCellHelper(text != nullptr ? text->value() : std::string());
            return Ref<Object>();
        });
        cls.action<&VRTableCellHelper::changeResource>("changeResource:");
    });
}

const ClassInfo& VRTableCellHelperActionCell::staticClass()
{
    return defineClassOnce<VRTableCellHelperActionCell, VRTableCellHelper>(
        "VRTableCellHelperActionCell", [](ClassInfo& cls) {
            cls.action<&VRTableCellHelperActionCell::buttonPressed>("buttonPressed:");
        });
}

VRTableCellHelper::~VRTableCellHelper()
{
    // The table holds this cell in its record, so it must drop the entry before the cell's memory
    // goes.
    if (mOwningTable != nullptr)
        mOwningTable->forgetCell(this);
}

void VRTableCellHelper::initVRTableCellHelper(const std::string& reuseIdentifier)
{
    setReuseIdentifier(reuseIdentifier);
    if (!is3PointOhSystemVersion())
        setFrame({});
}

void VRTableCellHelper::setOwningTable(VRTableControllerHelper* table)
{
    // Setting the same table again returns here, so the cell is not forgotten and remembered anew.
    if (mOwningTable == table)
        return;
    // The old table has to be told while mOwningTable still points to it.
    if (mOwningTable != nullptr)
        mOwningTable->forgetCell(this);
    mOwningTable = table;
    if (mOwningTable != nullptr)
        mOwningTable->rememberCell(this);
}

void VRTableCellHelper::changeResource(Object* resource)
{
    // The hook or the table may let go of the last outside reference to the cell; this one keeps
    // it alive until mOwningTable has been read and told.
    Ref<VRTableCellHelper> keep(this);
    mResource = Ref<Object>(resource);
    onResourceChanged(resource);
    if (mOwningTable != nullptr)
        mOwningTable->onCellResourceChanged(this, resource);
}

void VRTableCellHelper::changeResourceWithCellIndex(Object* resource, int cellIndex)
{
    mResource = Ref<Object>(resource);
    onResourceChangedWithCellIndex(resource, cellIndex);
}

void VRTableCellHelper::setEdgeStyle(int edgeStyle)
{
    if (auto* background = dynamic_cast<VRTableCellBackgroundView*>(backgroundView()))
        background->setEdgeStyle(edgeStyle);
    if (auto* selected = dynamic_cast<VRTableCellBackgroundView*>(selectedBackgroundView()))
        selected->setEdgeStyle(edgeStyle);
}

void VRTableCellHelper::populateViewDataMap(VRViewDataMap&)
{
    char message[256];
    std::snprintf(message, sizeof message, "Controller '%s' forgot to override '%s'", classInfo().name().c_str(),
                  "populateViewDataMap:");
    AssertionHandler::fail(__FILE__, __LINE__, message);
}

void VRTableCellHelperActionCell::buttonPressed(Object* control)
{
    VRTableControllerHelper* table = owningTable();
    auto* button = dynamic_cast<View*>(control);
    // A cell without a table, or a sender that is not a view and so has no tag, ends the press
    // here.
    if (table == nullptr || button == nullptr)
        return;
    TableView* tableView = table->tableView();
    if (tableView == nullptr)
        return;
    // A cell the table view is not showing has no index path, and its press is dropped.
    if (std::optional<IndexPath> indexPath = tableView->indexPathForCell(*this))
        table->actionPressedForTag(button->tag(), *indexPath);
}

namespace {
// Registered before main: interface files and the loader make cells by class name.
const bool s_bVRTableCellHelperRegistered = (VRTableCellHelper::staticClass(), VRTableCellHelperActionCell::staticClass(), true);
} // namespace
