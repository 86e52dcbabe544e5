// Place marks from a CSV list, one mark a line: name, longitude, latitude.
//
//   이름,경도,위도                  <- an optional heading line
//   백운대,126.9778,37.6586
//   "인수봉, 북쪽",126.9814,37.6611   <- quotes around a name with a comma
//
// The text is UTF-8 (a byte-order mark is dropped). A file that is not
// UTF-8 but reads as CP949 - what spreadsheet programs on Korean systems save
// by default - is taken as CP949. Blank lines and lines starting with '#'
// are skipped. Fields follow the usual CSV quoting: a quoted field may hold
// commas and doubled quotes; a line break inside quotes is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CsvMark {
    std::string name;  // UTF-8, not empty
    double lon = 0;    // degrees, east positive
    double lat = 0;    // degrees, north positive
    int line = 0;      // line of the file, for messages
};

struct MarkCsvResult {
    bool ok = false;
    std::string error;           // UTF-8, with the line it concerns
    bool readAsCp949 = false;    // the file was not UTF-8 and was read as CP949
    std::vector<CsvMark> marks;  // in file order
};

// Reads the list. Refuses a line without exactly three fields, an empty
// name, a coordinate that is not a number or lies out of range (a list
// with latitude and longitude swapped puts Korean latitudes beyond 90), and
// a name with a character that CP949 cannot hold.
MarkCsvResult ParseMarkCsv(std::span<const std::uint8_t> bytes);
