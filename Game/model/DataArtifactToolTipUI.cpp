// DataArtifact's tooltip on a widget: each line of the description added to the widget's tooltip.
#include "BXUI.h"
#include "model/DataArtifact.h"

void DataArtifact::setUIToolTip(BXUI* pUI, BXFont* pNameFont, BXFont* pFont, const ToolTipContext& context,
                                bool bShowPrice) const
{
    if (pUI == nullptr)
        return;
    pUI->clearToolTip();
    for (const ToolTipLine& line : getToolTip(context, bShowPrice))
        pUI->addToolTip(line.sText.c_str(), line.nColour, line.bName ? pNameFont : pFont, line.bMarked ? 1 : 0);
}
