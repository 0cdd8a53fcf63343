/*
 * Pins the version constant, so raising it means editing this expectation.
 */
#include <gtest/gtest.h>

#include "orvex/build_settings.hpp"

TEST(BuildSettings, VersionIsTheProductVersion) { EXPECT_EQ(orvex::build::version, "2.0.10"); }
