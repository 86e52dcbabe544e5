// Sounds: the program's WAV file and a generated tone for the beep.
#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

#include "core/platform/qt/qt_backend.h"

namespace qtbackend {

// The path is copied into a QString held by the closure, so the caller's string may go before the
// sound starts.
void QtBackend::PlaySound(const std::string& hostPath) {
    const QString path = QString::fromStdString(hostPath);
    PostToGui([this, path] { PlayWav(path); });
}

void QtBackend::MessageBeep() {
    PostToGui([this] {
        // An empty name means that there is no multimedia support or that the tone file could not
        // be written.
        const QString tone = ToneFile();
        if (tone.isEmpty()) {
            QApplication::beep();
            return;
        }
        PlayWav(tone);
    });
}

void QtBackend::PlayWav(const QString& path) {
#if VORNEKA_HAVE_MULTIMEDIA
    // A new path gets a null slot, and the reference stores the effect made below in it, so later
    // plays of that path reuse one effect.
    QSoundEffect*& effect = sounds_[path];
    if (!effect) {
        effect = new QSoundEffect(qApp);
        effect->setSource(QUrl::fromLocalFile(path));
    }
    effect->play();
#else
    (void)path;
    QApplication::beep();
#endif
}

QString QtBackend::ToneFile() {
#if VORNEKA_HAVE_MULTIMEDIA
    if (toneTried_) return toneFile_;
    // Set before the work, so a failed attempt leaves the name empty and is not repeated at the
    // next beep.
    toneTried_ = true;
    // 150 ms of 880 Hz, 16-bit mono at 22050 Hz, as a WAV file.
    constexpr int kRate = 22050;
    constexpr int kSamples = kRate * 150 / 1000;
    QByteArray pcm;
    pcm.reserve(kSamples * 2);
    for (int i = 0; i < kSamples; ++i) {
        // The level rises and falls over 200 samples (about 9 ms) at either end: sample 0 gets 0,
        // sample 100 gets 0.5, which softens the clicks.
        const double envelope = std::min(1.0, std::min(i, kSamples - i) / 200.0);
        const auto v = static_cast<qint16>(9000.0 * envelope * std::sin(2.0 * M_PI * 880.0 * i / kRate));
        pcm.append(static_cast<char>(v & 0xFF));
        pcm.append(static_cast<char>((v >> 8) & 0xFF));
    }
    auto le = [](QByteArray& out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    QByteArray wav("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 3307 samples make 6614 data bytes, so 6650
    // is written.
    le(wav, 36 + static_cast<quint32>(pcm.size()), 4);
    wav.append("WAVEfmt ");
    le(wav, 16, 4);
    le(wav, 1, 2);
    le(wav, 1, 2);
    le(wav, kRate, 4);
    le(wav, kRate * 2, 4);
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav.append("data");
    le(wav, static_cast<quint32>(pcm.size()), 4);
    wav.append(pcm);
    auto* file = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/vorneka-beep-XXXXXX.wav"), qApp);
    if (file->open() && file->write(wav) == wav.size() && file->flush()) toneFile_ = file->fileName();
    return toneFile_;
#else
    return {};
#endif
}

}  // namespace qtbackend
