#version 330 compatibility
#extension GL_ARB_explicit_uniform_location : require
// Vertex colour times mulCol, times the texture-array layer for textured
// vertices (u and v negative marks an untextured one), times the light.
// In pick mode the exact identification colour is written instead: the batch
// carries it in the vertex colour (mulCol white), a model in mulCol.

layout(location = 4) uniform vec4 mulCol;
layout(location = 5) uniform float time;
layout(location = 6) uniform sampler2DArray textureMap;
layout(location = 10) uniform int pickMode;

#ifdef FLAT
#define SHADED flat in
#else
#define SHADED in
#endif
in vec3 fTex;
SHADED vec4 fCol;
SHADED float fShade;

out vec4 FragColor;

void main()
{
#ifdef UNTEXTURED
    // Built for layers of untextured models only, never for picking: no
    // texture lookup and no discard, which a software rasteriser pays for
    // on every fragment.
    vec4 c = fCol * mulCol;
    FragColor = vec4(c.rgb * fShade, c.a);
#else
    bool textured = !(fTex.x < 0.0 && fTex.y < 0.0);
    vec4 texel = textured ? texture(textureMap, fTex) : vec4(1.0);
    if (pickMode != 0) {
        if (texel.a < 0.5)
            discard;
        vec4 id = mulCol == vec4(1.0) ? fCol : mulCol;
        FragColor = vec4(id.rgb, 1.0);
        return;
    }
    vec4 c = fCol * mulCol * texel;
    FragColor = vec4(c.rgb * fShade, c.a);
#endif
}
