// SPDX-License-Identifier: GPL-3.0-or-later
// The frame pipeline: layers, the vertex batch, texture-array slots and the
// off-screen composite path.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Err.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/diagnostics.h"
#include "gui/handler.h"
#include "gui/uiscale.h"

namespace {

// Draws one frame as a stack of layers, back to front. drawFrame picks each layer's program and
// projection through applyLayer, lets the elements add vertices, and flush sends the collected
// triangles in one draw call. Colour, texture coordinate, offset and rotation are baked into a
// vertex when it is added, while matrices and the texture binding apply at flush, so their order
// against flush matters. Cached state (drawColor, rotMatrix, currentSlot, currentProgram) spares
// repeated GL calls and must follow what GL holds. Post-processed layers and a scaled scene go to
// an off-screen texture first and reach the window as a quad.
const GLsizei kStride = sizeof(Vertex);

// With a buffer bound, GL takes the pointer argument as a byte offset into it, so the number is
// only dressed up as a pointer.
const void* attribOffset(size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

}  // namespace

// Needs a current GL context and a linked mainProgram. Every layer starts out with the same
// program and locations; a layer that gets its own program needs its own locations along with it.
void GHandler::init()
{
    glGenBuffers(1, &vertexBuffer);
    glGenTextures(kTextureSlots, textures);
    time = 0.0f;
    fieldOfView = 45.0f;
    std::fill(std::begin(slotFree), std::end(slotFree), true);

    AttribLocations a;
    UniformLocations u;
    lookUpLocations(mainProgram, a, u);
    std::cout << u.transMatrix << std::endl;
    for (RenderLayer& layer : layers) {
        layer = RenderLayer();
        layer.program = mainProgram;
        layer.attribs = a;
        layer.uniforms = u;
    }
    // Only these two layers take their scale and origin from the window size, which resize fills
    // in; the others keep the scale they are given.
    layers[3].followsUiScale = layers[4].followsUiScale = true;
    attribs = a;
    uniforms = u;

    currentSlot = -1;
    glUseProgram(mainProgram);
    currentProgram = mainProgram;
    drawOffset = glm::vec3(0.0f);
    // Set directly to white so that the black passed to setDrawColor below differs from the cache
    // and really reaches the uniform.
    drawColor = glm::vec4(1.0f);
    texCoord = glm::vec3(0.0f);
    rotationCenter = glm::vec2(0.0f);
    setDrawColor(0.0f, 0.0f, 0.0f, 1.0f);
    rotMatrix = glm::mat4(1.0f);
    // Sent by hand: setRotMatrix would skip the upload, since the cache already holds the
    // identity.
    glUniformMatrix4fv(uniforms.rotMatrix, 1, GL_FALSE, glm::value_ptr(rotMatrix));
    quatAxes(eulerToQuat(glm::vec3(0.0f)), rotationAxes[0], rotationAxes[1], rotationAxes[2]);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    checkGLError("During Init");

    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glGenTextures(1, &colorTexture);
    glGenTextures(1, &depthTexture);
    // Storage comes with the first post-processed layer (ensureOffscreenStorage).
    for (GLuint tex : {colorTexture, depthTexture}) {
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    // A texture name becomes a texture object at its first bind, so the loop above has to run
    // before the attachments are made.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    checkGLError("During FBO setup");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint samples = 0;
    // GL_SAMPLES describes the framebuffer that is bound, so this is asked only after the window's
    // own is back. A count of 1 means no multisampling and is stored as 0.
    glGetIntegerv(GL_SAMPLES, &samples);
    windowSamples = samples > 1 ? samples : 0;
    sceneQuality = SceneQualityInUse{windowSamples, 100};
}

// Runs its body once, at the first post-processed layer drawn; from then on resize keeps the
// storage and texSize in step with the window. The program in use is put back, as drawFrame may be
// between two layers.
void GHandler::ensureOffscreenStorage()
{
    if (offscreenAllocated)
        return;
    offscreenAllocated = true;
    allocateFrameBufferTextures(4 * static_cast<int>(width), 4 * static_cast<int>(height));
    glUseProgram(postProgram);
    glUniform2i(glGetUniformLocation(postProgram, "texSize"), 4 * static_cast<int>(width),
                4 * static_cast<int>(height));
    glUseProgram(currentProgram);
}

// Works on texture units 1 and 2, which leaves the array bound to unit 0 alone, and ends with unit
// 0 active because the other texture code expects it. The null pointer reserves storage without
// filling it.
void GHandler::allocateFrameBufferTextures(int w, int h)
{
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, w, h, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_BYTE, nullptr);
    glActiveTexture(GL_TEXTURE0);
}

// The order counts: uiScale and overlayBox are settled before kNotifyLayout goes out, so elements
// that lay themselves out in response see the new sizes.
void GHandler::resize(int w, int h)
{
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    std::cout << w << " " << h << std::endl;
    uiScale = uiScaleFor(w, h);
    const glm::vec2 shown(width / uiScale, height / uiScale);
    // The box is the window measured in interface units, but never below the minimum. At scale 2
    // an 800 pixel wide window shows 400 units, and the box is 400 wide unless kUiMinWidth is
    // larger.
    overlayBox.width = std::max(shown.x, kUiMinWidth);
    overlayBox.height = std::max(shown.y, kUiMinHeight);
    for (RenderLayer& layer : layers)
        if (layer.followsUiScale) {
            // If 300 units are shown and the box is 360 high, the origin is 60: the layer shows 60
            // to 360 and the lowest 60 units fall below the window. When the box fits, the origin
            // is 0.
            layer.scale = uiScale;
            // A box taller than the window keeps its top in view.
            layer.origin = glm::vec2(0.0f, overlayBox.height - shown.y);
        }
    glViewport(0, 0, w, h);
    // The off-screen textures (four times the window) follow the window once a
    // post-processed layer has needed them; a game without one never pays for them.
    if (offscreenAllocated) {
        allocateFrameBufferTextures(4 * w, 4 * h);
        glUseProgram(postProgram);
        glUniform2i(glGetUniformLocation(postProgram, "texSize"), 4 * w, 4 * h);
        glUseProgram(currentProgram);
    }
    broadcast(kNotifyLayout);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, currentSlot >= 0 ? textures[currentSlot] : 0);
    currentSlot = -1;
}

