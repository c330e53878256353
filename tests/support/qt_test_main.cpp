// Test entry for page tests: one application object for the whole run, on
// the offscreen platform unless told otherwise.

#include "app/zantrel_application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ZantrelApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
