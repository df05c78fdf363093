// What the comic and the story pages share: a screen behind the curtain drawn from a page picture
// of its own, made with the form, unloaded whenever the form is left and deleted with it, and
// written on in the title font.
#pragma once

#include "screens/CurtainForm.h"

class BXFont;
class GLImage;

class PageForm : public CurtainForm {
public:
    ~PageForm() override;
    void onUnloadResources() override;
    GLImage* getImage() const { return m_pImage; }

protected:
    using CurtainForm::CurtainForm;
    // Makes the page picture from the bundle file (loaded later) and takes the title font when
    // there is a renderer; answers the font's line height, 0 without one.
    int makePage(const char* pFile);

    GLImage* m_pImage = nullptr; // the page picture, owned
    BXFont* m_pFont = nullptr;   // "ErinGoBragh19", borrowed from the renderer
};
