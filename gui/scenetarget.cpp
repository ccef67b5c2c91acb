// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/scenetarget.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/diagnostics.h"

SceneTargetPlan planSceneTarget(int windowWidth, int windowHeight, int windowSamples, int samples,
                                int scalePercent)
{
    SceneTargetPlan plan;
    const int percent = std::clamp(scalePercent, 1, 100);
    plan.samples = std::max(samples, 0);
    plan.width = std::max(1, static_cast<int>(std::lround(windowWidth * percent / 100.0)));
    plan.height = std::max(1, static_cast<int>(std::lround(windowHeight * percent / 100.0)));
    // A window of one sample reports 0 or 1 depending on the driver.
    const int windowCount = windowSamples > 1 ? windowSamples : 0;
    const int askedCount = plan.samples > 1 ? plan.samples : 0;
    plan.offscreen = percent != 100 || (askedCount != windowCount && askedCount != 0);
    plan.multisampleOff = !plan.offscreen && askedCount == 0 && windowCount != 0;
    if (!plan.offscreen) {
        plan.width = windowWidth;
        plan.height = windowHeight;
    }
    return plan;
}

int offeredSamples(int asked, const int* offered, int offeredCount)
{
    if (asked <= 1 || offeredCount <= 0)
        return asked <= 1 ? 0 : asked;
    int above = 0, largest = 0;
    for (int i = 0; i < offeredCount; ++i) {
        largest = std::max(largest, offered[i]);
        if (offered[i] >= asked && (above == 0 || offered[i] < above))
            above = offered[i];
    }
    return above != 0 ? above : largest;
}

int SceneTarget::samplesFor(int asked)
{
    static std::vector<int> offered;
    static bool known = false;
    if (!known) {
        known = true;
        // Without the query (an old driver), every count is taken as offered.
        if (GLEW_ARB_internalformat_query) {
            GLint count = 0;
            glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &count);
            offered.resize(static_cast<size_t>(std::max(count, 0)));
            if (count > 0)
                glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, count, offered.data());
        }
    }
    return offeredSamples(asked, offered.data(), static_cast<int>(offered.size()));
}

void SceneTarget::prepare(const SceneTargetPlan& plan)
{
    if (!plan.offscreen || plan == planned)
        return;
    planned = plan;
    if (drawFramebuffer == 0) {
        glGenFramebuffers(1, &drawFramebuffer);
        glGenRenderbuffers(1, &colorBuffer);
        glGenRenderbuffers(1, &depthBuffer);
        glGenFramebuffers(1, &resolveFramebuffer);
        glGenTextures(1, &resolvedTexture);
    }
    const int w = plan.width, h = plan.height;
    // The colour texture the window samples: linear, so a scaled picture
    // comes back smooth rather than in uneven blocks; clamped, so the
    // window's edge does not wrap round to the opposite side. Antialiasing
    // off keeps its hard edges at any scale: a filter would blend them.
    const GLint filter = plan.samples > 1 ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, resolvedTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedTexture, 0);

    if (plan.samples > 1) {
        // Multisampled buffers, resolved into the texture after drawing.
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, plan.samples, GL_RGBA8, w, h);
        GLint samples = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        got = samples;
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, plan.samples, GL_DEPTH24_STENCIL8, w, h);
        // The resolve target holds colour only: a multisampled depth there
        // would leave it incomplete.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    } else {
        // One sample: drawn straight into the texture, nothing to resolve.
        got = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    checkGLError("Scene target");
}

void SceneTarget::bindForDrawing() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, planned.samples > 1 ? drawFramebuffer : resolveFramebuffer);
    glViewport(0, 0, planned.width, planned.height);
}

void SceneTarget::resolve() const
{
    if (planned.samples > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
        glBlitFramebuffer(0, 0, planned.width, planned.height, 0, 0, planned.width, planned.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
