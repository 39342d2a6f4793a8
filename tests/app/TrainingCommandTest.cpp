/*
 * Runs the training command against plugin folders built for these tests and checks what the user
 * is shown. ComponentFolder picks a folder by mode: 0 holds a working component, 1 one that yields
 * no object, 2 one whose call fails. Each test builds a ComponentRegistry on a folder, gives it to
 * RunTrainingCommand with a StrictReporter that was told beforehand what to expect, and then looks
 * at the reports. For the working component the evidence comes from the plugin itself, through
 * WorkingComponentsCalls.
 */
#include "app/TrainingCommand.h"
#include "external/ComponentRegistry.h"
#include "external/Failure.h"
#include "support/StrictReporter.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>

#include <gtest/gtest.h>

namespace {

QString ComponentFolder(int mode) {
    return QStringLiteral(SIMIMPORT_TEST_COMPONENTS "/mode%1").arg(mode);
}

// What the working component was asked, kept by its plugin.
QStringList WorkingComponentsCalls() {
    const QDir dir(ComponentFolder(0));
    const QStringList files = dir.entryList(QDir::Files);
    EXPECT_EQ(files.size(), 1);
    // Qt shares one root object among loaders of the same library file, so this loader reaches the
    // instance the command used and can read the calls it recorded.
    QPluginLoader loader(dir.filePath(files.value(0)));
    QObject* root = loader.instance();
    return root ? root->property("calls").toStringList() : QStringList();
}

}  // namespace

TEST(TrainingCommand, BothMembersReachTheInstalledComponentWithTheProduct) {
    const ComponentRegistry registry(ComponentFolder(0));
    EXPECT_EQ(registry.Components(), (QStringList{"TesselTraining.TesselTrainingDoc"}));
    StrictReporter reporter;
    RunTrainingCommand(TrainingMember::OpenTraining, registry, reporter);
    RunTrainingCommand(TrainingMember::OpenSupport, registry, reporter);
    EXPECT_EQ(WorkingComponentsCalls(),
              (QStringList{"OpenTraining Tarnwell 16.1", "OpenSupport Tarnwell 16.1"}));
}

TEST(TrainingCommand, NoComponentInstalledShowsTheFailureNamingIt) {
    TempDir empty;
    const ComponentRegistry registry(empty.Path());
    // A fresh reporter for each member keeps the count of one failure per call.
    for (const auto member : {TrainingMember::OpenTraining, TrainingMember::OpenSupport}) {
        StrictReporter reporter;
        reporter.ExpectFailure(QStringLiteral("No plugin in %1 provides the component "
                                              "TesselTraining.TesselTrainingDoc")
                                   .arg(QDir::toNativeSeparators(empty.Path())));
        RunTrainingCommand(member, registry, reporter);
        ASSERT_EQ(reporter.failures.size(), 1u);
        EXPECT_TRUE(reporter.failures[0].endsWith(" TesselTraining.TesselTrainingDoc"));
    }
}

TEST(TrainingCommand, AComponentThatGivesNoObjectIsAWarning) {
    const ComponentRegistry registry(ComponentFolder(1));
    StrictReporter reporter;
    // The expectations are set before the calls and name a different site for each member.
    reporter
        .Expect(Reporter::Kind::Warning,
                "The Training Center website is currently not available for Tarnwell.", "Warning")
        .Expect(Reporter::Kind::Warning,
                "The Support Center website is currently not available for Tarnwell.", "Warning");
    RunTrainingCommand(TrainingMember::OpenTraining, registry, reporter);
    RunTrainingCommand(TrainingMember::OpenSupport, registry, reporter);
}

TEST(TrainingCommand, AFailedCallIsShownWithTheComponentsName) {
    const ComponentRegistry registry(ComponentFolder(2));
    StrictReporter reporter;
    reporter.ExpectFailure("The training server did not answer TesselTraining.TesselTrainingDoc");
    RunTrainingCommand(TrainingMember::OpenSupport, registry, reporter);
}

TEST(TrainingCommand, ANamesLetterCaseDoesNotMatterAndOnlyPluginsCount) {
    TempDir folder;
    // A file that merely names the component is no plugin.
    QFile note(folder.File("libTesselTraining.TesselTrainingDoc.so"));
    // The file name matches the component, so this shows that a name alone is not enough: the
    // registry lists nothing and creation throws.
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("not a library");
    note.close();
    const ComponentRegistry none(folder.Path());
    EXPECT_TRUE(none.Components().isEmpty());
    EXPECT_THROW(none.CreateComponent(kTrainingComponent), Failure);

    const ComponentRegistry registry(ComponentFolder(0));
    // The installed name is TesselTraining.TesselTrainingDoc; the lower-case spelling must find
    // the same component.
    EXPECT_NE(registry.CreateComponent("tesseltraining.tesseltrainingdoc"), nullptr);
    EXPECT_THROW(registry.CreateComponent("TesselTraining.Other"), Failure);
}
