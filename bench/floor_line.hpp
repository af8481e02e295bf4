// The floor programs' work on one line, the same in the serial and the parallel floor: each
// field converted with from_chars, and two to_chars numbers written.
#pragma once

#include <charconv>
#include <cstring>
#include <string>

// Appends the line's two numbers to `out`; returns the sum of its fields.
inline double floor_line(const char* b, const char* e, std::string& out) {
    double sum = 0;
    while (b < e) {
        const void* comma = std::memchr(b, ',', static_cast<std::size_t>(e - b));
        const char* end = comma != nullptr ? static_cast<const char*>(comma) : e;
        double x = 0;
        std::from_chars(b, end, x);
        sum += x;
        b = end + 1;
    }
    char num[64];
    char* p = std::to_chars(num, num + 32, sum).ptr;
    *p++ = ',';
    p = std::to_chars(p, num + 64, sum * 5.0).ptr;
    *p++ = '\n';
    out.append(num, p);
    return sum;
}
