// Counts the OpenGL ES calls the renderer makes while drawing a frame. The benchmark defines
// the drawing calls itself, so the renderer's calls land here; each counts and forwards to
// the driver's own function, found once with dlsym(RTLD_NEXT).
#include "GLCallCounter.h"

#include <GLES/gl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<long> g_nCalls{0};

template <typename Function>
Function driver(const char* pName)
{
    void* pSymbol = dlsym(RTLD_NEXT, pName);
    if (!pSymbol) {
        std::fprintf(stderr, "GL call counter: the driver has no %s\n", pName);
        std::abort();
    }
    return reinterpret_cast<Function>(pSymbol);
}
} // namespace

long GLCallCounter::calls() { return g_nCalls.load(); }
void GLCallCounter::reset() { g_nCalls = 0; }

// One forwarding definition per call the renderer makes while drawing.
#define RAVELMOOR_COUNT_GL(name, params, args)                                  \
    extern "C" void name params                                                 \
    {                                                                           \
        using Function = void(*) params;                                        \
        static const Function pDriver = driver<Function>(#name);               \
        ++g_nCalls;                                                             \
        pDriver args;                                                           \
    }

RAVELMOOR_COUNT_GL(glBindTexture, (GLenum target, GLuint texture), (target, texture))
RAVELMOOR_COUNT_GL(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
RAVELMOOR_COUNT_GL(glDisable, (GLenum cap), (cap))
RAVELMOOR_COUNT_GL(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
RAVELMOOR_COUNT_GL(glEnable, (GLenum cap), (cap))
RAVELMOOR_COUNT_GL(glLineWidth, (GLfloat width), (width))
RAVELMOOR_COUNT_GL(glLoadIdentity, (void), ())
RAVELMOOR_COUNT_GL(glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))
RAVELMOOR_COUNT_GL(glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
                   (size, type, stride, pointer))
RAVELMOOR_COUNT_GL(glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))
RAVELMOOR_COUNT_GL(glTexEnvxv, (GLenum target, GLenum pname, const GLfixed* params), (target, pname, params))
RAVELMOOR_COUNT_GL(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
RAVELMOOR_COUNT_GL(glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
                   (size, type, stride, pointer))
