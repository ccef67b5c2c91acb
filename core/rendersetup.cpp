// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rendersetup.h"

#include "gui/handler.h"
#include "gui/widgets/text.h"

void setUpRenderer()
{
    gHandler.mainProgram = gHandler.loadProgram("Vert.shader", "Frag.shader");
    gHandler.postProgram = gHandler.loadProgram("Vert.shader", "Post.shader");
    gHandler.init();
    gHandler.loadTextureArray(0, "Font.png", 8, 8);
    gHandler.markSlotTaken(0);
    gHandler.markSlotTaken(1);
    GText fontHolder(0);
    fontHolder.loadFont("Font.txt");
    fontHolder.requireGlyphTiles("Font.png", 0);
    setUpSceneProgram();
    gHandler.resize(1000, 500);
}

void setUpSceneProgram()
{
    RenderLayer& world = gHandler.layers[2];
    world.program = gHandler.loadProgram("VertLighting.shader", "Frag.shader");
    const GLint textureMap = world.uniforms.textureMap;  // the 3D layer keeps the main program's
    GHandler::lookUpLocations(world.program, world.attribs, world.uniforms);
    world.uniforms.textureMap = textureMap;
    // The same shaders for the level's models: untextured, one colour and
    // one normal a triangle (so shaded flat, which its indexed terrain needs).
    LayerProgram& plain = world.untextured;
    plain.program =
        gHandler.loadProgram("VertLighting.shader", "Frag.shader", "#define UNTEXTURED 1\n#define FLAT 1\n");
    GHandler::lookUpLocations(plain.program, plain.attribs, plain.uniforms);
}
