/*
 * Process entry point; the exit status is whatever shell_main returns.
 */
#include "shell.h"

int main(int argc, char** argv)
{
    return shell_main(argc, argv);
}
