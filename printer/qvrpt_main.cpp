// qvrpt personality [output]: prints the text report of a personality file.
#include "printer/printout.h"

int main(int argc, char** argv)
{
    return printout_main(argc, argv);
}
