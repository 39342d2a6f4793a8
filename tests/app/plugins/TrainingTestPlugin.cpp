// A training and support component for the training command's tests. How
// it behaves is chosen when it is built: TRAINING_MODE 0 opens what it is
// asked to (and records the call), 1 gives no object, 2 fails the call.

#include "external/ComponentPlugin.h"
#include "external/Failure.h"
#include "external/TrainingDoc.h"

#include <QObject>
#include <QStringList>

class TrainingTestPlugin;

class TestTrainingDoc : public QObject, public TrainingDoc {
    Q_OBJECT
    Q_INTERFACES(TrainingDoc)
public:
    explicit TestTrainingDoc(QObject& log) : m_Log(log) {}
    void OpenTraining(const QString& product, const QString& version) override {
        Call(QStringLiteral("OpenTraining"), product, version);
    }
    void OpenSupport(const QString& product, const QString& version) override {
        Call(QStringLiteral("OpenSupport"), product, version);
    }

private:
    void Call(const QString& member, const QString& product, const QString& version) {
        if (TRAINING_MODE == 2) throw Failure(QStringLiteral("The training server did not answer"));
        QStringList calls = m_Log.property("calls").toStringList();
        calls << member + QLatin1Char(' ') + product + QLatin1Char(' ') + version;
        m_Log.setProperty("calls", calls);
    }
    QObject& m_Log;
};

class TrainingTestPlugin : public QObject, public ComponentPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SimImporterComponentPlugin_iid FILE "training.json")
    Q_INTERFACES(ComponentPlugin)
public:
    std::unique_ptr<QObject> CreateComponent(const QString&) override {
        if (TRAINING_MODE == 1) return nullptr;
        return std::make_unique<TestTrainingDoc>(*this);
    }
};

#include "TrainingTestPlugin.moc"
