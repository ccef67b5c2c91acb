// SPDX-License-Identifier: GPL-3.0-or-later
// Colour picking: every pickable element is drawn in a colour that encodes its
// 1-based position in the concatenated layers (base 255), then the pixel
// under the cursor is read back.
#include <glm/gtc/type_ptr.hpp>

#include "gui/handler.h"

void GHandler::pickingPass()
{
    ++pickingPasses;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Single-sampled and cleared: a boundary pixel must not blend two ids into a
    // third, and empty space must decode to 0.
    glDisable(GL_MULTISAMPLE);
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    picking = true;
    unsigned n = 0;
    for (int i = 0; i < kLayerCount; ++i) {
        const RenderLayer& layer = layers[i];
        applyLayer(layer);
        if (layer.clearDepth)
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUniformMatrix4fv(uniforms.viewMatrix, 1, GL_FALSE, glm::value_ptr(layer.view));
        batchOpen = true;
        // The unfolded element last: drawn over the others, it is what a press there hits.
        const int overAll = unfoldedIndex(i);
        auto drawId = [&](size_t k) {
            const unsigned id = n + static_cast<unsigned>(k) + 1;
            const unsigned r = id / 65025, g = id % 65025 / 255, b = id % 255;
            setDrawColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
            setRotMatrix(glm::mat4(1.0f));
            setTransMatrix(glm::mat4(1.0f));
            setTexCoord(-1.0f, -1.0f, -1.0f);
            GElement* e = layerElements[i][k];
            if (e->takesPartInPicking())
                e->drawShape(*this);
        };
        for (size_t k = 0; k < layerElements[i].size(); ++k)
            if (static_cast<int>(k) != overAll)
                drawId(k);
        if (overAll >= 0)
            drawId(static_cast<size_t>(overAll));
        n += static_cast<unsigned>(layerElements[i].size());
        flush();
        batchOpen = false;
    }
    picking = false;
    // Leave every program out of pick mode for the next frame.
    for (const RenderLayer& layer : layers) {
        if (layer.uniforms.pickMode >= 0) {
            glUseProgram(layer.program);
            glUniform1i(layer.uniforms.pickMode, 0);
        }
    }
    glUseProgram(0);
    glEnable(GL_MULTISAMPLE);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

int GHandler::readPickedId(int x, int y) const
{
    // Read as bytes: decoding float reads of k/255 can truncate to k - 1.
    GLubyte rgb[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, static_cast<int>(height) - y - 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return rgb[0] * 65025 + rgb[1] * 255 + rgb[2];
}
