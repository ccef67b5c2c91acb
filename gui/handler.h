// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// gHandler: the switchboard between the window and the element tree (hook
// lists, routing, colour picking) and the renderer (five layers, the vertex
// batch, texture-array slots, the off-screen composite path).
#include <cstdint>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <glm/glm.hpp>

#include "assets/mesh.h"
#include "gui/element.h"
#include "gui/scenetarget.h"

namespace sf {
class Window;
}
class GTextField;

// Locations shared by the three programs (the shaders pin them explicitly).
struct AttribLocations {
    GLint vert = -1, vNorm = -1, texCoord = -1, col = -1, fragColor = -1;
};
struct UniformLocations {
    GLint projMatrix = -1, viewMatrix = -1, textureMap = -1, time = -1, transMatrix = -1,
          rotMatrix = -1, mulCol = -1, pickMode = -1;
};

// A program with the locations looked up in it.
struct LayerProgram {
    GLuint program = 0;
    AttribLocations attribs;
    UniformLocations uniforms;
};

struct RenderLayer {
    bool depthTest = false;
    bool perspective = false;
    glm::mat4 view{1.0f};
    bool clearDepth = true;
    bool alphaTest = false;  // alpha > 0.5 passes, no blending; otherwise alpha blending
    float scale = 1.0f;      // pixels per orthographic unit
    // The orthographic unit at the window's lower left corner: above 0 only
    // when the window is smaller than the layout box (see overlayBox).
    glm::vec2 origin{0.0f};
    // An overlay layer (the menus, the HUD, the captions): resize gives it
    // the UI scale and its elements lay out against overlayBox.
    bool followsUiScale = false;
    GLuint program = 0;
    AttribLocations attribs;
    UniformLocations uniforms;
    bool postProcess = false;
    // Opaque layers draw without blending (the same picture, for less work).
    bool blend = true;
    // When set, drawn with this program instead of `program` (picking keeps
    // `program`): for a layer whose elements are all untextured.
    LayerProgram untextured;
    // A 3D layer drawn at the handler's scene quality (sceneSamples,
    // sceneScalePercent): off screen when that is not the window's own.
    bool scalable = false;
};

// The quality a scalable layer was last drawn at.
struct SceneQualityInUse {
    int samples = 0;         // per pixel, as the driver gave them (0: one, no multisampling)
    int scalePercent = 100;  // of the window's size
};

class GHandler : public GElement {
public:
    static constexpr int kLayerCount = 5;
    static constexpr int kTextureSlots = 64;

    GHandler();  // no GL call: the handler exists before any context
    ~GHandler() override;
    // False once the global handler is being destroyed at exit: elements and
    // hooks outliving it have no lists left to leave.
    static bool alive();

    // ---- routing and registry ----
    // A press of a key already down is its auto-repeat (the window system
    // sends nothing else to tell them apart): it goes to keyRepeated. Escape
    // with a list unfolded folds it, and goes no further.
    void keyEvent(int key, bool pressed);
    // Forgets the keys down that stillDown says are up: a key released while
    // another window had the focus sent its release there. A key held all
    // along stays down, so its repeats do not act as a fresh press.
    void forgetReleasedKeys(const std::function<bool(int key)>& stillDown);
    // Whether a key is down as the events told so far: a modifier read this
    // way belongs to the key event being handled, not to whatever the
    // keyboard holds by the time a busy game gets to it.
    bool keyDown(int key) const { return keysDown.count(key) != 0; }
    void mouseButtonEvent(int x, int y, bool right, bool pressed);
    void mouseWheel(int x, int y, int delta) override;
    void updateMousePosition();
    glm::ivec2 getMousePosition() const { return mousePosition; }
    // Moves the pointer to p in the window (y up), as the window lies now.
    void setMousePosition(glm::ivec2 p);
    // The pointer asked of the window system now, not as the events last
    // told it: on the screen (its pixels, y down), where a window that moves
    // or changes size under a still pointer leaves it where it was; and in
    // the window (y up, as getMousePosition). SFML asks both, and moves the
    // pointer, over the one connection its windows use, whose requests the
    // window system takes in order: a move of the pointer asked for before is
    // always in the answer. Without a window: mousePosition.
    glm::ivec2 pointerOnScreen() const;
    glm::ivec2 pointerInWindow() const;
    void setCursorVisible(bool visible);
    void setFocusedTextField(GTextField* f);
    GTextField* getFocusedTextField() const { return focusedTextField; }
    // Sends code to every element in the layers. A layout notice comes from
    // the window (this handler, in pixels) in the layers that keep to
    // pixels, and from overlayBox in the overlay layers.
    void broadcast(int code);

