/*
 * Supplies the command bar's contents as constant tables: the button list, the images and their
 * colours. The images are typed as text, one character per pixel, and MakeImages turns them into
 * palette indices through PaletteIndex while the program is being compiled, so nothing is decoded
 * at run time. The tables are tied together by position alone: a button names its image by index
 * in kArt, and a pixel names its colour by index in kPalette. Reordering either table therefore
 * means changing whatever refers to it.
 */
#include "resources/command_bar.h"

#include <string_view>

#include "resources/menu.h"

namespace {

using S = CommandButtonStyle;
// The first field is the image index, 0 to 8 in the order of kArt, and -1 for a separator, which
// has no image, no command and no text. Nine buttons and three separators make up the twelve
// entries. The fourth field is 0 for the buttons and 5 or 10 for the separators, the larger one
// setting the target button apart from the information group. Target and measure are of the Check
// style because each stands for a mode that is on or off.
constexpr std::array kButtons{
    CommandButton{0, kCmdZoomIn, S::Button, 0, u"확대"},
    CommandButton{1, kCmdZoomOut, S::Button, 0, u"축소"},
    CommandButton{-1, 0, S::Separator, 5, {}},
    CommandButton{2, kCmdScreenOff, S::Button, 0, u"화면 끄기"},
    CommandButton{-1, 0, S::Separator, 5, {}},
    CommandButton{3, kCmdTarget, S::Check, 0, u"목표점 설정/해제"},
    CommandButton{-1, 0, S::Separator, 10, {}},
    CommandButton{4, kCmdSummary, S::Button, 0, u"산행 정보"},
    CommandButton{5, kCmdPointList, S::Button, 0, u"등록지점 목록"},
    CommandButton{6, kCmdAltitudeProfile, S::Button, 0, u"고도 그래프"},
    CommandButton{7, kCmdTrailProgress, S::Button, 0, u"등산로 진행 상황"},
    CommandButton{8, kCmdMeasure, S::Check, 0, u"거리 측정"},
};

// The 16 colours of a 4-bit bitmap.
constexpr std::array<ColorRef, 16> kPalette{
    Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
    Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(255, 0, 0),   Rgb(0, 200, 0),   Rgb(255, 255, 0),
    Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255),
};

