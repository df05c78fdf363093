// One screen: owns its objects, draws them by draw layer, updates them, routes touches to them
// and keeps one of them in focus. Forms are made once and kept for the whole run; only their
// resources come and go.
#pragma once

#include "BXRect.h"
#include "BXVector.h"

class BXDialog;
class BXGraphics;
class BXObject;

class BXForm {
public:
    static constexpr int MAX_LAYERS = 7;

    BXForm(const BXRect& rect, int nDrawLayerCount);
    BXForm(const BXForm&) = delete;
    BXForm& operator=(const BXForm&) = delete;
    // Deletes every object, the first made first.
    virtual ~BXForm();

    // One update step: the objects from the last to the first (deleting those whose update
    // answers false), then the form's own onUpdate.
    virtual void update(int nElapsed);
    // The application's current form, with no dialog over it.
    virtual bool isActive();
    virtual void onInit() {}
    virtual void onLoadResources() {}
    virtual void onUnloadResources() {}
    virtual void onUpdate(int /*nElapsed*/) {}
    virtual void onDraw(BXGraphics* pGraphics, int x, int y);
    // Paints what lies under pRect, or the whole background when pRect is null.
    virtual void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y);
    virtual void onShow() {}
    virtual void onHide() {}
    // False keeps the focus where it is.
    virtual bool onFocusChanged(BXObject* pNewFocus);
    // Coordinates are screen pixels, already turned to the landscape screen.
    virtual void onMouseUp(int x, int y);
    virtual void onMouseDown(int x, int y);
    // Each touch is four ints: x, y, previous x, previous y.
    virtual void onMouseDrag(const int* pTouches, int nCount);
    virtual void onMouseDoubleTap(int x, int y);
    virtual void onShake() {}
    // Widgets and dialogs report here: 0 clicked, 3 dialog closed with a choice, 4 switch,
    // 5 drag began, 6 dragged item went back, 7 dropped on a slot.
    virtual void onEvent(int nCode, BXObject* pSender, int nParam);
    virtual void onHourChanged(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

    // Appends to the objects and to layer 0; the form takes ownership.
    void add(BXObject* pObject);
    void addToDrawLayer(BXObject* pObject, int idx, bool bExclusive);
    void removeFromDrawLayer(BXObject* pObject, int idx);
    // Empties every layer, then deletes every object from the last made to the first.
    void removeAll();
    void setFocus(BXObject* pObject);
    BXObject* getFocus() const { return m_pFocus; }

    // onInit the first time ever, then onLoadResources unless loaded.
    void loadResources();
    void unloadResources();
    void show();
    void hide();
    // The application's current dialog, or null.
    static BXDialog* getDialog();

    void draw(BXGraphics* pGraphics, int x, int y);
    void drawLayer(BXGraphics* pGraphics, int x, int y, int nLayer);
    // Widgets call it to repaint what lies under them; does nothing while the default onDraw
    // draws the layers, having painted the whole background already.
    void drawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y);
    void handleHourChanged(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

    const BXRect& getRect() const { return m_Rect; }
    int getRedrawCount() const { return m_nRedrawCount; }
    void setRedrawCount(int nCount) { m_nRedrawCount = nCount; }
    int getDrawLayerCount() const { return m_nDrawLayerCount; }
    const BXVector& getObjects() const { return m_Objects; }
    const BXVector& getDrawLayer(int idx) const;
    bool isLoaded() const { return m_bLoaded; }
    bool isInitialised() const { return m_bInitialised; }
    bool isDrawing() const { return m_bDrawing; }
    void setFPS(bool bOn) { m_bFPS = bOn; }
    bool isFPS() const { return m_bFPS; }

protected:
    // The default drawing, split so that a dialog can draw its objects its own way between.
    void beginDraw(BXGraphics* pGraphics, int x, int y);
    void endDraw(BXGraphics* pGraphics);

    BXVector m_Objects;                   // BXObject*, in the order made; owned by the form
    BXObject* m_pFocus = nullptr;         // one of m_Objects, or null
    BXVector m_DrawLayers[MAX_LAYERS];    // BXObject*, borrowed; the first m_nDrawLayerCount used
    int m_nDrawLayerCount;                // 1..MAX_LAYERS
    bool m_bFPS = false;                  // draw the frame-rate line after the form
    BXRect m_Rect;                        // the form's area on the screen
    int m_nRedrawCount = 0;               // full redraws still due: 3 shown, 2 hidden or swapped, 5 leaving
    bool m_bDrawing = false;              // the default onDraw is drawing the layers
    bool m_bInitialised = false;          // onInit has run
    bool m_bLoaded = false;               // resources are loaded

private:
    // A walk over m_Objects from the last to the first, kept up to date when objects go away
    // during it (an update or touch handler may delete others). Walks may nest; they live on
    // the stack.
    struct Walk {
        int m_nIndex;   // the object being visited
        Walk* m_pOuter; // the walk this one runs inside, or null
    };
    template <typename Visit>
    void walkBackwards(Visit visit);
    Walk* m_pWalk = nullptr; // the innermost walk under way, or null

    friend class BXObject;
    // Drops every reference to an object that is going away, without calling it.
    void forget(BXObject* pObject);
    // Takes the object out of the form's lists and deletes it.
    void destroyObject(BXObject* pObject);
};
