// What the system said about a failed file operation, in Korean, for the
// messages the user reads.
#pragma once

#include <string>

// The common causes in words ("저장 공간이 부족합니다"); any other with its
// number and the C library's own text.
std::string OsErrorText(int errnum);