// One character per pixel: a hexadecimal palette index, '.' for the bar colour.
using Art = std::array<std::string_view, 16>;
// Rows run from top to bottom and characters from left to right. Each row needs exactly 16
// characters, since MakeImages reads columns 0 to 15 without looking at the row's length. In image
// 0 the second row, five dots, six zeros and five dots, makes columns 5 to 10 black and leaves the
// rest in the bar colour. Images 7 and 8 use no dots, so their yellow fills the whole square and
// none of the bar shows through.
constexpr std::array<Art, kCommandBarImageCount> kArt{{
    // 0: a plus sign in a white disc (zoom in)
    {{
        "................",
        ".....000000.....",
        "...00FFFFFF00...",
        "..0FFFFFFFFFF0..",
        "..0FFFF00FFFF0..",
        ".0FFFFF00FFFFF0.",
        ".0FFFFF00FFFFF0.",
        ".0FF00000000FF0.",
        ".0FF00000000FF0.",
        ".0FFFFF00FFFFF0.",
        ".0FFFFF00FFFFF0.",
        "..0FFFF00FFFF0..",
        "..0FFFFFFFFFF0..",
        "...00FFFFFF00...",
        ".....000000.....",
        "................",
    }},
    // 1: a minus sign in a white disc (zoom out)
    {{
        "................",
        ".....000000.....",
        "...00FFFFFF00...",
        "..0FFFFFFFFFF0..",
        "..0FFFFFFFFFF0..",
        ".0FFFFFFFFFFFF0.",
        ".0FFFFFFFFFFFF0.",
        ".0FF00000000FF0.",
        ".0FF00000000FF0.",
        ".0FFFFFFFFFFFF0.",
        ".0FFFFFFFFFFFF0.",
        "..0FFFFFFFFFF0..",
        "..0FFFFFFFFFF0..",
        "...00FFFFFF00...",
        ".....000000.....",
        "................",
    }},
    // 2: OFF under a red bar (screen off)
    {{
        "................",
        ".99999999999999.",
        ".99999999999999.",
        "................",
        "................",
        "..00..0000.0000.",
        ".0..0.0....0....",
        ".0..0.0....0....",
        ".0..0.000..000..",
        ".0..0.0....0....",
        ".0..0.0....0....",
        "..00..0....0....",
        "................",
        "................",
        "................",
        "................",
    }},
    // 3: the syllable 목 in red (target)
    {{
        "................",
        "...999999999....",
        "...9.......9....",
        "...9.......9....",
        "...999999999....",
        ".......9........",
        ".......9........",
        ".99999999999999.",
        "................",
        "...9999999999...",
        "............9...",
        "............9...",
        "............9...",
        "............9...",
        "................",
        "................",
    }},
    // 4: a green I (information)
    {{
        "................",
        ".....AAAAAA.....",
        ".....AAAAAA.....",
        ".......AA.......",
        ".......AA.......",
        ".......AA.......",
        ".......AA.......",
        ".......AA.......",
        ".......AA.......",
        ".......AA.......",
        ".......AA.......",
        ".......AA.......",
        ".......AA.......",
        ".....AAAAAA.....",
        ".....AAAAAA.....",
        "................",
    }},
    // 5: a green L with a dollar sign (list)
    {{
        "................",
        ".AA........A....",
        ".AA......AAAAA..",
        ".AA.....AA.A....",
        ".AA.....AA.A....",
        ".AA......AAAA...",
        ".AA........A.A..",
        ".AA........A.AA.",
        ".AA........A.AA.",
        ".AA.....AAAAAA..",
        ".AA........A....",
        ".AA.............",
        ".AAAAAAAA.......",
        ".AAAAAAAA.......",
        "................",
        "................",
    }},
    // 6: a blue zigzag line (altitude chart)
    {{
        "................",
        "................",
        "..........C.....",
        ".........CCC....",
        "....C...CC.CC...",
        "...CCC.CC...CC..",
        "..CC.CCC.....CC.",
        ".CC...C.......CC",
        "CC..............",
        "C...............",
        "................",
        "8888888888888888",
        "................",
        "................",
        "................",
        "................",
    }},
    // 7: the syllable 길 in blue on yellow (trail)
    {{
        "BBBBBBBBBBBBBBBB",
        "BCCCCCCBBBBBCBBB",
        "BBBBBBCBBBBBCBBB",
        "BBBBBBCBBBBBCBBB",
        "BBBBBCBBBBBBCBBB",
        "BBBBCBBBBBBBCBBB",
        "BBCCBBBBBBBBCBBB",
        "BBBBBBBBBBBBCBBB",
        "BBBBBBBBBBBBBBBB",
        "BBBCCCCCCCCCBBBB",
        "BBBBBBBBBBBCBBBB",
        "BBBCCCCCCCCCBBBB",
        "BBBCBBBBBBBBBBBB",
        "BBBCCCCCCCCCBBBB",
        "BBBBBBBBBBBBBBBB",
        "BBBBBBBBBBBBBBBB",
    }},
    // 8: KM over a double arrow on yellow (measuring)
    {{
        "BBBBBBBBBBBBBBBB",
        "B0BB0BB0BBBBB0BB",
        "B0B0BBB00BBB00BB",
        "B00BBBB0B0B0B0BB",
        "B0B0BBB0BB0BB0BB",
        "B0BB0BB0BBBBB0BB",
        "BBBBBBBBBBBBBBBB",
        "BBBBBBBBBBBBBBBB",
        "BBB0BBBBBBBB0BBB",
        "BB00BBBBBBBB00BB",
        "B00000000000000B",
        "BB00BBBBBBBB00BB",
        "BBB0BBBBBBBB0BBB",
        "BBBBBBBBBBBBBBBB",
        "BBBBBBBBBBBBBBBB",
        "BBBBBBBBBBBBBBBB",
    }},
}};

// Maps '0' to '9' to 0 to 9 and 'A' to 'F' to 10 to 15, so 'B' gives 1 + 10 = 11, yellow. Any
// other character, the dot as well as a lower-case letter, gives 7, the bar colour. The result is
// thus within the 16 palette entries whatever the character.
constexpr std::uint8_t PaletteIndex(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return 7;
}

// Pixels are stored row first, one palette index to a byte, which is the order kArt is typed in,
// so no flipping or packing takes place here.
constexpr std::array<CommandBarImage, kCommandBarImageCount> MakeImages() {
    std::array<CommandBarImage, kCommandBarImageCount> images{};
    for (std::size_t i = 0; i < kArt.size(); ++i) {
        for (std::size_t y = 0; y < 16; ++y) {
            for (std::size_t x = 0; x < 16; ++x) images[i].pixels[y][x] = PaletteIndex(kArt[i][y][x]);
        }
    }
    return images;
}
// Being constexpr, this forces the conversion to happen at compile time. A row left out of kArt
// would be an empty view with no characters behind it, and reading it would stop the build instead
// of failing at run time.
constexpr auto kImages = MakeImages();

}  // namespace

// The three spans refer to tables with static storage, so callers may keep them for as long as the
// program runs and have nothing to free.
std::span<const CommandButton> CommandBarButtons() { return kButtons; }
std::span<const CommandBarImage> CommandBarImages() { return kImages; }
std::span<const ColorRef> CommandBarPalette() { return kPalette; }
