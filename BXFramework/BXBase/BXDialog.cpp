// BXDialog: drawing every object on one layer, and closing through the application.
#include "BXDialog.h"

#include "BXApp.h"
#include "BXObject.h"

BXDialog::BXDialog(const BXRect& rect)
    : BXForm(rect, 1)
{
}

bool BXDialog::isActive()
{
    BXApp* pApp = BXApp::getInstance();
    return pApp != nullptr && pApp->getCurrentDialog() == this;
}

void BXDialog::onDraw(BXGraphics* pGraphics, int x, int y)
{
    beginDraw(pGraphics, x, y);
    // Every object in the order made, as layer 0, whatever layers it was put in.
    for (int i = 0; i < m_Objects.size(); i++)
        m_Objects.at<BXObject>(i)->onDraw(pGraphics, x, y, 0);
    onDrawOnTop(pGraphics, x, y);
    endDraw(pGraphics);
}

void BXDialog::close()
{
    onClose();
    if (BXApp* pApp = BXApp::getInstance())
        pApp->closeDialog();
}
