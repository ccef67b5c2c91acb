// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reading and delimiter splitting for the text resources
// (shader sources, OBJ models, displayed text).
#include <cstdint>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

// Reads a whole file into memory. Read-only: a missing file yields an empty
// buffer and is never created, and nothing is ever written back.
class FileBuffer {
public:
    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // Loads the whole file and rewinds the cursor; false when it cannot be read.
    bool open(const std::string& path);
    uint32_t length() const { return size; }
    // Copies n bytes from the cursor on; the caller stays within length().
    void readBytes(void* destination, uint32_t n);
    // Exactly length() bytes, NULs included; the cursor does not move.
    std::string toString() const;
    void close();

private:
    std::unique_ptr<char[]> data;
    uint32_t size = 0;
    uint32_t cursor = 0;
    std::ifstream stream;
    uint32_t capacity = 0;
};

// Tokens between runs of delimiter characters; no empty token. The text ends
// at its first NUL, as a C string would.
std::list<std::string> splitToList(std::string text, std::string delimiters);
std::vector<std::string> splitToVector(std::string text, std::string delimiters);
