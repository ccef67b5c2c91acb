#version 330 compatibility
#extension GL_ARB_explicit_uniform_location : require
// The 3D layer: a directional sun plus ambient light, per vertex.

layout(location = 0) in vec3 vert;
layout(location = 1) in vec3 TexCoord;
layout(location = 2) in vec3 vNorm;
layout(location = 3) in vec4 col;

layout(location = 0) uniform mat4 projMatrix;
layout(location = 1) uniform mat4 viewMatrix;
layout(location = 2) uniform mat4 transMatrix;
layout(location = 3) uniform mat4 rotMatrix;
layout(location = 5) uniform float time;

// FLAT: every triangle takes the colour and light of its last corner (all
// corners of the level's triangles agree), so an indexed mesh can share them.
#ifdef FLAT
#define SHADED flat out
#else
#define SHADED out
#endif
out vec3 fTex;
SHADED vec4 fCol;
SHADED float fShade;

const vec3 sunDirection = normalize(vec3(0.45, 1.0, 0.3));
const float ambient = 0.35;

void main()
{
    // Matrix times vector from the right: four products of a vector, not three of matrices.
    gl_Position = projMatrix * (viewMatrix * (transMatrix * (rotMatrix * vec4(vert, 1.0))));
    vec3 normal = (rotMatrix * vec4(vNorm, 0.0)).xyz;
    float len = length(normal);
    float diffuse = len > 0.0 ? max(dot(normal / len, sunDirection), 0.0) : 1.0;
    fShade = ambient + (1.0 - ambient) * diffuse;
    fTex = TexCoord;
    fCol = col;
}
