// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/records/conninfo.h"

#include <cctype>

namespace records {

namespace {

constexpr const char* kMask = "***";

// The URL's query (after '?'): each password=VALUE's value masked.
std::string maskedQuery(const std::string& query)
{
    std::string out;
    size_t at = 0;
    while (at <= query.size()) {
        const size_t amp = query.find('&', at);
        const std::string item = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        out += item.compare(0, 9, "password=") == 0 ? std::string("password=") + kMask : item;
        if (amp == std::string::npos)
            break;
        out += '&';
        at = amp + 1;
    }
    return out;
}

// As libpq reads a URL: the user's part ends at the first '@', when one
// comes before any '/'; its password is what follows its first ':'.
std::string maskedUrl(const std::string& url)
{
    const size_t start = url.find("://") + 3;
    std::string head = url.substr(0, start);
    size_t restAt = start;
    const size_t end = url.find_first_of("@/", start);
    if (end != std::string::npos && url[end] == '@') {
        const std::string user = url.substr(start, end - start);
        const size_t colon = user.find(':');
        head += (colon == std::string::npos ? user : user.substr(0, colon + 1) + kMask) + "@";
        restAt = end + 1;
    }
    std::string rest = url.substr(restAt);
    const size_t query = rest.find('?');
    if (query != std::string::npos)
        rest = rest.substr(0, query + 1) + maskedQuery(rest.substr(query + 1));
    return head + rest;
}

// key=value words, a value in single quotes with backslash escapes.
std::string maskedWords(const std::string& text)
{
    std::string out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            out += text[i++];
        const size_t keyStart = i;
        while (i < n && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        const std::string key = text.substr(keyStart, i - keyStart);
        out += key;
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            out += text[i++];
        if (i < n && text[i] == '=')
            out += text[i++];
        else
            continue;
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            out += text[i++];
        const size_t valueStart = i;
        if (i < n && text[i] == '\'') {
            ++i;
            while (i < n && text[i] != '\'') {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                ++i;
            }
            if (i < n)
                ++i;
        } else {
            while (i < n && !std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
        }
        out += key == "password" ? std::string(kMask) : text.substr(valueStart, i - valueStart);
    }
    return out;
}

}  // namespace

bool isPostgresUrl(const std::string& text)
{
    return text.compare(0, 13, "postgresql://") == 0 || text.compare(0, 11, "postgres://") == 0;
}

std::string maskedConninfo(const std::string& conninfo)
{
    return isPostgresUrl(conninfo) ? maskedUrl(conninfo) : maskedWords(conninfo);
}

}  // namespace records
