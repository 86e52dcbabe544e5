/*
 * Turns an errno value into a Korean sentence through one switch, where related codes share a
 * text.
 */
#include "core/os_error.h"

#include <cerrno>
#include <cstring>

#include "core/text.h"

// Takes the number as an argument because later library calls may overwrite errno.
std::string OsErrorText(int errnum) {
    switch (errnum) {
        case ENOENT: return "파일이나 폴더가 없습니다";
        case EACCES:
        case EPERM: return "권한이 없습니다";
        case ENOSPC: return "저장 공간이 부족합니다";
        case EDQUOT: return "디스크 할당량을 넘었습니다";
        case EROFS: return "읽기 전용 장치입니다";
        case EISDIR: return "폴더입니다";
        case ENOTDIR: return "경로 가운데 폴더가 아닌 것이 있습니다";
        case ENAMETOOLONG: return "이름이 너무 깁니다";
        case EIO: return "장치 입출력 오류입니다";
        case EMFILE:
        case ENFILE: return "열린 파일이 너무 많습니다";
        case EFBIG: return "파일이 너무 큽니다";
        case ENOMEM: return "메모리가 부족합니다";
        // strerror's wording varies with the C library, so the number is given too.
        default: return FormatC("시스템 오류 %d (%s)", errnum, std::strerror(errnum));
    }
}
