// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/world/terrainmodel.h"

#include <algorithm>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "sim/terrain.h"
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

// A box grows by this much for its test, so that rounding in depth cannot
// hide ground that touches its faces; an eye this close to a box may see
// ground the box's clipped faces do not cover, so such a chunk is drawn.
constexpr float kBoxMargin = 0.05f;
// Each chunk's test is the boxes of its quarters (a box of the whole chunk
// reaches its highest point everywhere and passes far more often).
constexpr int kSplit = 2;
constexpr GLsizei kTestVertices = 36 * kSplit * kSplit;
// A chunk in sight is tested again every fourth frame (a test costs the
// software renderer about as much as a draw call); until then it is drawn.
constexpr size_t kTestEvery = 4;
constexpr float kEyeMargin = 1.0f;

// The box's 12 triangles, wound counter-clockwise seen from outside: an eye
// outside a box sees its front faces only, so the back faces need no test.
void appendBox(std::vector<Vertex>& boxes, const glm::vec3& low, const glm::vec3& high)
{
    const glm::vec3 corners[8] = {{low.x, low.y, low.z},  {high.x, low.y, low.z},  {low.x, high.y, low.z},
                                  {high.x, high.y, low.z}, {low.x, low.y, high.z},  {high.x, low.y, high.z},
                                  {low.x, high.y, high.z}, {high.x, high.y, high.z}};
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    for (const auto& f : faces) {
        const glm::vec3 a = corners[f[0]], b = corners[f[1]], c = corners[f[2]], d = corners[f[3]];
        const bool outward = glm::dot(glm::cross(b - a, c - a), (a + c - low - high) * 0.5f) > 0.0f;
        const glm::vec3 order[6] = {a, outward ? b : d, c, a, c, outward ? d : b};
        for (const glm::vec3& p : order) {
            Vertex v;
            v.position = p;
            boxes.push_back(v);
        }
    }
}

float squaredDistance(const glm::vec3& p, const glm::vec3& low, const glm::vec3& high)
{
    const glm::vec3 d = p - glm::clamp(p, low, high);
    return glm::dot(d, d);
}

// Index ranges that follow each other go in one draw call.
class IndexRuns {
public:
    explicit IndexRuns(GHandler& h) : h(h) {}
    ~IndexRuns() { flush(); }
    void add(GLsizei first, GLsizei count)
    {
        if (runCount > 0 && runStart + runCount != first)
            flush();
        if (runCount == 0)
            runStart = first;
        runCount += count;
    }
    void flush()
    {
        if (runCount == 0)
            return;
        glDrawElements(GL_TRIANGLES, runCount, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(runStart) * sizeof(GLuint)));
        h.trianglesDrawn += runCount / 3;
        runCount = 0;
    }

private:
    GHandler& h;
    GLsizei runStart = 0, runCount = 0;
};

}  // namespace

GTerrainModel::GTerrainModel()
{
    glGenBuffers(1, &indexBuffer);
    glGenBuffers(1, &boxBuffer);
    releaseAfterUpload = true;
}

