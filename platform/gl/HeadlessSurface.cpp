// The headless surface: an OpenGL ES 1.1 context on an EGL pbuffer of the surfaceless
// platform, so drawing needs no display server.
#include "gl/Surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <cstdio>
#include <string>

namespace platform::gl {

namespace {

// Reading the error also resets it to EGL_SUCCESS, and it belongs to the calling thread, so call
// this straight after the step that failed, before another EGL call replaces the code. Text beyond
// 95 characters is cut off.
std::string eglErrorText(const char* pWhat)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", pWhat, static_cast<unsigned>(eglGetError()));
    return text;
}

class HeadlessSurface final : public Surface {
public:
    // Takes over the surface and the context, which the destructor destroys; the display is only
    // borrowed.
    HeadlessSurface(EGLDisplay display, EGLSurface surface, EGLContext context, int nWidth, int nHeight)
        : m_display(display), m_surface(surface), m_context(context), m_nWidth(nWidth), m_nHeight(nHeight)
    {
    }

    ~HeadlessSurface() override
    {
        // EGL puts off destroying a context while it is current, so it is released first. A
        // different context current on this thread is left in place.
        if (eglGetCurrentContext() == m_context)
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        eglDestroySurface(m_display, m_surface);
        // The display stays initialised: EGL shares it across the process, and other
        // surfaces (or a later test) may still use it.
    }

    bool makeCurrent() override
    {
        // The pbuffer is both draw and read surface, so readFramebuffer() can read back what was
        // drawn.
        if (eglMakeCurrent(m_display, m_surface, m_surface, m_context))
            return true;
        std::fprintf(stderr, "%s\n", eglErrorText("eglMakeCurrent").c_str());
        return false;
    }

    bool present() override
    {
        // A pbuffer has no front buffer: finishing the frame is all there is to show it.
        glFinish();
        return true;
    }

    int width() const override { return m_nWidth; }
    int height() const override { return m_nHeight; }
    // Drawing goes to the pbuffer itself, the context's default framebuffer; no framebuffer object
    // is made here.
    void bindFramebuffer() override {}

private:
    EGLDisplay m_display; // shared by the process, never terminated here
    EGLSurface m_surface; // owned
    EGLContext m_context; // owned
    int m_nWidth;         // pixels
    int m_nHeight;        // pixels
};

} // namespace

// The size is the framebuffer's own, taken unturned: 320 x 480 gives width() 320, and a landscape
// screenWidth() of 480. On success the context is left current on the calling thread.
std::unique_ptr<Surface> createHeadlessSurface(int nWidth, int nHeight, ColourFormat format, std::string* pError)
{
    auto fail = [pError](const std::string& reason) -> std::unique_ptr<Surface> {
        if (pError)
            *pError = reason;
        return nullptr;
    };
    if (nWidth <= 0 || nHeight <= 0)
        return fail("surface size must be positive");

    // An extension entry point, so it is looked up at run time. A non-null pointer doesn't prove
    // the platform is supported, hence the separate display check below.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return fail("EGL has no eglGetPlatformDisplayEXT");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail(eglErrorText("eglGetPlatformDisplayEXT(surfaceless)"));
    EGLint nMajor = 0;
    EGLint nMinor = 0;
    if (!eglInitialize(display, &nMajor, &nMinor))
        return fail(eglErrorText("eglInitialize"));

    const bool b565 = format == ColourFormat::Rgb565;
    // EGL takes the colour sizes as minimums, so a request for 5, 6, 5 can also return 8-bit
    // configs.
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
        EGL_RED_SIZE, b565 ? 5 : 8,
        EGL_GREEN_SIZE, b565 ? 6 : 8,
        EGL_BLUE_SIZE, b565 ? 5 : 8,
        EGL_ALPHA_SIZE, b565 ? 0 : 8,
        EGL_NONE,
    };
    EGLConfig configs[16];
    EGLint nConfigs = 0;
    if (!eglChooseConfig(display, configAttributes, configs, 16, &nConfigs) || nConfigs == 0)
        return fail(eglErrorText("eglChooseConfig"));
    // eglChooseConfig sorts deeper colour first; for 565 take the exact match when there is one.
    EGLConfig config = configs[0];
    // Runs only for Rgb565, and red alone decides: with red sizes 8, 8, 5 the third config is
    // taken. With no 5 among the configs returned, at most 16, the first one stays.
    for (EGLint i = 0; i < nConfigs && b565; ++i) {
        EGLint nRed = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &nRed);
        if (nRed == 5) {
            config = configs[i];
            break;
        }
    }

    const EGLint surfaceAttributes[] = {EGL_WIDTH, nWidth, EGL_HEIGHT, nHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
        return fail(eglErrorText("eglCreatePbufferSurface"));
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        eglDestroySurface(display, surface);
        return fail(eglErrorText("eglBindAPI"));
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        // The text is built before the surface is destroyed, since that call would replace the
        // error code.
        const std::string reason = eglErrorText("eglCreateContext");
        eglDestroySurface(display, surface);
        return fail(reason);
    }
    // From here the object owns both handles: if makeCurrent() fails, dropping it destroys them.
    auto result = std::make_unique<HeadlessSurface>(display, surface, context, nWidth, nHeight);
    if (!result->makeCurrent())
        return fail("cannot make the headless context current");
    // Needs the context made current just above.
    glViewport(0, 0, nWidth, nHeight);
    return result;
}

} // namespace platform::gl
