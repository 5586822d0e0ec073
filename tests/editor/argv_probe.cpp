// A stand-in for a tool of the suite: writes the arguments it was started
// with, one a line, to the file "probe.args" of its current directory.
#include <cstdio>

int main(int argc, char** argv)
{
    FILE* f = std::fopen("probe.args", "w");
    if (!f)
        return 2;
    std::fprintf(f, "%d\n", argc);
    for (int i = 0; i < argc; ++i)
        std::fprintf(f, "[%s]\n", argv[i]);
    std::fclose(f);
    return 0;
}
