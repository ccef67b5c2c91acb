// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/framecapture.h"

#include <GL/glew.h>

// Copies the window's back buffer into memory, through a temporary single-sample framebuffer when
// the window is multisampled, then makes the alpha opaque. The framebuffer bindings and the
// scissor test are noted first and put back at the end. It has to run before the buffers are
// swapped, since the back buffer's content is undefined afterwards.
std::vector<uint8_t> readShownFrame(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (pixels.empty())
        return pixels;
    GLint drawBound = 0, readBound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBound);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBound);
    // Framebuffer 0 is the window's own. It is bound before GL_SAMPLES is read, because that value
    // describes the framebuffer bound for drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);  // a blit is clipped by it
    glReadBuffer(GL_BACK);
    GLuint resolved = 0, colour = 0;
    if (samples > 1) {
        glGenFramebuffers(1, &resolved);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (resolved) {
        glDeleteRenderbuffers(1, &colour);
        glDeleteFramebuffers(1, &resolved);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBound));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBound));
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
    // Byte 3 is the first pixel's alpha, and each fourth byte after it is the next one's.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}
