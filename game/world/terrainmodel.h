// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terrain as drawn: the same triangles as the level's list (one flat
// colour and normal per triangle), kept on the GPU as an indexed grid in
// square chunks, of which only those in view are drawn. Each grid point is
// stored twice, so that every triangle's last corner, whose colour and
// normal a flat-shading program uses for the whole triangle, is its own.
// Needs a program that interpolates colour and shade flat (the 3D layer's
// untextured variant does); picking draws it in its id colour either way.
//
// Chunks hidden behind nearer ground or models are skipped, and the picture
// stays the same. A chunk in sight is drawn in its turn; every fourth frame
// the boxes around its quarters are tested against the depth of the whole
// layer, and it is out of sight from the next frame if no sample of them
// passes. A chunk out of sight is tested so every frame, and drawn once the
// layer is if a sample passes (the frame's tests share one wait). A box holds
// its ground, so ground in sight always shows through its boxes.
#include <vector>

#include <glm/glm.hpp>

#include "assets/model.h"

class GTerrainModel : public GModel {
public:
    static constexpr int kChunkCells = 16;

    GTerrainModel();
    ~GTerrainModel() override;  // deletes its buffers and queries: nobody shares them

    // Uploads on the first draw (then releases the triangle list), and draws
    // the chunks the layer's view-projection can see and nearer ground does
    // not hide.
    void drawShape(GHandler& h) override;

    // Off: every chunk in view is drawn (for comparing; the picture is the same).
    bool hideCovered = true;

    // Chunks drawn by the last draw (of chunkCount()).
    int chunksDrawn() const { return lastChunksDrawn; }
    int chunkCount() const { return static_cast<int>(chunks.size()); }

    // Its GL objects beside the vertex buffer, so that their release can be checked.
    GLuint indexBufferName() const { return indexBuffer; }
    GLuint boxBufferName() const { return boxBuffer; }
    std::vector<GLuint> queryNames() const;

private:
    struct Chunk {
        GLsizei firstIndex;
        GLsizei indexCount;
        glm::vec3 low, high;   // bounding box
        GLuint query = 0;      // whether any sample of its boxes passed
        bool testing = false;  // query holds a test of a chunk in sight, not read yet
        bool shown = true;     // in sight when last tested
    };
    bool upload();
    void readTests();
    bool anySamplePassed(const Chunk& chunk) const;
    // Tests the frame's boxes against the depth of the whole layer, and draws
    // the chunks out of sight of which a box shows a sample.
    void testBoxes(GHandler& h);
    void drawInRuns(GHandler& h, const glm::mat4& m);

    GLuint indexBuffer = 0;
    GLuint boxBuffer = 0;  // each chunk's test boxes, in chunk order
    std::vector<Chunk> chunks;
    bool indexed = false;  // false: a list not laid out as the grid, drawn as a plain model
    int lastChunksDrawn = 0;
    size_t frameCount = 0;
    // This frame's chunks out of sight, and in sight, to test.
    std::vector<Chunk*> suspects, tested;
};
