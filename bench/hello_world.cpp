// The yardstick for a whole daily run: the smallest C++ program that writes a line, linking
// libstdc++ dynamically as tavrin does, so that both pay the same start-up.
#include <iostream>

int main() { std::cout << "hello, world\n"; }
