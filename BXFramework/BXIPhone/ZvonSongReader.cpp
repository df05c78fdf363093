// ZvonSongReader: songs opened by the audio engine for their titles.
#include "ZvonSongReader.h"

#include "TagText.h"
#include "zvon.h"

#include <strings.h>

namespace {

// The title tag's text, or empty: the first of any kind but ID3v1, whose 30 Latin-1 bytes cut
// a longer title short and turn other scripts to '?', so that a file with both tags shows its
// ID3v2 title whole; the ID3v1 title only when there is no other.
std::string titleOf(ZVON::Sound& sound)
{
    int nTags = 0;
    if (sound.getNumTags(&nTags, nullptr) != ZVON_OK)
        return "";
    std::string id3v1;
    for (int i = 0; i < nTags; i++) {
        ZVON::ZVON_TAG tag{};
        if (sound.getTag(nullptr, i, &tag) != ZVON_OK || tag.name == nullptr)
            continue;
        if (strcasecmp(tag.name, "TITLE") != 0 && strcasecmp(tag.name, "TIT2") != 0 && strcasecmp(tag.name, "TT2") != 0)
            continue;
        std::string text;
        if (!ZVON::tagText(tag, &text) || text.empty())
            continue;
        if (tag.type != ZVON::ZVON_TAGTYPE_ID3V1)
            return text;
        if (id3v1.empty())
            id3v1 = std::move(text);
    }
    return id3v1;
}

} // namespace

ZvonSongReader::~ZvonSongReader()
{
    if (m_pSystem != nullptr)
        m_pSystem->release();
}

platform::SongInfo ZvonSongReader::read(const std::string& path)
{
    platform::SongInfo info;
    if (m_pSystem == nullptr) {
        ZVON::System* pSystem = nullptr;
        if (ZVON_System_Create(&pSystem) != ZVON_OK || pSystem == nullptr) {
            info.m_sReason = "the audio engine did not start";
            return info;
        }
        // Opening needs a started system, not a sound card: the silent output, whatever the
        // environment asks of the others.
        pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT);
        if (const ZVON_RESULT nResult = pSystem->init(4, 0, nullptr); nResult != ZVON_OK) {
            pSystem->release();
            info.m_sReason = ZVON_ErrorString(nResult);
            return info;
        }
        m_pSystem = pSystem;
    }
    ZVON::Sound* pSound = nullptr;
    const ZVON_RESULT nResult = m_pSystem->createStream(path.c_str(), ZVON_MODE_LOOP_OFF | ZVON_MODE_2D | ZVON_MODE_SOFTWARE,
                                                       nullptr, &pSound);
    if (nResult != ZVON_OK || pSound == nullptr) {
        info.m_sReason = ZVON_ErrorString(nResult != ZVON_OK ? nResult : ZVON_ERR_FORMAT);
        return info;
    }
    info.m_bReadable = true;
    info.m_sTitle = titleOf(*pSound);
    pSound->release();
    return info;
}
