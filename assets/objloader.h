// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The OBJ subset of our scenery models, parsed from text or read from a file
// (no GL: the simulation loads its models' shapes through here too).
#include <string>

#include "assets/mesh.h"

// Replaces triangles with the text's faces (fans; positions times scale; flat
// normals on request; white corners). Text outside the accepted subset, or with
// numbers that are not finite, is rejected with one line on standard error
// naming name and the line, and leaves no triangles. No NaN or infinity ever
// reaches a triangle.
// Beyond these a model is rejected like a malformed one: the scenery needs a
// few thousand triangles, and a huge file would stall a level's start for minutes.
constexpr size_t kMaxModelTriangles = 1000000;
constexpr unsigned long long kMaxModelBytes = 64ull * 1024 * 1024;

bool parseOBJ(const std::string& text, const std::string& name, float scale, bool flatNormals,
              TriangleList& triangles);

// The file's triangles as parseOBJ makes them. A file over kMaxModelBytes is
// rejected with one message; a missing file reads as empty (accepted, no
// triangles). Returns whether the file was accepted.
bool loadOBJFile(const std::string& path, float scale, bool flatNormals, TriangleList& triangles);
