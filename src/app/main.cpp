#include <cstdio>

int main() {
    std::puts("velmira");
    return 0;
}
