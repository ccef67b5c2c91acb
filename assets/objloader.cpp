// SPDX-License-Identifier: GPL-3.0-or-later
// The OBJ subset of our scenery models: v, vt, vn and polygonal f lines.
// Faces become fans; anything malformed rejects the whole file with one
// message naming the file and the line.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <list>
#include <system_error>
#include <vector>

#include "assets/filebuffer.h"
#include "assets/objloader.h"

namespace {

// Turns OBJ text into triangles in a single pass. loadOBJFile checks the size, reads the file and
// hands its text to parseOBJ, which feeds an ObjReader one line at a time. The reader gathers
// positions, texture coordinates and normals, and a face line looks up what was gathered so far
// and appends to the caller's list, so data must come before the faces that use it. A line the
// reader refuses throws an ObjError; parseOBJ catches it, adds the line number and empties the
// list.
struct ObjError {
    std::string what;
};

// Whole-token number conversion. Only finite numbers: "inf" and "nan" would
// poison every vertex computed from them.
float toFloat(const std::string& token)
{
    const char* start = token.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(start, &end);
    if (end == start || *end != '\0')
        throw ObjError{"malformed number \"" + token + "\""};
    // strtof returns infinity on overflow, so a token such as 1e39 is refused here too, while one
    // too small for a float passes as zero or close to it.
    if (!std::isfinite(value))
        throw ObjError{"number out of range \"" + token + "\""};
    return value;
}

int toIndex(const std::string& token)
{
    const char* start = token.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    if (end == start || *end != '\0')
        throw ObjError{"malformed index \"" + token + "\""};
    // strtol sets errno but never clears it, hence the reset above; the test matters where long
    // has 32 bits and an overflow is clamped to exactly 0x7fffffff. Refusing 0 and negative
    // indices keeps the result at 0 or more ("1" gives 0), which leaves -1 free to mean absent in
    // a Ref.
    if (errno == ERANGE || value < 1 || value > 0x7fffffff)
        throw ObjError{"index out of range \"" + token + "\""};
    return static_cast<int>(value - 1);
}

struct Ref {
    int position, texture, normal;
};

class ObjReader {
public:
    ObjReader(float scale, bool flatNormals, TriangleList& out)
        : scale(scale), flatNormals(flatNormals), out(out) {}

    void line(const std::string& text)
    {
        // Lines such as usemtl, mtllib, o and s are dropped by their first letter, before the cost
        // of splitting. Other unknown keywords, such as g, are split but match no branch below, so
        // they are ignored too.
        if (text.size() <= 1 || std::strchr("#\nomsu", text[0]))
            return;
        std::list<std::string> tokens = splitToList(text, " ");
        if (tokens.empty())
            return;
        const std::string keyword = tokens.front();
        tokens.pop_front();
        if (keyword == "v") {
            const glm::vec3 p = vec3(tokens, 3, "v") * scale;
            // Both factors can be finite and the product not: 1e38 times 8 exceeds the largest
            // float, about 3.4e38.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                throw ObjError{"position out of range once scaled by " + std::to_string(scale)};
            positions.push_back(p);
        }
        else if (keyword == "vt") {
            const glm::vec3 uv = vec3(tokens, 2, "vt");
            texCoords.push_back(glm::vec3(uv.x, uv.y, -1.0f));
        } else if (keyword == "vn")
            normals.push_back(vec3(tokens, 3, "vn"));
        else if (keyword == "f")
            face(tokens);
    }

private:
    glm::vec3 vec3(const std::list<std::string>& tokens, size_t count, const char* keyword)
    {
        if (tokens.size() < count)
            throw ObjError{std::string("\"") + keyword + "\" needs " + std::to_string(count) + " values"};
        glm::vec3 v(0.0f);
        auto it = tokens.begin();
        for (size_t i = 0; i < count; ++i, ++it)
            v[static_cast<int>(i)] = toFloat(*it);
        return v;
    }

    Ref reference(const std::string& token)
    {
        const std::vector<std::string> fields = splitToVector(token, "/");
        if (token.find('/') == std::string::npos || fields.size() < 2 || fields.size() > 3)
            throw ObjError{"unsupported vertex reference \"" + token + "\""};
        Ref r{toIndex(fields[0]), -1, -1};
        if (fields.size() == 3) {
            r.texture = toIndex(fields[1]);
            r.normal = toIndex(fields[2]);
        } else {
            r.normal = toIndex(fields[1]);  // "p//n" (and "p/t", read the same way)
        }
        check(r.position, positions.size(), "position");
        if (r.texture >= 0)
            check(r.texture, texCoords.size(), "texture coordinate");
        // Flat normals never look this index up, so a file without vn lines can load then, though
        // the field must still hold a valid index.
        if (!flatNormals)
            check(r.normal, normals.size(), "normal");
        return r;
    }

    static void check(int index, size_t size, const char* what)
    {
        // With three positions defined, the file's index 4 arrives as 3 and fails; the message
        // adds the 1 back.
        if (static_cast<size_t>(index) >= size)
            throw ObjError{std::string(what) + " index " + std::to_string(index + 1) + " beyond the " +
                           std::to_string(size) + " defined so far"};
    }

