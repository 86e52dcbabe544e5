#include "app/name_store.h"

#include <algorithm>
#include <cstring>

#include "core/cp949.h"
#include "core/safe_file.h"

namespace {

// The text up to its first line break: an entry is one line of the file.
std::u16string_view OneLine(std::u16string_view text) {
    return text.substr(0, std::min(text.find(u'\n'), text.find(u'\r')));
}

// Cuts a file into entry lines. Of each line only the bytes that can make
// its 31 characters are kept (a CP949 character takes one or two bytes).
class NameLines {
public:
    explicit NameLines(NameStore& store) : store_(store) {}

    // Takes the next bytes; false once all 58 entries are taken.
    bool Feed(std::string_view bytes) {
        std::size_t pos = 0;
        while (taken_ < kNameCount && pos < bytes.size()) {
            const void* found = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
            const std::size_t end =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                      : bytes.size();
            const std::string_view piece = bytes.substr(pos, end - pos);
            const std::size_t kept = std::min(kLineBytes - partialSize_, piece.size());
            std::memcpy(partial_ + partialSize_, piece.data(), kept);
            partialSize_ += kept;
            inLine_ = true;
            if (found) Take();
            pos = found ? end + 1 : bytes.size();
        }
        return taken_ < kNameCount;
    }

    // Takes a last line without a line feed; returns the entries set.
    std::size_t Finish() {
        if (inLine_ && taken_ < kNameCount) Take();
        return taken_;
    }

private:
    static constexpr std::size_t kLineBytes = 2 * kNameLength + 2;

    void Take() {
        std::string_view line(partial_, partialSize_);
        if (const void* nul = std::memchr(line.data(), 0, line.size())) {
            line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
        }
        SetNameEntry(store_, taken_++, Utf16FromCp949(line));
        partialSize_ = 0;
        inLine_ = false;
    }

    NameStore& store_;
    std::size_t taken_ = 0;
    char partial_[kLineBytes];
    std::size_t partialSize_ = 0;
    bool inLine_ = false;
};

}  // namespace

std::u16string_view NameEntry(const NameStore& store, std::size_t i) {
    const auto& entry = store.entries[i];
    const std::u16string_view all(entry.data(), entry.size());
    return all.substr(0, std::min(all.find(u'\0'), kNameLength));
}

void SetNameEntry(NameStore& store, std::size_t i, std::u16string_view text) {
    text = OneLine(text.substr(0, std::min(text.find(u'\0'), text.size())));
    // A surrogate pair is kept whole or not at all.
    std::size_t length = std::min(text.size(), kNameLength);
    if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 &&
        text[length - 1] <= 0xDBFF) {
        --length;
    }
    auto& entry = store.entries[i];
    entry.fill(u'\0');
    std::copy_n(text.data(), length, entry.data());
}

std::size_t ReadNameBytes(NameStore& store, std::string_view bytes) {
    NameLines lines(store);
    lines.Feed(bytes);
    return lines.Finish();
}

NameFileOutcome ReadNameFile(NameStore& store, const std::filesystem::path& path) {
    std::string bytes;
    switch (ReadSmallFile(path, bytes)) {
        case SmallFileRead::Read: break;
        case SmallFileRead::Missing: return NameFileOutcome::Missing;
        case SmallFileRead::NotRegular:
        case SmallFileRead::TooLarge: return NameFileOutcome::Refused;
        case SmallFileRead::Failed: return NameFileOutcome::CannotRead;
    }
    ReadNameBytes(store, bytes);
    return NameFileOutcome::Read;
}

std::string NameFileBytes(const NameStore& store) {
    std::string bytes;
    for (std::size_t i = 0; i < kNameCount; ++i) {
        bytes += Cp949FromUtf16(OneLine(NameEntry(store, i)));
        bytes += '\n';
    }
    return bytes;
}

bool WriteNameFile(const NameStore& store, const std::filesystem::path& path) {
    return ReplaceFileContents(path, NameFileBytes(store));
}
