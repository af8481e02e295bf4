// A C++ program that writes one line with iostreams: the floor of a command-line start.
#include <iostream>

int main() {
    std::cout << "hello\n";
    return std::cout.good() ? 0 : 1;
}
