// The zorvalen executable: hands the command line to the program entry.
#include "app/entry.h"

int main(int argc, char** argv) { return zorv::app::run_main(argc, argv); }
