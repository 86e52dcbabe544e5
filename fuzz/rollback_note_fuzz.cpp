// A rollback note beside a backup, as the next start finds it: the backup
// is cut to the noted length only when the note is a regular file of
// decimal digits and a line feed and the backup is longer; otherwise the
// backup stays as it was. A regular note goes either way; nothing else at
// that name is opened or removed.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/records.h"
#include "gps/recording.h"
#include "planted_file.h"

namespace {

const std::string kBackup = "head\nt,1\nt,2\n";
constexpr std::size_t kNoteLimit = 32;  // a longer note is not one the recorder wrote

// The length the note gives, or -1.
long long NotedLength(const PlantedFile& planted) {
    if (planted.kind != PlantedKind::Regular) return -1;
    const std::string& text = planted.content;
    if (text.size() < 2 || text.size() > kNoteLimit || text.back() != '\n') return -1;
    std::size_t first = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        if (text[i] == '0' && first == i) ++first;  // leading zeros
    }
    const std::size_t digits = text.size() - 1 - first;
    return digits > 18 ? -1 : (digits == 0 ? 0 : std::stoll(text.substr(first, digits)));
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlantedFile planted;
    const std::filesystem::path note =
        Plant(std::string_view(reinterpret_cast<const char*>(data), size), "Bex10A-200901010000.bxt.99999999.rollback",
              planted);
    const std::filesystem::path folder = note.parent_path(), backup = folder / "Bex10A-200901010000.bxt";
    std::ofstream(backup, std::ios::binary | std::ios::trunc) << kBackup;

    Hike hike;
    CreateStores(hike.stores, false);
    Recorder recorder;
    recorder.storageRoot = folder.string();
    const Settings settings;
    if (CreateTrackFile(recorder, hike, settings, LocalTime{2009, 3, 4, 12, 21, 35, 7, 0}) !=
        CreateTrackResult::Created) {
        std::abort();
    }
    CloseTrackFile(recorder, false);
    FinishRecorder(recorder);
    std::filesystem::remove(recorder.file.path);
    ReleaseStores(hike.stores);

    const long long length = NotedLength(planted);
    const std::string expected =
        length >= 0 && length < static_cast<long long>(kBackup.size()) ? kBackup.substr(0, length) : kBackup;
    if (Contents(backup) != expected) std::abort();
    const bool regular = planted.kind == PlantedKind::Regular || planted.kind == PlantedKind::TooLarge;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(note, error)) == regular) std::abort();
    return 0;
}
