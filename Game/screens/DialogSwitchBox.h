// What the two options boxes share: rows of on/off switches, each a check mark and a touch area,
// that act while the box waits; the profile is saved once, when the box closes after a change.
#pragma once

#include "screens/DialogMenuBox.h"

class DialogSwitchBox : public DialogMenuBox {
public:
    static constexpr int MAX_ROWS = 7;

    using DialogMenuBox::DialogMenuBox;
    void onShow() override;

    BXUIImage* getCheck(int nRow) const { return m_pChecks[nRow]; }
    BXUIButton* getTouch(int nRow) const { return m_pTouches[nRow]; }
    bool isChanged() const { return m_bChanged; }

protected:
    // Row nRow's widgets, made by the member (they belong to the dialog).
    void setRow(int nRow, BXUIImage* pCheck, BXUIButton* pTouch);
    // Switches row nRow's option with its feedback; false when nothing changed (the row answered
    // the box instead).
    virtual bool toggle(int nRow) = 0;
    // Shows every row's mark as its option stands.
    virtual void adjustUIs() = 0;
    bool onWaitingClick(BXObject* pSender) override;
    void onClosed() override;

    BXUIImage* m_pChecks[MAX_ROWS] = {};
    BXUIButton* m_pTouches[MAX_ROWS] = {};

private:
    bool m_bChanged = false; // a switch changed since the box opened
};