    glm::vec3 textureOf(const Ref& r) const
    {
        return r.texture >= 0 ? texCoords[static_cast<size_t>(r.texture)] : glm::vec3(-1.0f);
    }

    void face(const std::list<std::string>& tokens)
    {
        std::vector<Ref> refs;
        for (const std::string& token : tokens)
            refs.push_back(reference(token));
        // Written as q + 2 because refs.size() - 2 would wrap round for fewer than two corners;
        // such faces give no triangles. Four corners give 0,1,2 and then 0,2,3.
        for (size_t q = 0; q + 2 < refs.size(); ++q) {
            const Ref* corners[3] = {&refs[0], &refs[q + 1], &refs[q + 2]};
            const glm::vec3 n = flatNormals ? flatNormal(*corners[0], *corners[1], *corners[2]) : glm::vec3(0.0f);
            // A triangle is textured or untextured as a whole: one missing texture
            // coordinate, or three alike, makes all three corners untextured, and
            // the verdict sticks to those references for the rest of the face.
            const glm::vec3 k = textureOf(refs[0]);
            if (refs[0].texture < 0 || refs[q + 1].texture < 0 || refs[q + 2].texture < 0 ||
                (textureOf(refs[q + 1]) == k && textureOf(refs[q + 2]) == k)) {
                // corners points into refs, so the loop below already sees this change. Triangles
                // pushed earlier keep their coordinates.
                refs[0].texture = refs[q + 1].texture = refs[q + 2].texture = -1;
            }
            Triangle t;
            for (int i = 0; i < 3; ++i) {
                Vertex& v = t.v[i];
                v.position = positions[static_cast<size_t>(corners[i]->position)];
                v.normal = flatNormals ? n : normals[static_cast<size_t>(corners[i]->normal)];
                v.color = glm::vec4(1.0f);
                v.texCoord = textureOf(*corners[i]);
            }
            if (out.size() >= kMaxModelTriangles)
                throw ObjError{"more than " + std::to_string(kMaxModelTriangles) + " triangles"};
            out.push_back(t);
        }
    }

    // Worked in double, so that huge or tiny coordinates still give a direction;
    // a degenerate triangle has none and gets a zero normal.
    glm::vec3 flatNormal(const Ref& a, const Ref& b, const Ref& c) const
    {
        const glm::dvec3 p0 = positions[static_cast<size_t>(a.position)];
        // Both edges start at the first corner, so the order of the corners decides which side the
        // normal faces: (0,0,0), (2,0,0), (0,2,0) give the cross product (0,0,4), length 4 and
        // normal (0,0,1).
        const glm::dvec3 n = glm::cross(glm::dvec3(positions[static_cast<size_t>(b.position)]) - p0,
                                        glm::dvec3(positions[static_cast<size_t>(c.position)]) - p0);
        const double length = glm::length(n);
        if (!(length > 0.0) || !std::isfinite(length))
            return glm::vec3(0.0f);
        return glm::vec3(n / length);
    }

    float scale;
    bool flatNormals;
    TriangleList& out;
    std::vector<glm::vec3> positions, texCoords, normals;
};

// One line however hostile the file: control bytes are written as escapes.
std::string printable(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20, so
        // UTF-8 names would come out escaped.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else
            out += ch;
    }
    return out;
}

}  // namespace

bool parseOBJ(const std::string& text, const std::string& name, float scale, bool flatNormals,
              TriangleList& triangles)
{
    triangles.clear();
    ObjReader reader(scale, flatNormals, triangles);
    const char* s = text.c_str();  // like the splitter, the text ends at a NUL
    int lineNumber = 0;
    while (*s) {
        const char* end = std::strchr(s, '\n');
        const size_t length = end ? static_cast<size_t>(end - s) : std::strlen(s);
        // CR-LF files read exactly like LF files.
        const size_t content = length > 0 && s[length - 1] == '\r' ? length - 1 : length;
        ++lineNumber;
        try {
            reader.line(std::string(s, content));
        } catch (const ObjError& e) {
            std::cerr << "Cannot load model \"" << printable(name) << "\", line " << lineNumber << ": "
                      << printable(e.what) << std::endl;
            TriangleList().swap(triangles);
            return false;
        }
        // length still counts the CR: "v 1 2 3" ended by CR-LF has length 8 and content 7, so s
        // moves 8 to the newline and then one past it. Without a final newline it stops on the
        // NUL.
        s += length;
        if (*s == '\n')
            ++s;
    }
    return true;
}

bool loadOBJFile(const std::string& path, float scale, bool flatNormals, TriangleList& triangles)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    // For a missing file file_size sets error and returns the largest value, so without the error
    // test the file would be reported as too large. The test comes before any reading; exactly 64
    // MiB still passes.
    if (!error && bytes > kMaxModelBytes) {
        std::cerr << "Cannot load model \"" << path << "\": larger than " << (kMaxModelBytes >> 20) << " MiB"
                  << std::endl;
        TriangleList().swap(triangles);
        return false;
    }
    FileBuffer file;
    file.open(path);
    const std::string text = file.toString();
    file.close();
    return parseOBJ(text, path, scale, flatNormals, triangles);
}