// Makes a layer's program, uniforms, blend and depth state and projection current. The view matrix
// is only remembered here: the caller has to send it, as drawFrame and pickingPass do right
// afterwards.
void GHandler::applyLayer(const RenderLayer& layer)
{
    checkGLError("Before parse");
    // Picking stays with the layer's main program even if an untextured one is set. Attributes,
    // uniforms and program are switched together, because locations from one program mean nothing
    // in another.
    const bool untextured = !picking && layer.untextured.program != 0;
    const GLuint program = untextured ? layer.untextured.program : layer.program;
    attribs = untextured ? layer.untextured.attribs : layer.attribs;
    uniforms = untextured ? layer.untextured.uniforms : layer.uniforms;
    glUseProgram(program);
    // Every program keeps its own "mulCol": the cached draw colour holds only for
    // the program it was sent to, so a switch sends it again.
    glUniform4fv(uniforms.mulCol, 1, glm::value_ptr(drawColor));
    glUniformMatrix4fv(uniforms.rotMatrix, 1, GL_FALSE, glm::value_ptr(rotMatrix));
    glUniformMatrix4fv(uniforms.transMatrix, 1, GL_FALSE, glm::value_ptr(transMatrix));
    // A location of -1 means the program has no such uniform.
    if (uniforms.time >= 0)
        glUniform1f(uniforms.time, time);
    if (uniforms.pickMode >= 0)
        glUniform1i(uniforms.pickMode, picking ? 1 : 0);
    currentProgram = program;
    checkGLError("Uniform passing");

    if (layer.depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // With the alpha test a fragment is either kept whole or dropped at alpha 0.5 or less, so
    // blending is off and such a layer can write depth without sorting its elements.
    if (layer.alphaTest) {
        glDisable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
    } else {
        glDisable(GL_ALPHA_TEST);
        if (layer.blend || picking)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    glm::mat4 projection;
    // The flat projection shows width / scale units from the origin: 800 pixels at scale 2 span
    // 400 units, so one unit covers two pixels.
    if (layer.perspective)
        projection = glm::perspectiveFov(glm::radians(fieldOfView), width, height, 0.01f, 90000.0f);
    else
        projection = glm::ortho(layer.origin.x, layer.origin.x + width / layer.scale, layer.origin.y,
                                layer.origin.y + height / layer.scale, -100.0f, 100.0f);
    // Zero switches off the pixel snapping in addVertex, since under perspective a layer unit has
    // no fixed size in pixels.
    snapScale = layer.perspective ? 0.0f : layer.scale;
    snapOrigin = layer.origin;
    glUniformMatrix4fv(uniforms.projMatrix, 1, GL_FALSE, glm::value_ptr(projection));
    layerView = layer.view;
    viewProjection = projection * layer.view;
    checkGLError("In parse");
}

// Advances time by a fixed sixtieth of a second per call, so animation speed follows the frame
// rate and not the clock. Elements queued for deletion live until the very end, after the last
// layer is drawn.
void GHandler::drawFrame()
{
    trianglesDrawn = 0;
    updateMousePosition();
    time += 1.0f / 60.0f;
    checkGLError("Before GHandle loop");
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, currentSlot >= 0 ? textures[currentSlot] : 0);
    const SceneTargetPlan plan = planSceneTarget(static_cast<int>(width), static_cast<int>(height), windowSamples,
                                                 SceneTarget::samplesFor(sceneSamples), sceneScalePercent);
    // At most one layer is rendered through sceneTarget, and -1 means none. The target is prepared
    // before the loop so that it is ready when that layer's turn comes.
    const int sceneLayer = offscreenSceneLayer(plan);
    if (sceneLayer >= 0)
        sceneTarget.prepare(plan);
    // An opaque scene with nothing under it hides every pixel a clear would set.
    const bool sceneCoversWindow = sceneLayer >= 0 && backdrop.a >= 1.0f && !anythingVisibleBelow(sceneLayer);
    // With a transparent backdrop and clearsWindow set, the clear uses whatever clear colour is in
    // force. That colour is read first and put back, so it survives the frame.
    if (!sceneCoversWindow && (backdrop.a > 0.0f || clearsWindow)) {
        GLfloat previous[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
        if (backdrop.a > 0.0f)
            glClearColor(backdrop.r, backdrop.g, backdrop.b, backdrop.a);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(previous[0], previous[1], previous[2], previous[3]);
    }

    // Only a depth-tested layer reads the depth buffer, and only such a layer
    // writes it: a requested clear waits for the next layer that tests depth,
    // and one clear serves every request before it.
    bool depthClearDue = false;
    for (int i = 0; i < kLayerCount; ++i) {
        const RenderLayer& layer = layers[i];
        // An empty post-processed layer still goes through, because its composite quad has to be
        // drawn even without elements.
        if (layerElements[i].empty() && !layer.postProcess) {
            depthClearDue = depthClearDue || layer.clearDepth;  // nothing to draw: nothing to set up
            continue;
        }
        const bool offscreenScene = i == sceneLayer;
        drawingLayer = i;
        if (layer.postProcess) {
            ensureOffscreenStorage();
            glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        } else if (offscreenScene) {
            sceneTarget.bindForDrawing();
            GLfloat previous[4];
            glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
            // Transparent where the scene draws nothing, unless nothing below would show there.
            const glm::vec4 clear = sceneCoversWindow ? backdrop : glm::vec4(0.0f);
            glClearColor(clear.r, clear.g, clear.b, clear.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glClearColor(previous[0], previous[1], previous[2], previous[3]);
        }
        // Switched back on at the end of this layer's turn, so only scalable layers are drawn
        // without multisampling.
        const bool multisampleOff = layer.scalable && plan.multisampleOff;
        if (multisampleOff)
            glDisable(GL_MULTISAMPLE);
        // Records what the scene really got, which can differ from what was asked for: the target
        // reports its own sample count, and a scene drawn straight to the window is at 100
        // percent.
        if (layer.scalable)
            sceneQuality = offscreenScene   ? SceneQualityInUse{sceneTarget.samplesGot(), sceneScalePercent}
                           : multisampleOff ? SceneQualityInUse{0, 100}
                                            : SceneQualityInUse{windowSamples, 100};
        applyLayer(layer);
        if (uniforms.textureMap >= 0)
            glUniform1i(uniforms.textureMap, 0);
        depthClearDue = depthClearDue || layer.clearDepth;
        if (offscreenScene)
            depthClearDue = false;  // the target's depth was cleared with its colour
        // A post-processed layer draws into its own depth buffer, cleared above, so a clear owed
        // to the window stays due for a later layer.
        if (depthClearDue && layer.depthTest && !layer.postProcess) {
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            depthClearDue = false;
        }
        // Sent after applyLayer, which has just made this layer's program and uniform locations
        // current.
        glUniformMatrix4fv(uniforms.viewMatrix, 1, GL_FALSE, glm::value_ptr(layer.view));
        batchOpen = true;
        // Size re-read every time: an element may add elements to this layer while drawn.
        const int overAll = unfoldedIndex(i);
        // The element is fetched by index on each round, since a draw that adds to the list may
        // move its storage. The unfolded element is left out here and drawn last, over its
        // neighbours.
        for (size_t k = 0; k < layerElements[i].size(); ++k) {
            GElement* e = layerElements[i][k];
            resetElementState();
            if (e->visible && static_cast<int>(k) != overAll)
                e->draw(*this);
        }
        // The focus outline under the open list: the list hides what it covers.
        drawFocus(i);
        // The index was taken before the other elements were drawn, so it is checked against the
        // list as it is now.
        if (overAll >= 0 && static_cast<size_t>(overAll) < layerElements[i].size() &&
            layerElements[i][static_cast<size_t>(overAll)]->visible) {
            resetElementState();
            layerElements[i][static_cast<size_t>(overAll)]->draw(*this);
        }
        // Taken out first: a piece of work may leave more.
        for (size_t k = 0; k < layerEndWork.size(); ++k) {
            const std::function<void()> work = std::move(layerEndWork[k]);
            resetElementState();
            work();
        }
        // Cleared only after the loop, whose bound is read again each time, so work added by other
        // work still runs within this layer.
        layerEndWork.clear();
        // The batch must go out while this layer's program, matrices and framebuffer are still in
        // place; the composites below change all of them.
        flush();
        setDrawColor(1.0f, 1.0f, 1.0f, 1.0f);
        if (layer.postProcess)
            compositeLayer(layer);
        if (offscreenScene)
            compositeScene(layer, !sceneCoversWindow);
        if (multisampleOff)
            glEnable(GL_MULTISAMPLE);
    }
    // Outside the layer loop a texture switch must not flush and vertices must not be snapped,
    // since no layer's state is in force.
    batchOpen = false;
    drawingLayer = -1;
    snapScale = 0.0f;
    trianglesLastFrame = trianglesDrawn;
    checkGLError("GHandle Loop end");
    glUseProgram(0);

    std::list<GElement*> doomed;
    // Swapped into a local list first: a destructor that queues another element adds it to the
    // member list, for the next frame, and not to the list being walked.
    doomed.swap(deleteList);
    for (GElement* e : doomed)
        delete e;
}

// Gives each element a neutral start. The offset and rotation from translate and rotate are not
// reset, so an element that changes them has to undo the change itself.
void GHandler::resetElementState()
{
    setTexCoord(-1.0f, -1.0f, -1.0f);
    setTransMatrix(glm::mat4(1.0f));
    setRotMatrix(glm::mat4(1.0f));
}

// Draws the off-screen colour and depth textures over the window through postProgram. The copy
// replaces scale, origin, view and perspective, so that one unit is one window pixel and the quad
// can be given in window size.
void GHandler::compositeLayer(const RenderLayer& layer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    RenderLayer copy = layer;
    copy.program = postProgram;
    copy.scale = 1.0f;
    copy.origin = glm::vec2(0.0f);
    copy.view = glm::mat4(1.0f);
    copy.perspective = false;
    applyLayer(copy);
    setTransMatrix(glm::mat4(1.0f));
    setRotMatrix(glm::mat4(1.0f));
    setDrawColor(0.0f, 0.0f, 0.0f, 0.0f);
    setDrawColor(1.0f, 1.0f, 1.0f, 1.0f);
    glUniform1i(glGetUniformLocation(postProgram, "col"), 1);
    glUniform1i(glGetUniformLocation(postProgram, "depth"), 2);
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(glGetUniformLocation(postProgram, "viewMatrix"), 1, GL_FALSE,
                       glm::value_ptr(identity));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    // Texture units 1 and 2 keep the off-screen textures; later binds go to unit 0.
    glActiveTexture(GL_TEXTURE0);

    const float w = width, h = height;
    // Each row is x, y, u, v. The v coordinate runs against y here, 1 at the bottom edge and 0 at
    // the top, the reverse of the quad in compositeScene.
    const float quad[6][4] = {{0, 0, 0, 1}, {0, h, 0, 0}, {w, 0, 1, 1},
                              {w, 0, 1, 1}, {0, h, 0, 0}, {w, h, 1, 0}};
    // The quad is wound clockwise: drawn with culling on it would never appear.
    glDisable(GL_CULL_FACE);
    for (const auto& q : quad) {
        setTexCoord(q[2], q[3]);
        addVertex(q[0], q[1], 0.0f);
    }
    // Has to happen before culling comes back on, because GL state counts at the draw call and not
    // when the vertices are added.
    flush();
    glEnable(GL_CULL_FACE);
}

// Gives the lowest scalable layer that has elements and is not post-processed, or -1 if the plan
// stays on the window. A second scalable layer would be drawn directly.
int GHandler::offscreenSceneLayer(const SceneTargetPlan& plan) const
{
    if (!plan.offscreen)
        return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (layers[i].scalable && !layers[i].postProcess && !layerElements[i].empty())
            return i;
    return -1;
}

// Looks only at the visible flag of the elements listed in the layers, not at what they paint, so
// it may say yes for an element that draws nothing. That errs towards clearing and blending. For
// layer 0 it is false.
bool GHandler::anythingVisibleBelow(int layer) const
{
    for (int i = 0; i < layer; ++i)
        for (const GElement* e : layerElements[i])
            if (e->visible)
                return true;
    return false;
}

// Puts the finished scene on the window. Blend is false when the scene hides the whole window, so
// its pixels simply replace what is there.
void GHandler::compositeScene(const RenderLayer& layer, bool blend)
{
    sceneTarget.resolve();
    // The quad is laid out in window pixels, so the viewport must be the full window whatever size
    // the target was drawn at.
    glViewport(0, 0, static_cast<int>(width), static_cast<int>(height));
    RenderLayer copy = layer;
    copy.program = postProgram;
    // Emptied because applyLayer prefers the untextured program whenever one is set, and
    // postProgram would then not be used.
    copy.untextured = LayerProgram();
    copy.scale = 1.0f;
    copy.origin = glm::vec2(0.0f);
    copy.view = glm::mat4(1.0f);
    copy.perspective = false;
    copy.depthTest = false;
    copy.alphaTest = false;
    copy.blend = blend;
    // Has to come before the blend function, which applyLayer sets to the usual one. If half a
    // pixel's samples are opaque white, it resolves to 0.5 in colour and alpha; GL_ONE adds that
    // 0.5 as it is, while GL_SRC_ALPHA would halve it again and darken the edges.
    applyLayer(copy);
    // The resolved colours are premultiplied by their coverage of what was cleared transparent.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setTransMatrix(glm::mat4(1.0f));
    setRotMatrix(glm::mat4(1.0f));
    setDrawColor(1.0f, 1.0f, 1.0f, 1.0f);
    const GLint stretch = glGetUniformLocation(postProgram, "stretch");
    glUniform1i(glGetUniformLocation(postProgram, "col"), 1);
    // Uniforms stay with their program, and compositeLayer uses postProgram without setting this
    // one, so it goes back to 0 after the draw.
    glUniform1i(stretch, 1);
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(glGetUniformLocation(postProgram, "viewMatrix"), 1, GL_FALSE,
                       glm::value_ptr(identity));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, sceneTarget.texture());
    glActiveTexture(GL_TEXTURE0);

    const float w = width, h = height;
    // Window corner to texture corner: the target is the window's picture at its own size.
    const float quad[6][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {0, h, 0, 1},
                              {0, h, 0, 1}, {w, 0, 1, 0}, {w, h, 1, 1}};
    glDisable(GL_CULL_FACE);
    // The quad covers every pixel whole: one coverage test a pixel gives the
    // same picture, and a software renderer then writes the samples for less.
    glDisable(GL_MULTISAMPLE);
    for (const auto& q : quad) {
        setTexCoord(q[2], q[3]);
        addVertex(q[0], q[1], 0.0f);
    }
    flush();
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_CULL_FACE);
    glUniform1i(stretch, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Adds to the offset instead of replacing it; a caller returns to the former place by translating
// by the negated amounts.
void GHandler::translate(float x, float y, float z)
{
    drawOffset += glm::vec3(x, y, z);
}

// Angles add up, and the axes are rebuilt from the total, so rounding errors do not pile up in
// them. Once the total is exactly 0 again, addVertex takes its unrotated path. This turns vertices
// on the CPU, apart from setRotMatrix.
void GHandler::rotate(float angle)
{
    if (angle == 0.0f)
        return;
    rotationAngle += angle;
    quatAxes(eulerToQuat(glm::vec3(0.0f, 0.0f, rotationAngle)), rotationAxes[0], rotationAxes[1],
             rotationAxes[2]);
}

// The centre is in the coordinates passed to addVertex, before the offset, and affects only
// vertices added later.
void GHandler::setRotationCenter(float x, float y)
{
    rotationCenter = glm::vec2(x, y);
}

void GHandler::setTexCoord(float u, float v)
{
    texCoord = glm::vec3(u, v, 0.0f);
}

void GHandler::setTexCoord(float u, float v, float layer)
{
    texCoord = glm::vec3(u, v, layer);
}

// The colour also goes into every vertex added from now on. The upload is skipped if the colour
// equals the cached one, which holds only while the cache belongs to the program in use;
// applyLayer sees to that.
void GHandler::setDrawColor(float r, float g, float b, float a)
{
    const glm::vec4 c(r, g, b, a);
    if (c != drawColor)
        glUniform4fv(uniforms.mulCol, 1, glm::value_ptr(c));
    drawColor = c;
}

// Every third call completes a triangle and moves it to the batch; until then the vertices wait in
// pending, which flush does not draw. Add vertices in threes, or the leftover ones join the next
// element's triangle.
void GHandler::addVertex(float x, float y, float z)
{
    glm::vec3 p;
    if (rotationAngle != 0.0f) {
        // Turned about the centre first and moved by the offset afterwards. Rotated points are not
        // snapped, as rounding each corner by itself would distort the shape.
        const glm::vec3 d(x - rotationCenter.x, y - rotationCenter.y, z);
        p = combineAxes(d, rotationAxes[0], rotationAxes[1], rotationAxes[2]) + drawOffset +
            glm::vec3(rotationCenter, 0.0f);
    } else {
        p = glm::vec3(x, y, z) + drawOffset;
        if (snapScale > 0.0f) {
            // Snapping is measured from the layer's origin, which lies on the window's edge, so it
            // lands on real pixels even when the origin is a fraction. At scale 2 with origin 0,
            // pixel 21 becomes 10.5 units.
            p.x = snapOrigin.x + snapToPixel(p.x - snapOrigin.x, snapScale) / snapScale;
            p.y = snapOrigin.y + snapToPixel(p.y - snapOrigin.y, snapScale) / snapScale;
        }
    }
    Vertex& v = pending[pendingCount];
    v.position = p;
    v.texCoord = texCoord;
    v.normal = glm::vec3(0.0f);
    v.color = drawColor;
    if (pendingCount == 2) {
        batch.push_back(Triangle{{pending[0], pending[1], pending[2]}});
        pendingCount = 0;
    } else {
        ++pendingCount;
    }
}

// GL ties each attribute to the buffer bound at the time of the call, so flush binds vertexBuffer
// first. It is repeated for each flush because locations differ between programs.
void GHandler::pointAttributes() const
{
    const std::pair<GLint, std::pair<GLint, size_t>> layout[] = {
        {attribs.vert, {3, offsetof(Vertex, position)}},
        {attribs.texCoord, {3, offsetof(Vertex, texCoord)}},
        {attribs.col, {4, offsetof(Vertex, color)}},
        {attribs.vNorm, {3, offsetof(Vertex, normal)}},
    };
    for (const auto& a : layout) {
        if (a.first < 0)  // an attribute the program does not use
            continue;
        glEnableVertexAttribArray(static_cast<GLuint>(a.first));
        glVertexAttribPointer(static_cast<GLuint>(a.first), a.second.first, GL_FLOAT, GL_TRUE, kStride,
                              attribOffset(a.second.second));
    }
}

// Sends the batch with the program, matrices and texture current at this moment, then empties it.
// Call it before changing any of these if the triangles collected so far need the old ones.
void GHandler::flush()
{
    if (batch.empty())
        return;
    // The vertices carry their own colours, so the uniform is white for the draw. The cached
    // colour is then restored without an upload, as later vertices still need it; the uniform may
    // therefore be white while the cache holds another colour.
    const glm::vec4 remembered = drawColor;
    setDrawColor(1.0f, 1.0f, 1.0f, 1.0f);
    drawColor = remembered;

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(Triangle)),
                 batch.data(), GL_STATIC_DRAW);
    pointAttributes();
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(3 * batch.size()));
    trianglesDrawn += static_cast<long>(batch.size());
    batch.clear();
}

