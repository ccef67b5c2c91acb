// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A 3D mesh element: a triangle list copied into a GL buffer on its first
// draw, placed by its own position and orientation (the handler's 2D offset
// plays no part). Several models may draw one shared buffer.
#include <string>

#include <GL/glew.h>
#include <glm/gtc/quaternion.hpp>

#include "assets/mesh.h"
#include "gui/element.h"

class GModel : public GElement {
public:
    GModel();                      // generates its own buffer
    explicit GModel(GLuint vbo);   // adopts another model's buffer; see triangleCount and uploaded
    ~GModel() override;            // buffers are never deleted: another model may draw this one

    void draw(GHandler& h) override;
    void drawShape(GHandler& h) override;

    // Replaces triangles with the file's (flat normals on request, positions
    // times scale, white corners) and clears uploaded. A file outside the
    // accepted OBJ subset is rejected with one message and leaves no triangles.
    // Returns whether the file was accepted (a missing file reads as empty).
    bool loadOBJ(std::string path, float scale, bool flatNormals);

    GLuint vbo = 0;
    bool uploaded = false;
    TriangleList triangles;
    int triangleCount = 0;
    bool releaseAfterUpload = false;
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    int texture = -1;
};
