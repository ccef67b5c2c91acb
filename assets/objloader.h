#pragma once
// The OBJ subset of our scenery models, parsed from text (GModel::loadOBJ reads
// the file and calls this).
#include <string>

#include "assets/mesh.h"

// Replaces triangles with the text's faces (fans; positions times scale; flat
// normals on request; white corners). Text outside the accepted subset, or with
// numbers that are not finite, is rejected with one line on standard error
// naming name and the line, and leaves no triangles. No NaN or infinity ever
// reaches a triangle.
bool parseOBJ(const std::string& text, const std::string& name, float scale, bool flatNormals,
              TriangleList& triangles);
