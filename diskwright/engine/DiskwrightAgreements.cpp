// Licence agreements written into finished images.
#include "DiskwrightController.h"

#include "AgreementEditor.h"
#include "ImageResources.h"
#include "LicenceResources.h"

// Returns true when nothing was left out, an empty list included. With two agreements of which one
// fails its language check, the other is still written, yet the result is false and error names
// the one left out.
bool DiskwrightController::startAgreement(const QString& imagePath, QString* error)
{
    QList<LicenceResources::Agreement> agreements;
    QStringList leftOut;
    // A text its language cannot hold costs only its own agreement, never the others'.
    for (const QVariant& row : m_agreeDataSource.rows()) {
        const QVariantMap entry = row.toMap();
        const LicenceResources::Agreement agreement{entry.value(QStringLiteral("lang")).toString(),
                                                    entry.value(QStringLiteral("fulltext")).toString()};
        const QString problem = AgreementEditor::problemWith(agreement.language, agreement.text);
        if (problem.isEmpty())
            agreements.append(agreement);
        else
            leftOut.append(problem);
    }
    if (!agreements.isEmpty()) {
        // Passing text lets the resource builder translate its wording without knowing the
        // controller. A failure here or in the next call ends the run, and error then holds what
        // that call reported.
        const std::optional<ResourceFork> resources = LicenceResources::resourcesFor(agreements, &DiskwrightController::text, error);
        if (!resources || !ImageResources::addToCompanion(imagePath, *resources, error))
            return false;
    }
    if (leftOut.isEmpty())
        return true;
    // error may be null. The first line tells whether anything was written; the collected problems
    // follow, one per line.
    if (error)
        *error = (agreements.isEmpty() ? text(QStringLiteral("The image carries no agreement."))
                                       : text(QStringLiteral("The image carries the other agreements.")))
            + QLatin1Char('\n') + leftOut.join(QLatin1Char('\n'));
    return false;
}

// A failure is kept in m_agreementError instead of being shown here, so the steps around this call
// can go on.
void DiskwrightController::writeAgreements(const QString& imagePath, bool flattenAround)
{
    QString error;
    if (flattenAround) {
        // The order matters: the agreements go in between unflatten and flatten, and the && skips
        // them when unflatten fails. Flatten runs in either case.
        if (runStep(m_tools.diskimage, {QStringLiteral("unflatten"), imagePath}, QString()).succeeded() && !startAgreement(imagePath, &error))
            m_agreementError = error;
        runStep(m_tools.diskimage, {QStringLiteral("flatten"), imagePath}, QString());
    } else if (!startAgreement(imagePath, &error)) {
        m_agreementError = error;
    }
}
