#include "support/ScriptedModal.h"

#include <gtest/gtest.h>

#include <QApplication>

// Every test binary gets a QApplication on the offscreen platform, so widget
// tests and plain tests share one main. A test that opens a modal window it
// did not script fails with what the window would have shown, instead of
// blocking until the timeout.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    SetDefaultModal(std::make_shared<FailingModal>());
    InstallModal(nullptr);
    return RUN_ALL_TESTS();
}
