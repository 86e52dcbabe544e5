// Conversions and the UI font shared by the parts of the Qt backend.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>

#include "core/platform/backend.h"

namespace qtbackend {

inline const QColor kWindowColour(255, 255, 255);

inline QColor ToQColor(ColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline QString ToQString(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::u16string ToU16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

// The Korean UI font at `pixelHeight`, without antialiasing.
QFont MakeUiFont(int pixelHeight, int weight = 0, bool italic = false);

}  // namespace qtbackend
