/*
 * Turns what a run reports into lines on stderr, without waiting for anyone to reply. Messages,
 * failures and results errors are formatted by Line and go out through Write, which first calls
 * beforeLine; status and progress bypass both and go to their own callbacks. The error count only
 * grows, so a caller interested in one stretch of a run compares the count before and after it.
 */
#include "BatchReporter.h"

#include "app/ErrorDocument.h"

#include <cstdio>

namespace {

QString KindName(Reporter::Kind kind) {
    switch (kind) {
        case Reporter::Kind::Error:
        case Reporter::Kind::PlainError:
            return QStringLiteral("error");
        case Reporter::Kind::Warning:
            return QStringLiteral("warning");
        case Reporter::Kind::Information:
            return QStringLiteral("information");
        case Reporter::Kind::Question:
            return QStringLiteral("question");
    }
    // Reached only by a value outside the cases above; the switch has no default, so compilers can
    // warn when a new kind is left out.
    return QStringLiteral("message");
}

}  // namespace

QString BatchReporter::Line(const QString& kind, const QString& title, const QString& text) {
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Runs of blanks shrink to one, so "a\r\n  b" comes out as "a b".
    return QStringLiteral("simimport-batch: ") + kind + QStringLiteral(": ") + title +
           QStringLiteral(": ") + flat.simplified();
}

void BatchReporter::Write(const QString& line) {
    if (beforeLine) beforeLine();
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

Reporter::Answer BatchReporter::Message(Kind kind, const QString& text, const QString& title,
                                        Buttons buttons) {
    if (kind == Kind::Error || kind == Kind::PlainError) ++m_Errors;
    Write(Line(KindName(kind), title, text));
    // YesNoCancel is answered No as well; Cancel is given only where No isn't on offer.
    switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::No;
        case Buttons::OkCancel:
            return Answer::Cancel;
        case Buttons::Ok:
            break;
    }
    return Answer::Ok;
}

void BatchReporter::ShowFailure(const QString& description) {
    // Counted here because a failure doesn't pass through Message.
    ++m_Errors;
    Write(Line(QStringLiteral("error"), kErrorDialogTitle, ErrorMessageOf(description)));
}

void BatchReporter::ResultsError(const QString& text, const QString& title) {
    Write(Line(QStringLiteral("results"), title, text));
}

void BatchReporter::Status(const QString& text) {
    // The callbacks are optional, and calling an empty std::function would throw.
    if (onStatus) onStatus(text);
}

void BatchReporter::Progress(qint64 done, qint64 total) {
    if (onProgress) onProgress(done, total);
}
