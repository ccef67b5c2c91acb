// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/filebuffer.h"

#include <cstring>

// Loads a file into one heap block, and separately splits text into tokens. open drops the
// previous contents first, so a failure leaves length() at 0, then measures the file by seeking to
// its end and reads it in one go. readBytes and toString work from that memory alone, and only
// readBytes advances the cursor.
bool FileBuffer::open(const std::string& path)
{
    cursor = size = capacity = 0;
    data.reset();
    if (stream.is_open())
        stream.close();
    stream.clear();

    stream.open(path, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        return false;
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    stream.seekg(0, std::ios::beg);
    // A directory opens but cannot be sized or read; treat it like a missing file.
    if (end < 0 || static_cast<uint64_t>(end) > UINT32_MAX) {
        stream.close();
        return false;
    }
    capacity = static_cast<uint32_t>(end);
    // An empty file still gets one byte, so data is non-null after every successful open.
    data.reset(new char[capacity > 0 ? capacity : 1]);
    stream.read(data.get(), capacity);
    // Counts the bytes really read, which may be fewer than capacity.
    size = static_cast<uint32_t>(stream.gcount());
    return true;
}

void FileBuffer::readBytes(void* destination, uint32_t n)
{
    std::memcpy(destination, data.get() + cursor, n);
    cursor += n;
}

std::string FileBuffer::toString() const
{
    return size ? std::string(data.get(), size) : std::string();
}

void FileBuffer::close()
{
    if (stream.is_open())
        stream.close();
}

namespace {

template <typename Container>
Container split(const std::string& text, const std::string& delimiters)
{
    Container tokens;
    const char* s = text.c_str();  // a NUL ends the text
    const char* d = delimiters.c_str();
    while (*s) {
        // *s is tested first because strchr also matches the terminating NUL, which would carry s
        // past the end.
        while (*s && std::strchr(d, *s))
            ++s;
        const char* start = s;
        while (*s && !std::strchr(d, *s))
            ++s;
        // Fails only after trailing delimiters: "a,,b," split on "," gives "a" and "b".
        if (s > start)
            tokens.emplace_back(start, s);
    }
    return tokens;
}

}  // namespace

std::list<std::string> splitToList(std::string text, std::string delimiters)
{
    return split<std::list<std::string>>(text, delimiters);
}

std::vector<std::string> splitToVector(std::string text, std::string delimiters)
{
    return split<std::vector<std::string>>(text, delimiters);
}