GTerrainModel::~GTerrainModel()
{
    const GLuint buffers[] = {vbo, indexBuffer, boxBuffer};
    glDeleteBuffers(3, buffers);
    for (const Chunk& chunk : chunks)
        glDeleteQueries(1, &chunk.query);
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
    std::vector<Vertex> boxes;
    for (int n0 = kFirst; n0 <= kLast; n0 += kChunkCells)
        for (int o0 = kFirst; o0 <= kLast; o0 += kChunkCells) {
            Chunk chunk{static_cast<GLsizei>(indices.size()), 0, glm::vec3(1e30f), glm::vec3(-1e30f)};
            std::vector<std::pair<glm::vec3, glm::vec3>> parts(kSplit * kSplit,
                                                               {glm::vec3(1e30f), glm::vec3(-1e30f)});
            for (int n = n0; n < n0 + kChunkCells && n <= kLast; ++n)
                for (int o = o0; o < o0 + kChunkCells && o <= kLast; ++o) {
                    const GLuint a = corner(n, o, 0), b = corner(n + 1, o, 0), c = corner(n, o + 1, 0),
                                 d = corner(n + 1, o + 1, 1);
                    auto& part = parts[((n - n0) * kSplit / kChunkCells) * kSplit + (o - o0) * kSplit / kChunkCells];
                    for (GLuint i : {a, b, c, c, b, d}) {
                        indices.push_back(i);
                        chunk.low = glm::min(chunk.low, vertices[i].position);
                        chunk.high = glm::max(chunk.high, vertices[i].position);
                        part.first = glm::min(part.first, vertices[i].position);
                        part.second = glm::max(part.second, vertices[i].position);
                    }
                }
            for (const auto& part : parts)
                appendBox(boxes, part.first - glm::vec3(kBoxMargin), part.second + glm::vec3(kBoxMargin));
            chunk.indexCount = static_cast<GLsizei>(indices.size()) - chunk.firstIndex;
            glGenQueries(1, &chunk.query);
            chunks.push_back(chunk);
        }

    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, boxBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(boxes.size() * sizeof(Vertex)), boxes.data(),
                 GL_STATIC_DRAW);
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
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(orientation);
    h.setTransMatrix(glm::translate(glm::mat4(1.0f), position));
    h.setRotMatrix(glm::mat4_cast(orientation));
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    h.pointAttributes();
    const glm::mat4 m = h.viewProjection * model;
    lastChunksDrawn = 0;
    if (!hideCovered || h.pickingPassRunning()) {  // picking: ids of what is in view; the counts stay the picture's
        drawInRuns(h, m);
        return;
    }

    readTests();
    const glm::vec3 eye(glm::inverse(h.layerView * model)[3]);
    ++frameCount;
    tested.clear();
    suspects.clear();
    {
        IndexRuns runs(h);
        for (size_t i = 0; i < chunks.size(); ++i) {
            Chunk& chunk = chunks[i];
            if (outside(m, chunk.low, chunk.high))
                continue;
            const bool near = squaredDistance(eye, chunk.low, chunk.high) < kEyeMargin * kEyeMargin;
            if (!chunk.shown && !near) {
                suspects.push_back(&chunk);
                continue;
            }
            chunk.shown = true;
            runs.add(chunk.firstIndex, chunk.indexCount);
            ++lastChunksDrawn;
            if (!near && (i + frameCount) % kTestEvery == 0)
                tested.push_back(&chunk);
        }
    }
    // The tests wait until the rest of the layer (towers, pyramid, box) is
    // drawn too, so that it hides chunks as well.
    if (!tested.empty() || !suspects.empty())
        h.atLayerEnd([this, &h] { testBoxes(h); });
}

void GTerrainModel::readTests()
{
    // Last frame's tests are done: that frame has been shown.
    for (Chunk& chunk : chunks)
        if (chunk.testing) {
            chunk.shown = anySamplePassed(chunk);
            chunk.testing = false;
        }
}

bool GTerrainModel::anySamplePassed(const Chunk& chunk) const
{
    GLuint any = 0;
    glGetQueryObjectuiv(chunk.query, GL_QUERY_RESULT, &any);
    return any != 0;
}

void GTerrainModel::testBoxes(GHandler& h)
{
    h.setTransMatrix(glm::translate(glm::mat4(1.0f), position));
    h.setRotMatrix(glm::mat4_cast(orientation));
    GLboolean colorMask[4], depthMask = GL_TRUE;
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glBindBuffer(GL_ARRAY_BUFFER, boxBuffer);
    h.pointAttributes();
    for (const std::vector<Chunk*>* list : {&suspects, &tested})
        for (Chunk* chunk : *list) {
            glBeginQuery(GL_ANY_SAMPLES_PASSED, chunk->query);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(kTestVertices * (chunk - chunks.data())), kTestVertices);
            glEndQuery(GL_ANY_SAMPLES_PASSED);
        }
    for (Chunk* chunk : tested)
        chunk->testing = true;  // read next frame, without a wait
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glDepthMask(depthMask);
    if (suspects.empty())
        return;

    // Those that came into sight are drawn now: one wait, for all the tests.
    h.setDrawColor(color.r, color.g, color.b, color.a);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    h.pointAttributes();
    IndexRuns runs(h);
    for (Chunk* chunk : suspects)
        if (anySamplePassed(*chunk)) {
            chunk->shown = true;
            runs.add(chunk->firstIndex, chunk->indexCount);
            ++lastChunksDrawn;
        }
}

std::vector<GLuint> GTerrainModel::queryNames() const
{
    std::vector<GLuint> names;
    for (const Chunk& chunk : chunks)
        names.push_back(chunk.query);
    return names;
}

void GTerrainModel::drawInRuns(GHandler& h, const glm::mat4& m)
{
    IndexRuns runs(h);
    for (const Chunk& chunk : chunks)
        if (!outside(m, chunk.low, chunk.high)) {
            runs.add(chunk.firstIndex, chunk.indexCount);
            ++lastChunksDrawn;
        }
}
