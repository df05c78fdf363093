// Appending animation strips to a type's cell store and frame lists.
#include "model/AnimStrip.h"

#include "BXAssert.h"

// Turns a strip description into cells and frame steps: each cell is looked up in the sheet's
// store by rectangle and offset, added if new, and its index written nRepeat times to the frame
// list. Both counts are references, so a strip continues where the previous one stopped.
void addStrip(const AnimSheet& sheet, const AnimStrip& strip)
{
    const int nInset = strip.bInset ? 1 : 0;
    for (int i = 0; i < strip.nCount; i++) {
        // An inset 32 x 32 cell at x 64 becomes 31 x 31 at x 65; the stride stays 32.
        const BXRect rect(strip.nX + i * strip.nWidth + nInset, strip.nY + nInset, strip.nWidth - nInset,
                          strip.nHeight - nInset);
        const BXPoint offset(strip.nOffsetX - nInset, strip.nOffsetY - nInset);
        int nIndex = 0;
        while (nIndex < sheet.nRectCount && !(sheet.pRects[nIndex] == rect && sheet.pOffsets[nIndex] == offset))
            nIndex++;
        if (nIndex == sheet.nRectCount) {
            if (sheet.nRectCount >= sheet.nMaxRects)
                bx::assertFailed("Game/DataType", __LINE__, "m_nRectCount < MAX_RECT");
            sheet.pRects[nIndex] = rect;
            sheet.pOffsets[nIndex] = offset;
            sheet.nRectCount++;
        }
        for (int r = 0; r < strip.nRepeat; r++) {
            const int nFrameCount = sheet.nFrameCount;
            if (nFrameCount >= sheet.nMaxFrames)
                bx::assertFailed("Game/DataType", __LINE__, "m_nFrameCount[type] < MAX_FRAMES");
            sheet.pFrames[nFrameCount] = static_cast<uint8_t>(nIndex);
            sheet.nFrameCount = static_cast<uint8_t>(nFrameCount + 1);
        }
    }
}
