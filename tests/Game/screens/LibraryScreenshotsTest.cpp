// Screenshots for a person to look at, written into the build folder's screens/ with the build's
// own bundle: the library with rows on both pages. The picture is checked to be the book.
#include "ItemScreenSupport.h"

#include "BXImage.h"
#include "BXUISlider.h"
#include "BXUIText.h"
#include "gl/Picture.h"
#include "screens/FormLibrary.h"

namespace {

class LibraryScreenshots : public itemtest::ItemScreenTest {
protected:
    bool bRealBundle() const override { return true; }
};

TEST_F(LibraryScreenshots, TheLibraryWithRowsOnBothPages)
{
    auto* pForm = static_cast<FormLibrary*>(game().getForm(Game::FORM_LIBRARY));
    clearGoodies();
    for (int k = 0; k <= 4; ++k)
        hero().m_nStars[k] = 3;
    profile().m_nGoodies[1] = 2; // Rock Mix on
    profile().m_nGoodies[0] = 1; // the Empire bestiary
    profile().m_nGoodies[3] = 1; // Mini Ogre off
    profile().m_nGoodies[6] = 2; // Poison Jar on
    profile().m_nTokens = 42;
    m_pHarness->showForm(Game::FORM_LIBRARY);
    m_pHarness->frames(3);
    ASSERT_TRUE(pForm->getLibraryImage()->isLoaded());
    EXPECT_TRUE(pForm->getSwitch(0)->isOn());
    EXPECT_FALSE(pForm->getSwitch(1)->isOn());
    EXPECT_STREQ(pForm->getLeftPage()->getText(), "1/2");
    screenshot("12-FormLibrary.png");
    // Not a blank frame: the book covers the screen with many colours.
    const platform::gl::Picture screen = m_pHarness->surface().readScreen();
    ASSERT_EQ(screen.nWidth, 480);
    int nDark = 0;
    for (int y = 0; y < screen.nHeight; y += 8)
        for (int x = 0; x < screen.nWidth; x += 8) {
            const uint8_t* p = screen.at(x, y);
            nDark += (p[0] + p[1] + p[2]) < 30 ? 1 : 0;
        }
    EXPECT_LT(nDark, 60 * 40 / 2);
}

} // namespace
