#pragma once
// The terrain as drawn: the same triangles as the level's list (one flat
// colour and normal per triangle), kept on the GPU as an indexed grid in
// square chunks, of which only those in view are drawn. Each grid point is
// stored twice, so that every triangle's last corner, whose colour and
// normal a flat-shading program uses for the whole triangle, is its own.
// Needs a program that interpolates colour and shade flat (the 3D layer's
// untextured variant does); picking draws it in its id colour either way.
#include <vector>

#include <glm/glm.hpp>

#include "assets/model.h"

class GTerrainModel : public GModel {
public:
    static constexpr int kChunkCells = 16;

    GTerrainModel();
    ~GTerrainModel() override;  // deletes both of its buffers: nobody shares them

    // Uploads on the first draw (then releases the triangle list), and draws
    // the chunks the layer's view-projection can see.
    void drawShape(GHandler& h) override;

    // Chunks drawn by the last draw (of chunkCount()).
    int chunksDrawn() const { return lastChunksDrawn; }
    int chunkCount() const { return static_cast<int>(chunks.size()); }

private:
    struct Chunk {
        GLsizei firstIndex;
        GLsizei indexCount;
        glm::vec3 low, high;  // bounding box
    };
    bool upload();

    GLuint indexBuffer = 0;
    std::vector<Chunk> chunks;
    bool indexed = false;  // false: a list not laid out as the grid, drawn as a plain model
    int lastChunksDrawn = 0;
};
