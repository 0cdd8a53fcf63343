#include "lib/run.hpp"

namespace orvex::lib {

int run(int /*argc*/, char** /*argv*/) { return 0; }

}  // namespace orvex::lib
