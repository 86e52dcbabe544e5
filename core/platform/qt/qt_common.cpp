/*
 * Builds the unsmoothed, fully hinted UI font; a height of zero or less becomes 12 px, and weights
 * from 600 up turn bold.
 */
#include "core/platform/qt/qt_common.h"

namespace qtbackend {

QFont MakeUiFont(int pixelHeight, int weight, bool italic) {
    QFont f(QStringLiteral("NanumGothic"));
    f.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    if (weight >= 600) f.setBold(true);
    f.setItalic(italic);
    return f;
}

}  // namespace qtbackend
