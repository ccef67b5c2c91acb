#pragma once
// The terrain as drawn: the same triangles as the level's list (one flat
// colour and normal per triangle), kept on the GPU as an indexed grid in
// square chunks, of which only those in view are drawn. Each grid point is
// stored twice, so that every triangle's last corner, whose colour and
// normal a flat-shading program uses for the whole triangle, is its own.
// Needs a program that interpolates colour and shade flat (the 3D layer's
// untextured variant does); picking draws it in its id colour either way.
//
// Chunks hidden behind nearer ground are skipped, and the picture stays
// exactly the same. A chunk that showed samples when last counted is drawn;
// every fourth frame it counts them again, drawn after the others. A chunk
// that showed none is drawn only if one of the boxes around its quarters,
// tested against this frame's depth once all else is drawn, shows a sample;
// the tests share one wait for their results.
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

private:
    struct Chunk {
        GLsizei firstIndex;
        GLsizei indexCount;
        glm::vec3 low, high;   // bounding box
        GLuint query = 0;       // whether any sample passed, in a counted draw or a box test
        bool counting = false;  // query holds a draw's count not read yet
        bool shown = true;      // a sample passed when last counted
    };
    bool upload();
    void readCounts();
    void drawCounting(GHandler& h, Chunk& chunk);
    // Tests the boxes of chunks that showed nothing when last counted, against
    // the depth drawn so far, and draws (counting) those of which a sample passes.
    void drawUncovered(GHandler& h, const std::vector<Chunk*>& suspects);
    void drawInRuns(GHandler& h, const glm::mat4& m);

    GLuint indexBuffer = 0;
    GLuint boxBuffer = 0;  // each chunk's test boxes, in chunk order
    std::vector<Chunk> chunks;
    bool indexed = false;  // false: a list not laid out as the grid, drawn as a plain model
    int lastChunksDrawn = 0;
    size_t frameCount = 0;
};
