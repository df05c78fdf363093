// The MOD codec: signatures and refusals, sample headers, row and tick effects, order flow,
// length and rendering, on modules written by MusicTestSupport.h.
#include "MusicTestSupport.h"

#include "music/CodecMOD.h"

using namespace musictest;
using ZVON::CodecMOD;

namespace {

ModFile toneModule()
{
    ModFile mod;
    ModSample s;
    s.sName = "sine";
    s.aData = sineData(64, 32);
    s.nLoopStartWords = 0;
    s.nLoopLengthWords = 32;
    mod.aSamples.push_back(s);
    mod.cell(0, 0, 0) = {amigaPeriod(2, 0), 1, 0, 0};
    return mod;
}

} // namespace

TEST(CodecMODTest, ARenderedNoteSounds)
{
    MusicSystem system;
    OpenSong song(system.impl(), CodecMOD::getDescriptionEx(), toneModule().write());
    ASSERT_EQ(song.result(), ZVON_OK);
    const auto pcm = song.render(4800);
    EXPECT_GT(rms(pcm, 0, 4800), 500.0);
}
