#version 330 compatibility
#extension GL_ARB_explicit_uniform_location : require
// Shared by the main and post-process programs. Every uniform and attribute
// has a fixed location, identical in all three programs.

layout(location = 0) in vec3 vert;
layout(location = 1) in vec3 TexCoord;
layout(location = 2) in vec3 vNorm;
layout(location = 3) in vec4 col;

layout(location = 0) uniform mat4 projMatrix;
layout(location = 1) uniform mat4 viewMatrix;
layout(location = 2) uniform mat4 transMatrix;
layout(location = 3) uniform mat4 rotMatrix;
layout(location = 5) uniform float time;

out vec3 fTex;
out vec4 fCol;
out float fShade;

void main()
{
    // Matrix times vector from the right: four products of a vector, not three of matrices.
    gl_Position = projMatrix * (viewMatrix * (transMatrix * (rotMatrix * vec4(vert, 1.0))));
    fTex = TexCoord;
    fCol = col;
    fShade = 1.0;
}
