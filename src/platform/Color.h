// A colour with straight (not premultiplied) channels from 0 to 1.
#pragma once

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(Color, Color) = default;
};