    // ---- menus without a mouse ----
    // The focusable elements shown (visible, in a layer's list or under one):
    // top of the window first, then left to right. Up and Down walk it, wrapping.
    std::vector<GElement*> focusOrder() const;
    // The last element focused while it is still shown, else the first of
    // focusOrder; none when nothing shown is focusable.
    GElement* keyboardFocus() const;
    // Tells the element left and the one focused (a text field takes the keyboard).
    void setKeyboardFocus(GElement* e);
    // One step on the focused element (a gamepad's d-pad and face button come
    // in here too); true when it acted. Acting on a key, it is the key's only
    // effect: a screen made by the press never hears it.
    bool navigate(GNav nav);
    // The step a key stands for: the arrows, and Enter for Press.
    static bool navFromKey(int key, GNav& nav);
    // Off, every key goes to the key hooks as it is (a screen waiting for
    // any key, to bind it, say); navigate still works.
    bool keyNavigation = true;
    // The element with a part unfolded over others (an open list), which its
    // layer draws last and picking tries first. Only one: setting another
    // folds the one before; a press on anything else folds it.
    void setUnfolded(GElement* e);
    GElement* getUnfolded() const { return unfolded; }
    glm::vec4 focusColor{1.0f, 0.85f, 0.1f, 1.0f};
    void unregisterElement(GElement* e);
    void unregisterHook(InputHook* h);

    // ---- shader programs ----
    // defines, when given, go right after the source's first line (its #version).
    GLuint loadProgram(const std::string& vertexPath, const std::string& fragmentPath,
                       const std::string& defines = "");
    GLuint compileShader(GLenum type, const std::string& path, const std::string& defines = "");

    // ---- frame pipeline ----
    // Layers 3 and 4 are the overlay layers (they follow the UI scale).
    void init();
    // The window's new size: the UI scale and overlayBox follow, then every
    // element lays out again.
    void resize(int width, int height);
    void drawFrame();
    void applyLayer(const RenderLayer& layer);
    // Looks up every location of a program, as the layers store them.
    static void lookUpLocations(GLuint program, AttribLocations& a, UniformLocations& u);

    void translate(float x, float y, float z);
    void rotate(float angle);
    void setRotationCenter(float x, float y);
    void setTexCoord(float u, float v);
    void setTexCoord(float u, float v, float layer);
    void setDrawColor(float r, float g, float b, float a);
    void addVertex(float x, float y, float z);
    void flush();
    void setTransMatrix(const glm::mat4& m);
    void setRotMatrix(const glm::mat4& m);
    void bindTextureArray(int slot);
    // Points the current program's attributes at the bound buffer's 52-byte vertices.
    void pointAttributes() const;

    int allocateTextureSlot();
    void markSlotTaken(int slot) { slotFree[slot] = false; }
    // The layers of the texture array in a slot (0 until something is loaded there).
    int layerCount(int slot) const { return slotLayers[slot]; }
    void loadTextureArray(int slot, const std::string& path, int tileWidth, int tileHeight);
    void createTextureArray(int slot, int width, int height, int layers);
    void updateTextureArray(int slot, const glm::vec2& from, const glm::vec2& to, int layer,
                            const uint8_t* pixels);
    void deleteAfterFrame(GElement* e);
    // Work an element leaves, while drawn, for the end of its layer: after
    // the layer's other elements, each piece starting from no texture and no
    // transform. (The picking pass draws shapes only and never leaves any.)
    void atLayerEnd(std::function<void()> work) { layerEndWork.push_back(std::move(work)); }

    // ---- state ----
    std::list<InputHook*> keyHooks;
    std::list<InputHook*> mouseHooks;
    // While set, key presses and repeats reach this hook alone (releases
    // still count): a key being chosen for something must not also do what
    // it does elsewhere. Unregistering the hook lets go of the keyboard.
    InputHook* keyGrab = nullptr;
    // Told of every press that lands on an element taking clicks, before the
    // element is (a sound for it, say); empty by default.
    std::function<void(GElement&)> clickLanded;
    std::vector<GElement*> layerElements[kLayerCount];
    RenderLayer layers[kLayerCount];
    // The overlay layers' pixels per unit (gui/uiscale.h), chosen by resize
    // from the window's size: one scale every screen draws at.
    float uiScale = 1.0f;
    // What an overlay layer lays out in: its width and height are the
    // window's in units of the UI scale, but never below kUiMinWidth x
    // kUiMinHeight (a window manager may ignore the window's minimum size:
    // the layout then keeps its minimum, and what lies past the window's
    // right or bottom edge is cut). Screens lay out against this box, the
    // sender of every layout notice in the overlay layers, never against the
    // window's pixels.
    GElement overlayBox;
    // The index of the layer being drawn (-1 between frames).
    int drawingLayer = -1;
    // The pointer in the units of the layer being drawn, y up (in window
    // pixels outside a frame).
    glm::vec2 pointerInLayer() const;
    sf::Window* window = nullptr;
    bool windowHasFocus = true;
    bool cursorHidden = false;