// Takes effect at the next draw call, also for triangles already in the batch. An element that
// wants a matrix for itself alone has to flush before setting it and again before it is reset.
void GHandler::setTransMatrix(const glm::mat4& m)
{
    transMatrix = m;
    glUniformMatrix4fv(uniforms.transMatrix, 1, GL_FALSE, glm::value_ptr(m));
    if (debugChecksEnabled())  // runs for every element of every frame: no label string otherwise
        checkGLError("transmat" + std::to_string(uniforms.transMatrix));
}

void GHandler::setRotMatrix(const glm::mat4& m)
{
    if (m != rotMatrix)
        glUniformMatrix4fv(uniforms.rotMatrix, 1, GL_FALSE, glm::value_ptr(m));
    rotMatrix = m;
}

void GHandler::bindTextureArray(int slot)
{
    if (slot == currentSlot)
        return;
    // Triangles already collected were meant for the old texture, so they are drawn before the
    // binding changes.
    if (batchOpen)
        flush();
    glActiveTexture(GL_TEXTURE0);
    // A slot out of range binds no texture instead of reading past the array.
    glBindTexture(GL_TEXTURE_2D_ARRAY, slot >= 0 && slot < kTextureSlots ? textures[slot] : 0);
    currentSlot = slot;
}

// Hands out the lowest free slot and marks it taken at once. It returns -1 when none is left,
// which the caller must check before using it as an index.
int GHandler::allocateTextureSlot()
{
    for (int i = 0; i < kTextureSlots; ++i) {
        if (slotFree[i]) {
            slotFree[i] = false;
            return i;
        }
    }
    return -1;
}

