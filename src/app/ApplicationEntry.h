#pragma once

/** The program's entry: hands a second launch over to the running instance, else runs the
    application's message loop. Returns the process exit code. */
int runMixoraApplication (int argc, char* argv[]);
