// A table view controller: a controller whose view is a table it makes itself and serves as data
// source and delegate. The table stays the controller's table when something else becomes the
// controller's view (a container or a frame put around the table), so a screen keeps reaching it.
// Before appearing it loads the table the first time and clears the row selected when the user
// left it.
#pragma once

#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace platform::ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
    ~TableViewController() override;

    TableViewStyle tableViewStyle() const { return m_style; }
    // The table (the view is loaded first). A view given through setView that is a table becomes
    // the table when there is none yet.
    TableView* tableView();
    // Takes another table (held), which gets this controller as data source and delegate.
    void setTableView(TableView* table);

    // True by default: the selected row is deselected (animated like the appearance) before the
    // table appears again.
    bool clearsSelectionOnViewWillAppear() const { return m_bClearsSelection; }
    void setClearsSelectionOnViewWillAppear(bool b) { m_bClearsSelection = b; }

    // A table of the main screen's size that follows its superview's size.
    void loadView() override;
    void viewWillAppear(bool bAnimated) override;

    // An empty table until a subclass says otherwise.
    int numberOfRowsInSection(TableView&, int) override { return 0; }
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override;

private:
    TableViewStyle m_style;
    Ref<TableView> m_pTableView;
    bool m_bClearsSelection = true;
};

} // namespace platform::ui
