// The executable's entry: everything starts in run().
#include "shell/run.hpp"

int main(int argc, char** argv) { return orvex::shell::run(argc, argv); }
