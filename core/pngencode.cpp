// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pngencode.h"

#include <cstring>

#include <zlib.h>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size)
        out.insert(out.end(), data, data + size);
    put32(out, static_cast<uint32_t>(crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<uint8_t> encodePngRgb(int width, int height, const std::vector<uint8_t>& rgbaTopDown)
{
    if (width <= 0 || height <= 0 || rgbaTopDown.size() != static_cast<size_t>(width) * height * 4)
        return {};
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    // Each row after its filter byte: 1 (Sub), each byte less the one a pixel
    // to its left, which turns the picture's wide even areas into zeros.
    const size_t rowBytes = 1 + 3 * w;
    std::vector<uint8_t> rows(rowBytes * h);
    for (size_t y = 0; y < h; ++y) {
        uint8_t* row = &rows[y * rowBytes];
        const uint8_t* in = &rgbaTopDown[y * w * 4];
        row[0] = 1;
        for (size_t x = 0; x < w; ++x)
            for (size_t c = 0; c < 3; ++c)
                row[1 + 3 * x + c] =
                    static_cast<uint8_t>(in[4 * x + c] - (x ? in[4 * (x - 1) + c] : 0));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    // Level 6, zlib's own default: the frame waits for it, and the higher
    // levels take several times longer for a few per cent.
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB, deflate, adaptive filters, no interlace
    chunk(png, "IHDR", header.data(), header.size());
    chunk(png, "IDAT", packed.data(), packed.size());
    chunk(png, "IEND", nullptr, 0);
    return png;
}
