// A plain description of a map file for the map maker's --info: what it
// holds, and for a damaged file exactly what is wrong with it. Pure: the
// embedded picture is described from its BMP headers; whether its pixels
// decode is for the caller to try.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "map/bmp_header.h"

struct MapReport {
    bool ok = false;                    // no problem found
    std::vector<std::string> lines;     // UTF-8, what the file holds
    std::vector<std::string> problems;  // UTF-8, what is wrong
    std::span<const std::uint8_t> bitmap;  // the embedded picture when it lies within the file
};

MapReport DescribeMapFile(std::span<const std::uint8_t> bytes);
