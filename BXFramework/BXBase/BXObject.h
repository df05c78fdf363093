// The base of everything a form holds, draws, updates and touches: widgets, battle actors and
// effect engines. The owner form deletes its objects.
#pragma once

class BXForm;
class BXGraphics;
class BXVector;

class BXObject {
public:
    // Registers the object with its form, which appends it to its objects and to draw layer 0.
    explicit BXObject(BXForm* pOwner);
    BXObject(const BXObject&) = delete;
    BXObject& operator=(const BXObject&) = delete;
    // Forgets the object in its form, so that deleting one directly leaves no dangling entry.
    virtual ~BXObject();

    virtual void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) = 0;
    // Elapsed ms of the frame; false asks the form to delete the object.
    virtual bool onUpdate(int nElapsed) = 0;
    virtual void onFocus(bool /*bGained*/) {}
    // Touch handlers answer -1 when the object did not take the touch.
    virtual int onMouseDown(int x, int y, bool bFlag);
    virtual int onMouseUp(int x, int y, bool bFlag);
    virtual int onMouseDrag(int x, int y, int nPrevX, int nPrevY, int nTouchCount, bool bFlag);
    virtual int onMouseDoubleTap(int x, int y, bool bFlag);
    virtual void getPos(int& x, int& y);
    virtual void invalidate(int /*nCount*/) {}
    // The tooltip lines (widgets only), or null.
    virtual BXVector* getToolTip() { return nullptr; }

    // Reports to the owner form's onEvent directly, not through the application.
    void sendEvent(int nCode, BXObject* pSender, int nParam);
    void addToDrawLayer(int nLayer, bool bExclusive);
    void removeFromDrawLayer(int nLayer);
    void setFocus();
    // Clears the form's focus only when this object holds it.
    void removeFocus();
    bool isInFocus() const;

    BXForm* getOwner() const { return m_pOwner; }

    // A link a form may thread its objects through while drawing (the battle screen's depth
    // sort); borrowed, rewritten every frame, meaningless outside that drawing.
    BXObject* m_pNext = nullptr;

private:
    friend class BXForm;
    BXForm* m_pOwner; // borrowed; the form owns this object; null once the form let it go
};
