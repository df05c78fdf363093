// DataArtifact on widgets: each line of the description added to a widget's tooltip, and the
// mark of an item cell.
#include "BXUI.h"
#include "BXUIDragDrop.h"
#include "model/DataArtifact.h"

void DataArtifact::setItemBkgColor(BXUIDragDrop* pCell) const
{
    if (pCell == nullptr)
        return;
    const int nColour = getMarkColour();
    pCell->m_nTintColour = static_cast<unsigned int>(nColour);
    pCell->setBlinking(nColour != 0 ? 30 : 0);
}

void DataArtifact::setUIToolTip(BXUI* pUI, BXFont* pNameFont, BXFont* pFont, const ToolTipContext& context,
                                bool bShowPrice) const
{
    if (pUI == nullptr)
        return;
    pUI->clearToolTip();
    for (const ToolTipLine& line : getToolTip(context, bShowPrice))
        pUI->addToolTip(line.sText.c_str(), line.nColour, line.bName ? pNameFont : pFont, line.bMarked ? 1 : 0);
}
