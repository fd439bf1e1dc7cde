#include "screen/display.h"

namespace screen {

namespace {

// Code page 437 in ASCII, one character a cell so that the picture keeps its columns.
constexpr char ascii_forms[] =
    " oo*****#o#*****><|!PS-|^v><L-^v"   // 0-31
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 32-63
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 64-95
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 96-127
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 128-159
    "aiounNao?--%%!<>###|++++++|+++++"   // 160-191
    "++++-++++++++-+++++++++++++#####"   // 192-223
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";  // 224-255
static_assert(sizeof ascii_forms == 257);

}  // namespace

char ascii_glyph(std::uint8_t character) { return ascii_forms[character]; }

}  // namespace screen
