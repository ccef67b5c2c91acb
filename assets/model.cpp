// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/model.h"

#include <glm/gtc/matrix_transform.hpp>

#include "assets/objloader.h"
#include "gui/handler.h"

// Fills a triangle list from an OBJ file and draws it through a GL buffer. Loading only clears
// uploaded, so the copy to GL waits for the next drawShape. draw binds the texture and sets the
// colour, then calls drawShape, which deals with placement and geometry alone.
GModel::GModel()
{
    glGenBuffers(1, &vbo);
    color = glm::vec4(1.0f);
}

GModel::GModel(GLuint buffer) : vbo(buffer)
{
    color = glm::vec4(1.0f);
}

GModel::~GModel() = default;

void GModel::draw(GHandler& h)
{
    if (texture >= 0)
        h.bindTextureArray(texture);
    h.setDrawColor(color.r, color.g, color.b, color.a);
    drawShape(h);
}

void GModel::drawShape(GHandler& h)
{
    h.setTransMatrix(glm::translate(glm::mat4(1.0f), position));
    h.setRotMatrix(glm::mat4_cast(orientation));
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (!uploaded) {
        uploaded = true;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(Triangle)),
                     triangles.data(), GL_STATIC_DRAW);
        // Counted here because the list may be emptied just below, while later draws still need
        // the number: 12 triangles draw 36 vertices.
        triangleCount = static_cast<int>(triangles.size());
        if (releaseAfterUpload)
            TriangleList().swap(triangles);
    }
    h.pointAttributes();
    glDrawArrays(GL_TRIANGLES, 0, 3 * triangleCount);
    h.trianglesDrawn += triangleCount;
}

bool GModel::loadOBJ(std::string path, float scale, bool flatNormals)
{
    const bool accepted = loadOBJFile(path, scale, flatNormals, triangles);
    uploaded = false;
    return accepted;
}
