// Table view controllers.
#include "ui/TableViewController.h"

#include "objects/ClassDefinition.h"
#include "ui/Screen.h"

namespace platform::ui {

// Ties a controller to its table. A table taken through setTableView gets this object as data
// source and delegate, while the one it replaces, or the one held at destruction, is unhooked only
// where it still points here. loadView makes that table, and tableView loads the view before
// answering. viewWillAppear fills an empty table or clears the old selection.
const ClassInfo& TableViewController::staticClass()
{
    return platform::defineClassOnce<TableViewController, ViewController>("TableViewController");
}

TableViewController::TableViewController(TableViewStyle style) : m_style(style) {}

TableViewController::~TableViewController()
{
    // The table may outlive its controller (a superview holds it): it must not call back.
    if (m_pTableView) {
        if (m_pTableView->dataSource() == this)
            m_pTableView->setDataSource(nullptr);
        if (m_pTableView->delegate() == this)
            m_pTableView->setDelegate(nullptr);
    }
}

TableView* TableViewController::tableView()
{
    // Goes first because loading the view can run loadView, which sets m_pTableView; the cast
    // below then serves only a view that came another way.
    View* shown = view();
    if (!m_pTableView)
        if (auto* table = dynamic_cast<TableView*>(shown))
            setTableView(table);
    return m_pTableView.get();
}

void TableViewController::setTableView(TableView* table)
{
    if (m_pTableView && m_pTableView.get() != table) {
        if (m_pTableView->dataSource() == this)
            m_pTableView->setDataSource(nullptr);
        if (m_pTableView->delegate() == this)
            m_pTableView->setDelegate(nullptr);
    }
    m_pTableView = Ref<TableView>(table);
    if (m_pTableView) {
        m_pTableView->setDataSource(this);
        m_pTableView->setDelegate(this);
    }
}

void TableViewController::loadView()
{
    Ref<TableView> table = TableView::make(Screen::main().bounds(), m_style);
    table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setTableView(table.get());
    setView(table.get());
}

void TableViewController::viewWillAppear(bool bAnimated)
{
    ViewController::viewWillAppear(bAnimated);
    TableView* table = tableView();
    if (table == nullptr)
        return;
    // A table without sections is loaded here, and the deselection is skipped.
    if (table->numberOfSections() == 0) {
        table->reloadData();
        return;
    }
    if (m_bClearsSelection)
        if (std::optional<IndexPath> selected = table->indexPathForSelectedRow())
            table->deselectRow(*selected, bAnimated);
}

Ref<TableViewCell> TableViewController::cellForRow(TableView& table, IndexPath)
{
    // Both calls use the same identifier, so cells made here can be dequeued again.
    Ref<TableViewCell> cell = table.dequeueReusableCell("TableViewController");
    return cell ? cell : TableViewCell::make(TableViewCellStyle::Default, "TableViewController");
}

} // namespace platform::ui