// Fills a slot from an image file, either as one layer (a tile size of 0) or as one layer per
// tile. An unreadable image, or one smaller than a tile, ends the program with exit code 67.
void GHandler::loadTextureArray(int slot, const std::string& path, int tileWidth, int tileHeight)
{
    sf::Image image;
    // Keep the image library quiet: a failure gets our own one-line message below.
    std::ostringstream libraryMessage;
    std::streambuf* previous = sf::err().rdbuf(libraryMessage.rdbuf());
    const bool loaded = image.loadFromFile(path);
    // Put back before anything else can write to sf::err, because libraryMessage is gone when this
    // method returns.
    sf::err().rdbuf(previous);
    const int w = static_cast<int>(image.getSize().x);
    const int h = static_cast<int>(image.getSize().y);
    // Also covers callers that choose a slot number themselves: allocateTextureSlot will not hand
    // it out afterwards.
    slotFree[slot] = false;
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures[slot]);
    if (w == 0 || h == 0 || image.getPixelsPtr() == nullptr) {
        std::cerr << "Image \"" << path << "\" "
                  << (loaded ? "has no pixels" : "is missing or cannot be decoded") << std::endl;
        std::exit(67);
    }
    const uint8_t* pixels = image.getPixelsPtr();
    if (tileWidth == 0 || tileHeight == 0) {
        // Image rows run from the top, while texture rows run from the bottom. The pixel pointer
        // is asked for again after the flip.
        image.flipVertically();
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, w, h, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.getPixelsPtr());
        slotLayers[slot] = 1;
    } else {
        // Tiles are numbered along each row from the top left: a 64x48 image with 16x16 tiles
        // gives 4 columns, 3 rows and 12 layers, and column 2 of row 1 is layer 6. Pixels beyond
        // the last whole tile are ignored.
        const int columns = w / tileWidth, rows = h / tileHeight;
        if (columns == 0 || rows == 0) {
            std::cerr << "Image \"" << path << "\" is smaller than one " << tileWidth << "x" << tileHeight
                      << " tile" << std::endl;
            std::exit(67);
        }
        slotLayers[slot] = columns * rows;
        std::cout << "A=" << columns << " B=" << rows << std::endl;
        std::vector<uint8_t> layersData(static_cast<size_t>(columns) * rows * tileWidth * tileHeight * 4);
        uint8_t* out = layersData.data();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                // Each tile flips so that v grows upward: its top image row becomes its last row.
                for (int j = 0; j < tileHeight; ++j) {
                    // For 16 pixel tiles in row 1, j = 0 reads image row 31 and j = 15 reads row
                    // 16. With column 2 of a 64 pixel wide image, the first copy starts at byte
                    // (31 * 64 + 32) * 4 = 8064.
                    const int imageRow = r * tileHeight + (tileHeight - 1 - j);
                    const uint8_t* src = pixels + (static_cast<size_t>(imageRow) * w + c * tileWidth) * 4;
                    std::copy(src, src + tileWidth * 4, out);
                    out += tileWidth * 4;
                }
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, tileWidth, tileHeight, columns * rows, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, layersData.data());
    }
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // No anisotropy: with nearest filtering it adds nothing, and some drivers
    // (Mesa's llvmpipe) then blur the pixel font, so captions lose their exact colour.
    currentSlot = -1;
}

