// The headers of a BMP file image: the one reader of them, for the map
// loader's judgement, the map maker's --info and both drawing backends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct BmpInfo {
    bool valid = false;             // "BM", a known information header, a picture with pixels
    std::uint32_t pixelOffset = 0;  // bytes from the image's start to its first row
    std::uint32_t headerBytes = 0;  // of the information header: 12 (the old core header) or 40 and more
    std::int32_t width = 0;         // px
    std::int32_t height = 0;        // px, positive whichever way the rows run
    bool topDown = false;           // rows stored from the top
    int planes = 0;                 // 1 in any picture that decodes
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields; always 0 for the core header
};

// How many leading bytes of a BMP file image ReadBmpInfo needs at most.
constexpr std::size_t kBmpHeadersBytes = 54;

// Reads the headers of a BMP file image (or of its first bytes). The core
// header holds 16-bit unsigned sizes at 18 and 20; the later ones 32-bit
// signed sizes at 18 and 22, a negative height meaning rows from the top.
BmpInfo ReadBmpInfo(std::span<const std::uint8_t> bmp);

// A BMP file image as a decoder reads it: from memory, or a few rows at a
// time from the file it lies in, so that a large map's hundred megabytes of
// rows are never held beside the picture they decode to.
class BmpBytes {
public:
    virtual ~BmpBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // The `n` bytes at `offset`: a pointer into memory, or into `scratch`
    // (at least `n` bytes) after reading them there. Null when they lie
    // beyond Size() or cannot be read (a file cut short since it was judged).
    virtual const std::uint8_t* Read(std::uint64_t offset, std::size_t n, std::uint8_t* scratch) = 0;
};

class MemoryBmpBytes final : public BmpBytes {
public:
    explicit MemoryBmpBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    const std::uint8_t* Read(std::uint64_t offset, std::size_t n, std::uint8_t*) override {
        return offset <= bytes_.size() && n <= bytes_.size() - offset ? bytes_.data() + offset : nullptr;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// ReadBmpInfo over the first kBmpHeadersBytes of `bytes` (fewer if shorter).
BmpInfo ReadBmpInfo(BmpBytes& bytes);
