/*
 * Hands the command line to runMixoraApplication and returns its result.
 */
#include "ApplicationEntry.h"

int main (int argc, char* argv[])
{
    return runMixoraApplication (argc, argv);
}
