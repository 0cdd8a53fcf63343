// The executable's entry: everything starts in run().
#include "lib/run.hpp"

int main(int argc, char** argv) { return orvex::lib::run(argc, argv); }
