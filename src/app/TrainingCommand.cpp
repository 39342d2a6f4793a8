/*
 * Opens the training or support page through a component created by name from the registry. A
 * component that cannot be had leads to a warning, whereas an error while using it is collected as
 * text and shown once at the end through the reporter's failure dialog.
 */
#include "app/TrainingCommand.h"

#include "app/Reporter.h"
#include "external/ComponentRegistry.h"
#include "external/Failure.h"
#include "external/TrainingDoc.h"

namespace {

QString UnavailableText(TrainingMember member) {
    return member == TrainingMember::OpenTraining
               ? QStringLiteral(
                     "The Training Center website is currently not available for "
                     "Tarnwell.")
               : QStringLiteral(
                     "The Support Center website is currently not available for "
                     "Tarnwell.");
}

QString MemberName(TrainingMember member) {
    return member == TrainingMember::OpenTraining ? QStringLiteral("OpenTraining")
                                                  : QStringLiteral("OpenSupport");
}

}  // namespace

void RunTrainingCommand(TrainingMember member, const ComponentRegistry& registry,
                        Reporter& reporter) {
    QString failure;
    try {
        // The component is owned here and destroyed on return, so it lives only as long as the one
        // call.
        const std::unique_ptr<QObject> component = registry.CreateComponent(kTrainingComponent);
        if (!component) {
            reporter.Message(Reporter::Kind::Warning, UnavailableText(member),
                             QStringLiteral("Warning"), Reporter::Buttons::Ok);
            return;
        }
        // The cast gives null for a component of another class; the Failure thrown then is caught
        // below and shown like an error from the call itself.
        auto* doc = qobject_cast<TrainingDoc*>(component.get());
        if (!doc)
            throw Failure(QStringLiteral("The object does not support the member %1 of")
                              .arg(MemberName(member)));
        if (member == TrainingMember::OpenTraining)
            doc->OpenTraining(kTrainingProduct, kTrainingVersion);
        else
            doc->OpenSupport(kTrainingProduct, kTrainingVersion);
        return;
    } catch (const Failure& f) {
        // Failure is caught ahead of std::exception so that its full Description() is shown
        // instead of what().
        failure = f.Description();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    reporter.ShowFailure(failure + QLatin1Char(' ') + kTrainingComponent);
}
