// A unit page of the bestiary. Keeps a cache of at most five of the game's shared pictures it
// loaded itself; the library's back button releases them.
#pragma once

#include "BXForm.h"

class BXImage;

class FormText : public BXForm {
public:
    static constexpr int MAX_IMAGE_CACHED = 5;

    explicit FormText(const BXRect& rect);
    // Builds a page; a null title keeps the current one.
    void setInfo(int nPage, const char* pTitle);
    // Loads a shared picture (an index of the game's images) unless something has loaded it,
    // keeping it in the cache; answers it.
    BXImage* addImage(int nImageIdx);
    // Unloads every cached picture and empties the cache.
    void releaseImageCache();
    BXImage* getCachedImage(int nSlot) const { return m_pImageCached[nSlot]; }

private:
    BXImage* m_pImageCached[MAX_IMAGE_CACHED] = {}; // borrowed from the game, loaded by this form
    bool m_bImageUsed[MAX_IMAGE_CACHED] = {};       // used by the page being built
};
