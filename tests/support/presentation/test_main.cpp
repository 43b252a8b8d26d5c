// The main of every test program with screens: the application's own
// application object (its guard around event delivery, its wheel guard),
// offscreen, then GoogleTest.
#include "presentation/kit/app/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vx::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
