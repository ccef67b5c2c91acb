// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "assets/model.h"
#include "assets/objloader.h"

namespace {

// A model without GL: the adopting constructor generates no buffer.
struct CpuModel : GModel {
    CpuModel() : GModel(0u) {}
};

// The loader's verdict, the triangles it left in the model, and what it wrote to std::cerr.
struct Loaded {
    bool accepted;
    TriangleList triangles;
    std::string error;
};

// Passes the text to loadOBJ through a temporary file. The model starts with uploaded set, so
// every call also checks that loading clears the flag, whether the file is accepted or not. With
// flat, normals come from the winding instead of the file.
Loaded load(const std::string& text, bool flat = false, float scale = 1.0f)
{
    char path[] = "/tmp/quorrel-obj-XXXXXX";
    const int fd = mkstemp(path);
    const ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    EXPECT_EQ(written, static_cast<ssize_t>(text.size()));
    CpuModel model;
    model.uploaded = true;
    std::ostringstream err;
    // The old buffer has to be put back before err goes out of scope, or later writes to std::cerr
    // would reach a destroyed object.
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    const bool accepted = model.loadOBJ(path, scale, flat);
    std::cerr.rdbuf(old);
    unlink(path);
    EXPECT_FALSE(model.uploaded);
    return {accepted, model.triangles, err.str()};
}

// Four corners of the unit square, a fifth point above it and two opposite normals, but no texture
// coordinates. The rejection table depends on its 7 lines, 5 positions and 2 normals.
const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\nvn 0 0 1\nvn 0 0 -1\n";

}  // namespace

