#pragma once

#include <QString>

class ComponentRegistry;
class Reporter;

// The suite's training and support component and what the Help menu asks of it.
inline const QString kTrainingComponent = QStringLiteral("TesselTraining.TesselTrainingDoc");
inline const QString kTrainingProduct = QStringLiteral("Tarnwell");
inline const QString kTrainingVersion = QStringLiteral("16.1");

enum class TrainingMember { OpenTraining, OpenSupport };

// Help > Training and Help > Product Support on the Web: creates the
// component by name from the registry and calls the member with the
// product's name and version. A registry that gives no object is a warning;
// a failure to create it or of the call is shown with the component's name
// appended to its description.
void RunTrainingCommand(TrainingMember member, const ComponentRegistry& registry,
                        Reporter& reporter);
