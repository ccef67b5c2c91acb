#include "game/terrainmodel.h"

#include <algorithm>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "game/terrain.h"
#include "gui/handler.h"

namespace {

constexpr int kSize = kTerrainSize;
constexpr int kFirst = 1, kLast = kTerrainSize - 3;  // the drawn cells' rows and columns
constexpr int kCells = kLast - kFirst + 1;

// Vertex k of the grid point (r, c): the copy that is some triangle's last
// corner as point C (k 0) or as point D (k 1) of a cell.
GLuint corner(int r, int c, int k)
{
    return static_cast<GLuint>(k * kSize * kSize + r * kSize + c);
}

// Whether the box lies wholly outside one of the view's six planes.
bool outside(const glm::mat4& m, const glm::vec3& low, const glm::vec3& high)
{
    const glm::vec4 rows[4] = {glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]),
                               glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]),
                               glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]),
                               glm::vec4(m[0][3], m[1][3], m[2][3], m[3][3])};
    const glm::vec4 planes[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                                 rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (const glm::vec4& p : planes) {
        // The box's corner furthest along the plane's normal.
        const glm::vec3 far(p.x >= 0 ? high.x : low.x, p.y >= 0 ? high.y : low.y, p.z >= 0 ? high.z : low.z);
        if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0.0f)
            return true;
    }
    return false;
}

}  // namespace

GTerrainModel::GTerrainModel()
{
    glGenBuffers(1, &indexBuffer);
    releaseAfterUpload = true;
}

GTerrainModel::~GTerrainModel()
{
    const GLuint buffers[] = {vbo, indexBuffer};
    glDeleteBuffers(2, buffers);
}

bool GTerrainModel::upload()
{
    // The list as the terrain builds it: cell (n, o) row by row, each as the
    // triangles (A, B, C) and (C, B, D) with A (n, o), B (n + 1, o),
    // C (n, o + 1), D (n + 1, o + 1).
    if (triangles.size() != static_cast<size_t>(2 * kCells * kCells))
        return false;
    std::vector<Vertex> vertices(static_cast<size_t>(2 * kSize * kSize));
    auto cellTriangle = [this](int n, int o, int t) -> const Triangle& {
        return triangles[static_cast<size_t>(2 * ((n - kFirst) * kCells + (o - kFirst)) + t)];
    };
    for (int n = kFirst; n <= kLast; ++n)
        for (int o = kFirst; o <= kLast; ++o) {
            const Triangle& first = cellTriangle(n, o, 0);
            const Triangle& second = cellTriangle(n, o, 1);
            if (first.v[2].position != second.v[0].position || first.v[1].position != second.v[1].position)
                return false;  // not the grid this drawing expects
            // Every point's position through its C copy; the D copies carry the second triangles.
            vertices[corner(n, o, 0)].position = first.v[0].position;
            vertices[corner(n + 1, o, 0)].position = first.v[1].position;
            vertices[corner(n, o + 1, 0)] = first.v[2];
            vertices[corner(n + 1, o + 1, 1)] = second.v[2];
        }
    for (int r = kFirst; r <= kLast + 1; ++r)
        for (int c = kFirst; c <= kLast + 1; ++c)
            vertices[corner(r, c, 1)].position = vertices[corner(r, c, 0)].position;

    std::vector<GLuint> indices;
    indices.reserve(triangles.size() * 3);
    chunks.clear();
    for (int n0 = kFirst; n0 <= kLast; n0 += kChunkCells)
        for (int o0 = kFirst; o0 <= kLast; o0 += kChunkCells) {
            Chunk chunk{static_cast<GLsizei>(indices.size()), 0, glm::vec3(1e30f), glm::vec3(-1e30f)};
            for (int n = n0; n < n0 + kChunkCells && n <= kLast; ++n)
                for (int o = o0; o < o0 + kChunkCells && o <= kLast; ++o) {
                    const GLuint a = corner(n, o, 0), b = corner(n + 1, o, 0), c = corner(n, o + 1, 0),
                                 d = corner(n + 1, o + 1, 1);
                    for (GLuint i : {a, b, c, c, b, d}) {
                        indices.push_back(i);
                        chunk.low = glm::min(chunk.low, vertices[i].position);
                        chunk.high = glm::max(chunk.high, vertices[i].position);
                    }
                }
            chunk.indexCount = static_cast<GLsizei>(indices.size()) - chunk.firstIndex;
            chunks.push_back(chunk);
        }

    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    return true;
}

void GTerrainModel::drawShape(GHandler& h)
{
    if (!uploaded) {
        indexed = upload();
        if (!indexed) {
            GModel::drawShape(h);  // uploads and draws the list as it is
            return;
        }
        uploaded = true;
        triangleCount = static_cast<int>(triangles.size());
        if (releaseAfterUpload)
            TriangleList().swap(triangles);
    }
    if (!indexed) {
        GModel::drawShape(h);
        return;
    }
    h.setTransMatrix(glm::translate(glm::mat4(1.0f), position));
    h.setRotMatrix(glm::mat4_cast(orientation));
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    h.pointAttributes();
    // Runs of neighbouring chunks in view go in one call.
    const glm::mat4 m = h.viewProjection * glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(orientation);
    lastChunksDrawn = 0;
    GLsizei runStart = 0, runCount = 0;
    auto drawRun = [&] {
        if (runCount == 0)
            return;
        glDrawElements(GL_TRIANGLES, runCount, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(runStart) * sizeof(GLuint)));
        h.trianglesDrawn += runCount / 3;
        runCount = 0;
    };
    for (const Chunk& chunk : chunks) {
        if (outside(m, chunk.low, chunk.high)) {
            drawRun();
            continue;
        }
        ++lastChunksDrawn;
        if (runCount == 0)
            runStart = chunk.firstIndex;
        runCount += chunk.indexCount;
    }
    drawRun();
}
