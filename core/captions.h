// The two captions of the program's message boxes, UTF-8.
#pragma once

inline constexpr char kCaptionNotice[] = "확인";
inline constexpr char kCaptionError[] = "에러";
