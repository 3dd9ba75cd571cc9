#include <cstdio>

int main(int argc, char** argv) {
    std::puts("moye");
    return 0;
}
