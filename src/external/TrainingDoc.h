#pragma once

#include <QString>
#include <QtPlugin>

// What the suite's training and support component
// ("TesselTraining.TesselTrainingDoc") offers: each member takes the
// product's name and version and opens that product's training or support
// centre. Failures are raised as Failure.
class TrainingDoc {
public:
    virtual ~TrainingDoc() = default;
    virtual void OpenTraining(const QString& product, const QString& version) = 0;
    virtual void OpenSupport(const QString& product, const QString& version) = 0;
};

#define SimImporterTrainingDoc_iid "com.tarnwell.SimulationImporter.TrainingDoc/1.0"
Q_DECLARE_INTERFACE(TrainingDoc, SimImporterTrainingDoc_iid)
