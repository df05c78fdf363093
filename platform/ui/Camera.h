// Whether the device has a camera to take a picture with: the real probe opens the video
// devices through V4L2 and asks for one that captures video; tests install a fake one.
#pragma once

namespace platform::ui {

class Camera {
public:
    virtual ~Camera() = default;
    // True when a camera can be opened now.
    virtual bool isAvailable() = 0;

    // The installed camera (the V4L2 probe until another is installed).
    static Camera& current();
    // Installs a camera (borrowed; null restores the V4L2 probe); returns the one it replaces.
    static Camera* install(Camera* camera);
};

// The V4L2 probe: /dev/video0 to /dev/video63, the first that opens and reports video capture.
class V4l2Camera final : public Camera {
public:
    bool isAvailable() override;
};

// A camera that is there or not, as the test says.
class FakeCamera final : public Camera {
public:
    explicit FakeCamera(bool bAvailable = false) : m_bAvailable(bAvailable) {}
    bool isAvailable() override { return m_bAvailable; }
    void setAvailable(bool bAvailable) { m_bAvailable = bAvailable; }

private:
    bool m_bAvailable;
};

} // namespace platform::ui
