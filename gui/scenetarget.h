// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a scalable 3D layer is drawn when the quality asked for differs from
// the window's own: an off-screen target at that sample count and scale,
// resolved to a texture the window then shows stretched to its full size.
// The window's multisampling is fixed when its context is made; this is how
// the 3D picture gets fewer samples or pixels without a new context.
#include <GL/glew.h>

struct SceneTargetPlan {
    bool offscreen = false;  // false: draw straight into the window
    // Straight into a multisampled window with multisampling off: every
    // sample of a pixel gets the pixel's one colour, as without antialiasing,
    // and with nothing to composite.
    bool multisampleOff = false;
    int samples = 0;         // asked of the target: 0 is one sample, no multisampling
    int width = 0, height = 0;
    bool operator==(const SceneTargetPlan& o) const
    {
        return offscreen == o.offscreen && multisampleOff == o.multisampleOff && samples == o.samples &&
               width == o.width && height == o.height;
    }
    bool operator!=(const SceneTargetPlan& o) const { return !(*this == o); }
};

// The target for a window of windowWidth x windowHeight pixels with
// windowSamples samples, asked for `samples` samples (0, 2 or 4) at
// scalePercent of the window's size. The window itself serves at 100 %
// when it already is what is asked, or when one sample is.
SceneTargetPlan planSceneTarget(int windowWidth, int windowHeight, int windowSamples, int samples,
                                int scalePercent);

// The sample count the driver gives when asked for `asked` (0: one sample):
// the smallest it offers at or above it, else its largest. Drivers may offer
// only some counts (a software renderer: 4 alone), and a count the window
// already has then needs no target of its own.
int offeredSamples(int asked, const int* offered, int offeredCount);

class SceneTarget {
public:
    // offeredSamples for this context's colour buffers (asks the driver once).
    static int samplesFor(int asked);
    // Gives the target the plan's size and samples (nothing to do when it has them).
    void prepare(const SceneTargetPlan& plan);
    // Draws go to the target from here, over its whole size.
    void bindForDrawing() const;
    // Makes what was drawn readable as texture(), then leaves the window's
    // framebuffer bound (the viewport is the caller's to restore).
    void resolve() const;
    GLuint texture() const { return resolvedTexture; }
    // What the driver gave: a driver may round a sample count up (2 asked, 4 got).
    int samplesGot() const { return got; }
    int width() const { return planned.width; }
    int height() const { return planned.height; }

private:
    SceneTargetPlan planned;
    int got = 0;
    GLuint drawFramebuffer = 0, colorBuffer = 0, depthBuffer = 0;
    GLuint resolveFramebuffer = 0, resolvedTexture = 0;
};
