#version 330 compatibility
#extension GL_ARB_explicit_uniform_location : require
// Composites a layer rendered off screen. The off-screen textures are four
// times the window in each direction and the scene covers their lower-left
// window-sized part, so window pixel (x, y) is texel (x, y).
// With stretch set, the texture is a whole picture of its own size (the 3D
// scene at a lower scale or sample count), laid over the window by the
// quad's texture coordinates and filtered.

layout(location = 4) uniform vec4 mulCol;
layout(location = 5) uniform float time;
layout(location = 7) uniform ivec2 texSize;
layout(location = 8) uniform sampler2D col;
layout(location = 9) uniform sampler2D depth;
layout(location = 10) uniform int pickMode;
layout(location = 11) uniform int stretch;

in vec3 fTex;
in vec4 fCol;
in float fShade;

out vec4 FragColor;

void main()
{
    if (stretch != 0) {
        FragColor = texture(col, fTex.xy) * mulCol;
        return;
    }
    ivec2 texel = clamp(ivec2(gl_FragCoord.xy), ivec2(0), max(texSize - 1, ivec2(0)));
    FragColor = texelFetch(col, texel, 0) * mulCol;
}
