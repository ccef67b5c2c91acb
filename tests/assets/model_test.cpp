// SPDX-License-Identifier: GPL-3.0-or-later
#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "assets/model.h"
#include "gui/handler.h"
#include "support/gl_context.h"

namespace {

class Models : public RendererTest {
protected:
    // A cube of 100 pixels in the pixel-orthographic layer 3.
    static void makeCube(GModel& m, float half = 50.0f)
    {
        appendBox(m.triangles, glm::vec4(1), glm::vec3(-half), glm::vec3(half), false, 1);
    }
};

bool lit(const Rgba& p)
{
    return p[0] > 0 || p[1] > 0 || p[2] > 0;
}

}  // namespace

TEST_F(Models, CubeLandsAtItsPositionAndOrientation)
{
    GModel cube;
    makeCube(cube);
    cube.setColor(0.2f, 0.6f, 1.0f, 1.0f);
    cube.position = glm::vec3(300, 200, 0);
    gHandler.translate(500, 0, 0);  // the 2D offset plays no part
    gHandler.layerElements[3].push_back(&cube);
    frame();
    gHandler.translate(-500, 0, 0);
    EXPECT_EQ(readPixel(300, 200), (Rgba{51, 153, 255, 255}));
    EXPECT_TRUE(lit(readPixel(345, 245)));   // a corner of the square
    EXPECT_FALSE(lit(readPixel(300, 265)));  // above it

    cube.orientation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1));
    frame();
    EXPECT_TRUE(lit(readPixel(300, 265)));   // the diamond's tip reaches 70 up
    EXPECT_FALSE(lit(readPixel(345, 245)));  // its old corner is now outside
    EXPECT_EQ(cube.triangleCount, 12);
}

TEST_F(Models, AdoptedBufferUploadAndRelease)
{
    GModel original;
    makeCube(original, 20);
    original.position = glm::vec3(100, 100, 0);
    original.releaseAfterUpload = true;
    gHandler.layerElements[3].push_back(&original);
    frame();
    EXPECT_TRUE(original.triangles.empty());  // released, still drawn from its buffer
    EXPECT_EQ(original.triangleCount, 12);

    GModel copy(original.vbo);
    copy.triangleCount = original.triangleCount;
    copy.uploaded = true;
    copy.position = glm::vec3(400, 100, 0);
    gHandler.layerElements[3].push_back(&copy);
    frame();
    EXPECT_TRUE(lit(readPixel(100, 100)));
    EXPECT_TRUE(lit(readPixel(400, 100)));
    EXPECT_TRUE(lit(readPixel(415, 115)));
    EXPECT_FALSE(lit(readPixel(425, 125)));

    // Clearing uploaded re-uploads the list (now a bigger cube), for every sharer.
    makeCube(original, 40);
    original.releaseAfterUpload = false;
    frame();
    EXPECT_FALSE(lit(readPixel(425, 125)));  // not seen until asked
    original.uploaded = false;
    frame();
    EXPECT_EQ(original.triangleCount, 12);
    EXPECT_TRUE(lit(readPixel(135, 135)));
    EXPECT_TRUE(lit(readPixel(435, 135)));  // the copy draws the new contents of the shared buffer
}

TEST_F(Models, EmptyModelDrawsNothing)
{
    GModel empty;
    gHandler.layerElements[3].push_back(&empty);
    frame();
    EXPECT_TRUE(empty.uploaded);
    EXPECT_EQ(empty.triangleCount, 0);
}

// Picking finds models drawn in their id colour, also a non-white model lit in
// the perspective 3D layer.
TEST_F(Models, PickingHitsModelsInEveryLayer)
{
    struct Clickable : GModel {
        bool takesClicks() const override { return true; }
        void clicked(GHandler&, bool, bool pressed) override { presses += pressed ? 1 : 0; }
        int presses = 0;
    };
    RenderLayer& world = gHandler.layers[2];
    world.depthTest = true;
    world.perspective = true;
    world.view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));

    Clickable flat, near, far;
    makeCube(flat, 30);
    flat.position = glm::vec3(100, 100, 0);
    appendBox(near.triangles, glm::vec4(0.95f, 0.97f, 1.0f, 1.0f), glm::vec3(-1), glm::vec3(1), false, 1);
    for (Triangle& t : near.triangles)
        for (Vertex& v : t.v)
            v.color = glm::vec4(0.95f + 0.05f * (v.position.x > 0), 0.96f, 0.99f, 1.0f);
    near.orientation = glm::angleAxis(0.6f, glm::normalize(glm::vec3(1, 1, 0)));  // lit unevenly
    makeCube(far, 3);
    far.position = glm::vec3(0, 0, -20);  // hidden behind the near one
    gHandler.layerElements[2] = {&far, &near};
    gHandler.layerElements[3] = {&flat};
    frame();  // uploads

    for (int dy = -40; dy <= 40; dy += 8)  // across differently shaded faces
        gHandler.mouseButtonEvent(500 + dy / 2, 250 + dy, false, true);
    EXPECT_EQ(near.presses, 11);
    EXPECT_EQ(far.presses, 0);
    gHandler.mouseButtonEvent(100, 399, false, true);
    EXPECT_EQ(flat.presses, 1);
}

// Each program keeps its own "mulCol": a white model in the lighting layer must
// not inherit whatever another program was last sent, on the first frame or
// after a click drew every element in its id colour.
TEST_F(Models, WhiteModelInTheLightingLayerKeepsItsColourAcrossProgramsAndClicks)
{
    GModel cube;
    makeCube(cube);
    cube.position = glm::vec3(500, 250, 0);
    gHandler.layerElements[2] = {&cube};
    // As on the first frame after start-up: the lighting program's colour is
    // still zero while the handler's remembered colour is white.
    glUseProgram(gHandler.layers[2].program);
    glUniform4f(gHandler.layers[2].uniforms.mulCol, 0, 0, 0, 0);
    glUseProgram(gHandler.mainProgram);
    gHandler.drawColor = glm::vec4(1.0f);
    frame();
    const Rgba first = readPixel(500, 250);
    EXPECT_TRUE(lit(first));
    EXPECT_EQ(first[3], 255);

    gHandler.mouseButtonEvent(500, 249, false, true);
    frame();
    EXPECT_EQ(readPixel(500, 250), first);
}
