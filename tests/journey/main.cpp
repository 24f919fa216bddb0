/*
 * Runs the journey tests inside a Qt core application, with the shared X server environment added
 * before them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "XServerEnvironment.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(&ivra::journey::XServerEnvironment::Instance());
    return RUN_ALL_TESTS();
}
