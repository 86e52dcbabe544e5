// Dialog 133 "등산로 설정/변경": the answers it gives and its buttons.
#pragma once

#include "resources/dialog_ids.h"

enum class TrailDirection : int {
    Cancel = 0,   // "취소": the selection stays as it was
    Forward = 1,  // "순뱡향으로 설정": the trail as it is stored now
    Reverse = 2,  // "역방향으로 설정": the trail turned round
};

// A dialog result as an answer; anything else (a dialog that could not be
// shown) counts as a cancel.
inline TrailDirection TrailDirectionOf(int dialogResult) {
    if (dialogResult == static_cast<int>(TrailDirection::Forward)) return TrailDirection::Forward;
    if (dialogResult == static_cast<int>(TrailDirection::Reverse)) return TrailDirection::Reverse;
    return TrailDirection::Cancel;
}
