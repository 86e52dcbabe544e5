/*
 * Builds the same four-coloured test picture as BMP files in a range of depths, row orders and
 * compressions, and tells which colour a reader should get back for a pixel. BmpVariants goes
 * through a table of layouts, has the pixel bytes made either plain or run-length coded, and lets
 * Assemble put the headers in front. VariantColour works out the expected answer separately, from
 * the variant's name. Both sides rest on Quadrant and kPalette, so a change to either moves the
 * files and the expectations together.
 */
#include "support/bmp_variants.h"

namespace {

// Red, green, blue and white as 0xRRGGBB, indexed by quadrant.
constexpr std::uint32_t kPalette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Gives 0 for top left, 1 top right, 2 bottom left and 3 bottom right, with y counted from the top
// of the picture. For odd sizes the right and lower parts are larger: of 5 columns, 0 and 1 are
// left and 2 to 4 are right.
int Quadrant(int w, int h, int x, int y) { return (x < w / 2 ? 0 : 1) + (y < h / 2 ? 0 : 2); }

// BMP numbers are little-endian: 0x1234 is appended as 34 12, whatever the byte order of the
// machine.
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes that must already be there, for header fields whose value is known only
// once later parts have been appended.
void Patch32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Layout {
    int width, height;  // px
    int bits;
    std::uint32_t compression;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown;
    // Being empty or not also decides how PixelValue packs 16-bit pixels, so the masks and the
    // packing have to agree.
    std::vector<std::uint32_t> masks;  // red, green, blue for bit fields
};

// Headers (file header, 40-byte info header, masks, palette), then `pixels`.
std::vector<std::uint8_t> Assemble(const Layout& l, const std::vector<std::uint8_t>& pixels) {
    // A full palette of 2, 16 or 256 entries is written even though the pixels use at most the
    // first four.
    const int colours = l.bits <= 8 ? (1 << l.bits) : 0;
    std::vector<std::uint8_t> b = {'B', 'M'};
    Put32(b, 0);  // file size, patched below
    Put32(b, 0);
    Put32(b, 0);  // pixel offset, patched below
    Put32(b, 40);
    Put32(b, l.width);
    // A negative height, in two's complement, is how the format marks rows stored from the top
    // down.
    Put32(b, static_cast<std::uint32_t>(l.topDown ? -l.height : l.height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint16_t>(l.bits));
    Put32(b, l.compression);
    Put32(b, static_cast<std::uint32_t>(pixels.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<std::uint32_t>(colours));
    Put32(b, 0);
    for (std::uint32_t m : l.masks) Put32(b, m);
    for (int i = 0; i < colours; ++i) {
        // Entries past the fourth repeat the four colours. The low byte goes first, so each entry
        // is stored as blue, green, red and a zero: red becomes 00 00 FF 00.
        const std::uint32_t c = kPalette[i % 4];
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c >> 16));
        b.push_back(0);
    }
    // Has to happen after the masks and palette and before the pixels, as the size at this moment
    // is the pixel offset: 14 + 40 + 8 = 62 for 1 bit, 14 + 40 + 12 = 66 for 5-6-5.
    Patch32(b, 10, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), pixels.begin(), pixels.end());
    Patch32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

// The stored row order: row i of the file is picture row RowAt(i).
int RowAt(const Layout& l, int i) { return l.topDown ? i : l.height - 1 - i; }

// The raw value stored for a picture position: a palette index up to 8 bits, a packed or plain
// colour above. One bit can hold only two indices, so that variant keeps left and right apart but
// not top and bottom.
std::uint32_t PixelValue(const Layout& l, int x, int y) {
    const int q = Quadrant(l.width, l.height, x, y);
    if (l.bits <= 8) return static_cast<std::uint32_t>(l.bits == 1 ? q % 2 : q);
    const std::uint32_t c = kPalette[q];
    const std::uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, bl = c & 0xFF;
    // White packs to 0x7FFF here and to 0xFFFF in the 5-6-5 form below.
    if (l.bits == 16 && l.masks.empty()) return (r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3);  // 5-5-5
    if (l.bits == 16) return (r >> 3) << 11 | (g >> 2) << 5 | (bl >> 3);                      // 5-6-5
    return c;
}

std::vector<std::uint8_t> Uncompressed(const Layout& l) {
    std::vector<std::uint8_t> pixels;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, or 15 bytes,
    // and take 16.
    const int rowBytes = (l.width * l.bits + 31) / 32 * 4;
    for (int i = 0; i < l.height; ++i) {
        // Starts at zero, both for the padding and because the narrow depths below OR their pixels
        // in.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
        for (int x = 0; x < l.width; ++x) {
            const std::uint32_t v = PixelValue(l, x, RowAt(l, i));
            const int bit = x * l.bits;
            if (l.bits < 8) {
                // The leftmost pixel takes the highest bits of a byte. At 4 bits, pixel 0 is
                // shifted by 4 and pixel 1 by 0; at 1 bit, pixel 3 is shifted by 4.
                row[static_cast<std::size_t>(bit / 8)] |=
                    static_cast<std::uint8_t>(v << (8 - l.bits - bit % 8));
            } else {
                // Low byte first, so a 24-bit pixel is stored blue, green, red.
                for (int k = 0; k < l.bits / 8; ++k) row[static_cast<std::size_t>(bit / 8 + k)] = static_cast<std::uint8_t>(v >> (8 * k));
            }
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

// Runs of equal pixels per row, an end-of-line after each row and an
// end-of-bitmap at the end. RLE4 packs a run's pixel twice into its byte.
std::vector<std::uint8_t> RunLength(const Layout& l) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < l.height; ++i) {
        int x = 0;
        while (x < l.width) {
            const std::uint32_t v = PixelValue(l, x, RowAt(l, i));
            // Runs stop at the row's end and at the colour change in the middle. A bottom row 5
            // pixels wide in RLE4 becomes 02 22 03 33: two pixels of index 2, then three of index
            // 3.
            int run = 1;
            while (x + run < l.width && PixelValue(l, x + run, RowAt(l, i)) == v) ++run;
            pixels.push_back(static_cast<std::uint8_t>(run));
            pixels.push_back(static_cast<std::uint8_t>(l.bits == 4 ? (v << 4 | v) : v));
            x += run;
        }
        // A count of zero introduces an escape: 00 00 ends the row, and 00 01 after the loop ends
        // the bitmap. Coded rows get no padding.
        pixels.push_back(0);
        pixels.push_back(0);
    }
    pixels.push_back(0);
    pixels.push_back(1);
    return pixels;
}

}  // namespace

std::vector<BmpVariant> BmpVariants(int width, int height) {
    struct Named {
        const char* name;
        Layout layout;
    };
    // The names are more than labels: VariantColour looks for "1bit", a leading "16bit" and "565"
    // in them, so a renamed or added variant has to keep to that pattern.
    const Named named[] = {
        {"1bit", {width, height, 1, 0, false, {}}},
        {"4bit", {width, height, 4, 0, false, {}}},
        {"4bit-rle4", {width, height, 4, 2, false, {}}},
        {"8bit", {width, height, 8, 0, false, {}}},
        {"8bit-rle8", {width, height, 8, 1, false, {}}},
        {"8bit-topdown", {width, height, 8, 0, true, {}}},
        {"16bit-555", {width, height, 16, 0, false, {}}},
        {"16bit-565-bitfields", {width, height, 16, 3, false, {0xF800, 0x07E0, 0x001F}}},
        {"24bit", {width, height, 24, 0, false, {}}},
        {"24bit-topdown", {width, height, 24, 0, true, {}}},
        {"32bit", {width, height, 32, 0, false, {}}},
        {"32bit-bitfields-topdown", {width, height, 32, 3, true, {0xFF0000, 0x00FF00, 0x0000FF}}},
    };
    std::vector<BmpVariant> variants;
    for (const Named& n : named) {
        // Bit-field layouts have a nonzero compression too but hold plain pixels, so the test
        // names the two run-length codes.
        const bool rle = n.layout.compression == 1 || n.layout.compression == 2;
        variants.push_back({n.name, Assemble(n.layout, rle ? RunLength(n.layout) : Uncompressed(n.layout))});
    }
    return variants;
}

// Expects the name and size used with BmpVariants, and y counted from the top for bottom-up and
// top-down files alike.
std::uint32_t VariantColour(const std::string& name, int width, int height, int x, int y) {
    const int q = Quadrant(width, height, x, y);
    const std::uint32_t c = kPalette[name == "1bit" ? q % 2 : q];
    if (name.rfind("16bit", 0) != 0) return c;
    // Five or six bits a channel come back shifted up, not stretched: the
    // full 5-bit value 31 shows as 248.
    const bool sixGreen = name.find("565") != std::string::npos;
    // Masking drops the bits lost in packing while leaving the rest in place: white comes back as
    // 0xF8F8F8 from 5-5-5 and as 0xF8FCF8 from 5-6-5.
    const std::uint32_t r = (c >> 16 & 0xF8), g = (c >> 8 & (sixGreen ? 0xFC : 0xF8)), b = (c & 0xF8);
    return r << 16 | g << 8 | b;
}