// Makes an opaque white array to be filled piece by piece with updateTextureArray. It does not
// mark the slot as taken, so the slot should come from allocateTextureSlot.
void GHandler::createTextureArray(int slot, int w, int h, int layerCount)
{
    const std::vector<uint8_t> white(static_cast<size_t>(w) * h * layerCount * 4, 255);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures[slot]);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, w, h, layerCount, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 white.data());
    slotLayers[slot] = layerCount;
    // Without mipmaps the default minification filter would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The bind above went past bindTextureArray, so the cache is made invalid and the next request
    // for a slot binds it again.
    currentSlot = -1;
}

// Replaces the rectangle from "from" up to but not including "to" in one layer; fractions are cut
// off. From (8, 4) to (24, 20) it reads 16 * 16 * 4 = 1024 bytes of RGBA from pixels, lowest
// texture row first.
void GHandler::updateTextureArray(int slot, const glm::vec2& from, const glm::vec2& to, int layer,
                                  const uint8_t* pixels)
{
    const int x0 = static_cast<int>(from.x), y0 = static_cast<int>(from.y);
    const int x1 = static_cast<int>(to.x), y1 = static_cast<int>(to.y);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures[slot]);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, x0, y0, layer, x1 - x0, y1 - y0, 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels);
    currentSlot = -1;
}

// Lets an element ask for its own removal while it is being drawn, since the delete waits until
// drawFrame has finished its layers. The element must come from new and be queued once, as the
// list is not checked for duplicates.
void GHandler::deleteAfterFrame(GElement* e)
{
    deleteList.push_back(e);
}
