// The camera probe.
#include "ui/Camera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <string>

namespace platform::ui {

namespace {
// Answers whether a capture device can be opened, through one process-wide pointer that install
// swaps and current reads, falling back to a static probe while it is null.
Camera*& installed()
{
    static Camera* s_pCamera = nullptr;
    return s_pCamera;
}
} // namespace

Camera& Camera::current()
{
    static V4l2Camera s_probe;
    return installed() != nullptr ? *installed() : s_probe;
}

Camera* Camera::install(Camera* camera)
{
    Camera* previous = installed();
    installed() = camera;
    return previous;
}

bool V4l2Camera::isAvailable()
{
    for (int n = 0; n < 64; ++n) {
        const std::string path = "/dev/video" + std::to_string(n);
        const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0)
            continue;
        v4l2_capability caps{};
        // With V4L2_CAP_DEVICE_CAPS set, capabilities covers the whole physical device and
        // device_caps just this node, so a camera's metadata node does not count as capture.
        const bool capture = v4l2_ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                             ((caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities) &
                                 V4L2_CAP_VIDEO_CAPTURE;
        v4l2_close(fd);
        if (capture)
            return true;
    }
    return false;
}

} // namespace platform::ui
