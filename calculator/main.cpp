/*
 * Passes the command line to TallyoApplication::run and returns its result.
 */
#include "TallyoApplication.h"

int main(int argc, char** argv)
{
    return TallyoApplication::run(argc, argv);
}