    GLuint mainProgram = 0, postProgram = 0;
    GLuint currentProgram = 0;
    AttribLocations attribs;    // of the current layer
    UniformLocations uniforms;  // of the current layer
    GLuint textures[kTextureSlots] = {};
    bool slotFree[kTextureSlots];
    int slotLayers[kTextureSlots] = {};
    int currentSlot = -1;
    GLuint vertexBuffer = 0;
    GLuint frameBuffer = 0, colorTexture = 0, depthTexture = 0;
    bool offscreenAllocated = false;  // the off-screen textures have storage

    TriangleList batch;
    Vertex pending[3];
    int pendingCount = 0;
    bool batchOpen = false;
    glm::vec3 drawOffset{0.0f};
    // Orthographic layers put every corner on a whole pixel: with a UI scale
    // of 1.5, say, a unit is one and a half pixels. 0: no snapping.
    float snapScale = 0.0f;
    glm::vec2 snapOrigin{0.0f};
    float rotationAngle = 0.0f;
    glm::vec3 rotationAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glm::vec2 rotationCenter{0.0f};
    glm::vec3 texCoord{0.0f};
    glm::vec4 drawColor{1.0f};
    glm::mat4 transMatrix{1.0f}, rotMatrix{1.0f};
    float time = 0.0f;
    float fieldOfView = 45.0f;  // degrees
    std::list<GElement*> deleteList;
    // A colour every frame starts from, in place of an opaque form over the
    // whole window (clearing costs a fraction of drawing it); alpha 0: none.
    glm::vec4 backdrop{0.0f};
    // Set, drawFrame clears the window's colour itself (to the backdrop, or
    // else to the clear colour), and skips it when an opaque off-screen
    // scene covers the window anyway: a clear of the whole window costs
    // milliseconds on a software renderer. Unset, the caller clears.
    bool clearsWindow = false;
    // The quality of scalable layers: samples per pixel (0: one, 2 or 4)
    // and scale in per cent of the window. The window's own samples (read
    // from the context by init) at 100 % draw straight into the window.
    int sceneSamples = 4;
    int sceneScalePercent = 100;
    int windowSamples = 4;
    // What the last scalable layer drawn was drawn at.
    SceneQualityInUse sceneInUse() const { return sceneQuality; }
    const SceneTarget& sceneTargetUsed() const { return sceneTarget; }
    // View, and projection times view, of the layer being drawn (for culling).
    glm::mat4 layerView{1.0f};
    glm::mat4 viewProjection{1.0f};
    // Whether the frame being drawn is the picking pass (ids, not the picture).
    bool pickingPassRunning() const { return picking; }
    long pickingPasses = 0;  // picking passes run so far (a click costs a whole redraw)
    // Triangles handed to GL in the frame being drawn, and in the last whole frame.
    long trianglesDrawn = 0;
    long trianglesLastFrame = 0;

private:
    bool anythingClickable() const;
    GElement* focused = nullptr;
    GElement* unfolded = nullptr;
    // The index of the unfolded element's top ancestor in a layer's list, or -1.
    int unfoldedIndex(int layer) const;
    const GElement* unfoldedTop() const;
    void drawFocus(int layer);
    glm::ivec2 mousePosition{0, 0};
    GTextField* focusedTextField = nullptr;
    std::set<int> keysDown;  // pressed and not yet released
    bool picking = false;  // the shaders output the exact id colour while set

    void pickingPass();
    int readPickedId(int x, int y) const;
    void compositeLayer(const RenderLayer& layer);
    // The index of the scalable layer drawn off screen this frame, or -1.
    int offscreenSceneLayer(const SceneTargetPlan& plan) const;
    // Whether any layer below holds a visible element.
    bool anythingVisibleBelow(int layer) const;
    // Lays the off-screen scene over the window; blending when what is
    // below must show through where the scene drew nothing.
    void compositeScene(const RenderLayer& layer, bool blend);
    SceneTarget sceneTarget;
    SceneQualityInUse sceneQuality;
    void resetElementState();  // what every element starts from: no texture, no transform
    std::vector<std::function<void()>> layerEndWork;
    void allocateFrameBufferTextures(int width, int height);
    void ensureOffscreenStorage();
    // A walk over a hook list that survives the removal of any hook during a callback.
    struct HookWalk {
        std::list<InputHook*>* list;
        std::list<InputHook*>::iterator at;  // the hook being called, or the next one
        bool movedOn;                          // at was moved past a removed hook
    };
    std::vector<HookWalk*> hookWalks;
    template <typename Call>
    void walkHooks(std::list<InputHook*>& list, Call call);
};

extern GHandler gHandler;
