// The settings pages' pictures.
#include "SettingsPainter.h"

namespace SettingsPainter {

std::vector<DashboardPainter::Picture> pictures()
{
    std::vector<DashboardPainter::Picture> out;

    // A grey head and shoulders on a rounded tile, with a question mark: a picture not known yet.
    Canvas unknown(48, 48);
    unknown.panel(0, 0, 48, 48, rgb(176, 182, 180), rgb(120, 126, 124), 1, 6);
    unknown.fillCircle(24.0f, 18.0f, 9.0f, rgb(128, 134, 132));
    unknown.setClip(Box{1, 1, 46, 46});
    unknown.fillEllipse(24.0f, 44.0f, 17.0f, 13.0f, rgb(128, 134, 132));
    unknown.resetClip();
    unknown.line(21.0f, 14.5f, 22.5f, 12.0f, 2.0f, rgb(240, 242, 240));
    unknown.line(22.5f, 12.0f, 26.5f, 12.0f, 2.0f, rgb(240, 242, 240));
    unknown.line(26.5f, 12.0f, 27.5f, 15.0f, 2.0f, rgb(240, 242, 240));
    unknown.line(27.5f, 15.0f, 24.0f, 19.0f, 2.0f, rgb(240, 242, 240));
    unknown.line(24.0f, 19.0f, 24.0f, 21.5f, 2.0f, rgb(240, 242, 240));
    unknown.fillCircle(24.0f, 25.0f, 1.4f, rgb(240, 242, 240));
    out.push_back({"VRUnknownProfilePicture.png", unknown});

    // A green tick.
    Canvas tick(24, 24);
    tick.line(4.5f, 12.5f, 9.5f, 18.0f, 3.2f, rgb(44, 150, 64));
    tick.line(9.5f, 18.0f, 19.5f, 5.5f, 3.2f, rgb(44, 150, 64));
    out.push_back({"VRProfilePictureCheckmark.png", tick});
    return out;
}

} // namespace SettingsPainter
