// The scratch bundle of test files the screens' tests search first.
#include "GameHarness.h"

#include "SoundTable.h"

#include <filesystem>

#include <unistd.h>

namespace gametest {

const std::string& TestBundle::path()
{
    // Made once in the build folder and shared by every test process; a half-made folder is
    // never seen, as it is renamed into place only when complete.
    static std::string s_sBundle;
    if (!s_sBundle.empty())
        return s_sBundle;
    const std::filesystem::path bundle = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "tests" / "screens-bundle-1";
    std::error_code error;
    if (std::filesystem::is_directory(bundle, error)) {
        s_sBundle = bundle.string();
        return s_sBundle;
    }
    const std::filesystem::path parts = bundle.string() + ".part-" + std::to_string(getpid());
    std::filesystem::create_directories(parts, error);
    const std::string dir = "cd '" + parts.string() + "' && ";
    bool bMade = run(dir + "sox -R -n -r " + std::to_string(TONE_RATE) + " -c 2 -b 16 tone.wav synth 0.6 sine 880 vol 0.5");
    // Every registered sound holds the same tone, whatever its name says: the engine's codecs
    // know a file by its content.
    for (const SoundTableRow& row : SoundTable::ROWS)
        bMade = bMade && std::filesystem::copy_file(parts / "tone.wav", parts / row.szFile,
                                                    std::filesystem::copy_options::overwrite_existing, error);
    // "extra.png": the tooltip background (entry 384) red, its band (386) green, the border
    // pixel (199, 2) white and the "tap" picture (387) yellow, the rest transparent. Each
    // colour reaches a few pixels past its entry, so that filtered stretching keeps it pure.
    bMade = bMade && run(dir + "convert -size 1024x1024 xc:none -fill red -draw 'rectangle 112,412 133,433' "
                               "-fill lime -draw 'rectangle 303,421 310,440' -fill lime -draw 'rectangle 310,421 324,433' "
                               "-fill white -draw 'rectangle 190,0 209,12' "
                               "-fill yellow -draw 'rectangle 313,387 500,419' PNG32:extra.png");
    bMade = bMade && run(dir + "convert -size 1024x1024 xc:blue PNG32:gui_menu_warrior.png");
    bMade = bMade && run(dir + "convert -size 1024x1024 xc:magenta PNG32:gui_menu_mage.png");
    bMade = bMade && run(dir + "convert -size 512x512 xc:gray50 PNG32:splash.png");
    bMade = bMade && run(dir + "convert -size 512x512 xc:orange PNG32:Quennet.png");
    if (!bMade) {
        ADD_FAILURE() << "the test bundle could not be made in " << parts;
        return s_sBundle;
    }
    // Another process may have finished first: either folder is complete.
    std::filesystem::rename(parts, bundle, error);
    if (error)
        std::filesystem::remove_all(parts, error);
    s_sBundle = bundle.string();
    return s_sBundle;
}

} // namespace gametest
