/*
 * Hands the command line to KavelApplication::run, whose result becomes the exit status.
 */
#include "KavelApplication.h"

int main(int argc, char** argv)
{
    return KavelApplication::run(argc, argv);
}