TEST(ObjLoader, AcceptedSubset)
{
    struct Case {
        const char* name;
        std::string text;
        bool flat;
        std::vector<std::array<int, 3>> corners;  // position index (0-based) of each corner
    };
    // A face is split into a fan around its first corner: 1 2 3 5 4 gives (0,1,2), (0,2,4) and
    // (0,4,3). Fewer than three references give no triangle and no error. The last two rows define
    // no vn although their faces refer to normal 1; they are accepted because they are loaded
    // flat.
    const Case cases[] = {
        {"quad fan", kSquare + "f 1//1 2//1 3//1 4//1\n", false, {{0, 1, 2}, {0, 2, 3}}},
        {"pentagon fan", kSquare + "f 1//1 2//1 3//1 5//1 4//1\n", true, {{0, 1, 2}, {0, 2, 4}, {0, 4, 3}}},
        {"CR-LF lines", "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nvn 0 0 1\r\nf 1//1 2//1 3//1\r\n", false, {{0, 1, 2}}},
        {"CR-LF with blanks before the CR", "v 0 0 0 \r\nv 1 0 0\r\nv 1 1 0\r\nvn 0 0 1\r\nf 1//1 2//1 3//1 \r\n",
         false, {{0, 1, 2}}},
        {"skipped lines", "# f 1 2 3\no f\ns 1 f\nmtllib f.mtl\nusemtl f\ng group\nl 1 2\n\nx\n" + kSquare +
                              "f 1//1 2//1 3//1\n", false, {{0, 1, 2}}},
        {"one or two references", kSquare + "f 1//1 2//1\nf 1//1\nf\n", false, {}},
        {"extra values", "v 0 0 0 1\nv 1 0 0 1\nv 1 1 0 1\nvt 0 0 7\nf 1/1/1 2/1/1 3/1/1\n", true, {{0, 1, 2}}},
        {"spaces anywhere", "v  0 0  0 \nv 1 0 0\nv 1 1 0\nf  1//1   2//1 3//1  \n", true, {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = load(c.text, c.flat);
        EXPECT_TRUE(l.accepted);
        EXPECT_EQ(l.error, "");
        // Asserted, because the loop below indexes both lists with the same t.
        ASSERT_EQ(l.triangles.size(), c.corners.size());
        for (size_t t = 0; t < c.corners.size(); ++t)
            for (int i = 0; i < 3; ++i) {
                const int p = c.corners[t][i];
                // Positions 0 to 3 go round the unit square, so x is 1 for 1 and 2, and y is 1 for
                // 2 and 3; the comparisons convert to 0 or 1. Position 4 is the extra point.
                const glm::vec3 expected = p == 4 ? glm::vec3(0.5f, 1.5f, 0) :
                                           glm::vec3(p == 1 || p == 2, p == 2 || p == 3, 0);
                EXPECT_EQ(l.triangles[t].v[i].position, expected) << "triangle " << t << " corner " << i;
                EXPECT_EQ(l.triangles[t].v[i].color, glm::vec4(1.0f));
            }
    }
}

TEST(ObjLoader, NormalsScaleAndTextureCheck)
{
    const std::string text = kSquare + "vt 0 0\nvt 1 0\nvt 1 1\n" +
                             "f 1/1/2 2/2/2 3/3/2\n"    // textured, file normal (0,0,-1)
                             "f 1/1/1 2/1/1 3/1/1\n"    // one shared vt: untextured
                             "f 1//1 2/2/1 3/3/1\n";    // first corner lacks one: untextured as a whole
    const Loaded fileNormals = load(text, false, 2.0f);
    ASSERT_EQ(fileNormals.triangles.size(), 3u);
    const Triangle& a = fileNormals.triangles[0];
    EXPECT_EQ(a.v[1].position, glm::vec3(2, 0, 0));  // scaled
    EXPECT_EQ(a.v[0].normal, glm::vec3(0, 0, -1));    // as written, whatever the winding
    // Loaded corners have -1 as the third component, textured or not, where appendBox writes 0.
    EXPECT_EQ(a.v[2].texCoord, glm::vec3(1, 1, -1));
    for (const Vertex& v : fileNormals.triangles[1].v)
        EXPECT_EQ(v.texCoord, glm::vec3(-1, -1, -1));
    for (const Vertex& v : fileNormals.triangles[2].v)
        EXPECT_EQ(v.texCoord, glm::vec3(-1, -1, -1));

    const Loaded flat = load(text, true);
    // The file gives (0,0,-1) for this face; flat loading ignores that.
    EXPECT_EQ(flat.triangles[0].v[0].normal, glm::vec3(0, 0, 1));  // from the winding

    // The verdict persists through later triangles of the same face.
    const Loaded quad = load(kSquare + "vt 0 0\nvt 1 0\nvt 1 1\nf 1/1/1 2/1/1 3/1/1 4/3/1\n", true);
    // The fan uses vt 1, 1, 1 and then 1, 1, 3. The second triangle does not share a single vt,
    // but stays untextured because the first one was.
    ASSERT_EQ(quad.triangles.size(), 2u);
    EXPECT_EQ(quad.triangles[1].v[0].texCoord, glm::vec3(-1, -1, -1));
    EXPECT_EQ(quad.triangles[1].v[1].texCoord, glm::vec3(-1, -1, -1));

    // A fan never mixes textured and untextured corners in one triangle.
    for (const char* face : {"f 1/1/1 2/2/1 3/2/1 4/2/1\n", "f 1/1/1 2/1/1 3/2/1 4/2/1 5/2/1\n",
                             "f 1/1/1 2/2/1 3/1/1 4//1\n"}) {
        SCOPED_TRACE(face);
        const Loaded fan = load(kSquare + "vt 0 0\nvt 1 0\n" + face, true);
        // An empty result would let the loop below pass without checking anything.
        ASSERT_FALSE(fan.triangles.empty());
        for (const Triangle& t : fan.triangles) {
            // The vt values in these files are 0 or 1 and an untextured corner has -1, so the sign
            // of x tells them apart. The first corner sets what the other two must be.
            const bool textured = t.v[0].texCoord.x >= 0;
            for (const Vertex& v : t.v)
                EXPECT_EQ(v.texCoord.x >= 0, textured);
        }
    }
}

TEST(ObjLoader, FlatNormalsAreFiniteAndNonFiniteInputIsRejected)
{
    // Degenerate triangles get a zero normal; huge and tiny ones still a unit normal.
    const Loaded degenerate = load("v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1//1 1//1 2//1\nf 1//1 2//1 3//1\n", true);
    // The first face repeats a corner and the second has its corners on one line, so neither has
    // an area.
    ASSERT_EQ(degenerate.triangles.size(), 2u);
    for (const Triangle& t : degenerate.triangles)
        EXPECT_EQ(t.v[0].normal, glm::vec3(0.0f));
    // Both sizes fit a float but their squares do not: 1e40 is above the largest float, about
    // 3.4e38, and 1e-40 is below the smallest normal one, about 1.2e-38. Normalizing a plain float
    // cross product of these edges would not give a unit vector.
    for (const char* size : {"1e20", "1e-20"}) {
        SCOPED_TRACE(size);
        const std::string s(size);
        const Loaded l = load("v 0 0 0\nv " + s + " 0 0\nv 0 " + s + " 0\nf 1//1 2//1 3//1\n", true);
        ASSERT_EQ(l.triangles.size(), 1u);
        EXPECT_NEAR(l.triangles[0].v[0].normal.z, 1.0f, 1e-6f);
    }

    // A position that overflows only once scaled is rejected like a bad number.
    const Loaded scaled = load("v 1e38 0 0\nv 0 1 0\nv 0 0 1\nf 1//1 2//1 3//1\n", true, 8.0f);
    // 1e38 is still a valid float, but 8e38 exceeds the limit of about 3.4e38, so checking the
    // number as read is not enough.
    EXPECT_FALSE(scaled.accepted);
    EXPECT_TRUE(scaled.triangles.empty());
    EXPECT_NE(scaled.error.find("position out of range once scaled by 8"), std::string::npos) << scaled.error;
}

TEST(ObjLoader, RejectsMalformedFilesWithOneMessage)
{
    struct Case {
        std::string text;
        // Part of the expected message, looked for anywhere in it.
        const char* message;
    };
    const Case cases[] = {
        {"v 0 0 zero\n", "line 6: malformed number \"zero\""},
        {"v 0 0 1.5x\n", "malformed number"},
        {"v 0 0 1e999\n", "number out of range"},
        {"v inf 0 0\n", "number out of range \"inf\""},
        {"v 0 nan 0\n", "number out of range \"nan\""},
        {"vn 0 0 -INF\n", "number out of range"},
        {"vt NaN 0\n", "number out of range"},
        {"v 0 0 a\rb\x01\n", "malformed number \"a\\rb\\x01\""},
        {"v 0 0\n", "\"v\" needs 3 values"},
        {"vt 0\n", "\"vt\" needs 2 values"},
        {"vn 0 1\n", "\"vn\" needs 3 values"},
        {kSquare + "f 1 2 3\n", "line 13: unsupported vertex reference \"1\""},
        {kSquare + "f 1/1/1/1 2//1 3//1\n", "unsupported vertex reference"},
        {kSquare + "f 0//1 2//1 3//1\n", "index out of range \"0\""},
        {kSquare + "f -1//1 2//1 3//1\n", "index out of range \"-1\""},
        {kSquare + "f 1//1 2//1 9//1\n", "position index 9 beyond the 8 defined so far"},
        {kSquare + "f 1//4 2//1 3//1\n", "normal index 4 beyond the 3"},
        {kSquare + "f 1/4/1 2/1/1 3/1/1\n", "texture coordinate index 4 beyond the 0"},
        {kSquare + "f 1//x 2//1 3//1\n", "malformed index \"x\""},
        {kSquare + "f 1//99999999999 2//1 3//1\n", "index out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A good triangle before the bad line is dropped too.
        const Loaded bad = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n" + c.text);
        EXPECT_FALSE(bad.accepted);
        EXPECT_TRUE(bad.triangles.empty());
        // Only the start of the path is compared, since mkstemp chooses the rest.
        EXPECT_NE(bad.error.find("Cannot load model \"/tmp/quorrel-obj-"), std::string::npos) << bad.error;
        EXPECT_NE(bad.error.find(c.message), std::string::npos) << bad.error;
        // The message holds a single newline even when the bad word contains control characters:
        // CR and byte 1 appear in it as escapes.
        EXPECT_EQ(std::count(bad.error.begin(), bad.error.end(), '\n'), 1);
    }
}

TEST(ObjLoader, MissingFileIsEmptyAndQuiet)
{
    CpuModel model;
    // A file that is absent counts as accepted with no triangles, unlike a malformed one, which
    // returns false.
    EXPECT_TRUE(model.loadOBJ("/tmp/quorrel-no-such-model.obj", 1.0f, true));
    EXPECT_TRUE(model.triangles.empty());
    // Reading must not have created the file.
    std::ifstream probe("/tmp/quorrel-no-such-model.obj");
    EXPECT_FALSE(probe.good());
}

// A model beyond the limits is rejected with the usual one line, before it can
// stall a level's start: a fan of one triangle too many, and a file larger
// than the byte limit (sparse, so the test writes nothing much).
TEST(ObjLoader, ModelsBeyondTheLimitsAreRejected)
{
    // A fan of k corners is k - 2 triangles.
    const auto fan = [](size_t triangles) {
        // The first corner and triangles + 1 further ones make triangles + 2 in all. The further
        // ones alternate between vertices 2 and 3, so fan(2) ends in "f 1//1 2//1 3//1 2//1":
        // three positions are enough, and every triangle has an area.
        std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1";
        for (size_t i = 0; i < triangles + 1; ++i)
            text += i % 2 ? " 3//1" : " 2//1";
        return text + "\n";
    };
    // The limit is inclusive: exactly this many triangles load, and one more drops the whole
    // model.
    const Loaded atLimit = load(fan(kMaxModelTriangles), true);
    EXPECT_TRUE(atLimit.accepted) << atLimit.error;
    EXPECT_EQ(atLimit.triangles.size(), kMaxModelTriangles);
    const Loaded over = load(fan(kMaxModelTriangles + 1), true);
    EXPECT_FALSE(over.accepted);
    EXPECT_TRUE(over.triangles.empty());
    // This number and the 64 MiB below are written out, so they have to change together with the
    // limits.
    EXPECT_NE(over.error.find("more than 1000000 triangles"), std::string::npos) << over.error;

    const std::string path = "/tmp/quorrel-huge-model.obj";
    // The stream is a temporary that closes at the end of this statement, so its text is in the
    // file before truncate lengthens it to one byte past the limit.
    std::ofstream(path) << kSquare;
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxModelBytes + 1)), 0);
    // The file is loaded directly here because load would have to write out all of its text.
    CpuModel model;
    // Triangles left from before: a rejection has to empty the list, not merely add nothing to it.
    model.triangles.resize(3);
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    EXPECT_FALSE(model.loadOBJ(path, 1.0f, true));
    std::cerr.rdbuf(old);
    unlink(path.c_str());
    EXPECT_TRUE(model.triangles.empty());
    // The path is fixed here, so the whole output can be compared, which also rules out any
    // further line.
    EXPECT_EQ(err.str(), "Cannot load model \"" + path + "\": larger than 64 MiB\n");
}
