/*
 * Turns the arguments of a `corvane` start into a LaunchRequest and hands it to the running
 * Corvane over the session bus. launchRequestFromArguments picks the kind and makes every argument
 * an absolute URI. forwardLaunchRequest maps the kind to a call on the org.freedesktop.Application
 * interface, passes comparisons to forwardCompareRequest, and turns a D-Bus error reply into its
 * message.
 */
#include "LaunchRequest.h"

#include "CompareService.h"
#include "CorvaneApplicationService.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QUrl>
#include <QVariantMap>

namespace corvane {

LaunchRequest launchRequestFromArguments(const QStringList &files, bool view, const QString &workingDirectory,
                                         bool compare) {
    LaunchRequest request;
    for (const QString &file : files)
        request.uris.append(
            QUrl::fromUserInput(file, workingDirectory, QUrl::AssumeLocalFile).toString(QUrl::FullyEncoded));
    // Compare outranks View, and View holds even without files; with no files and no flag, the
    // kind stays Activate.
    if (compare)
        request.kind = LaunchRequest::Kind::Compare;
    else if (view)
        request.kind = LaunchRequest::Kind::View;
    else if (!files.isEmpty())
        request.kind = LaunchRequest::Kind::Open;
    return request;
}

QString forwardLaunchRequest(const QDBusConnection &bus, const LaunchRequest &request) {
    const QString &service = CorvaneApplicationService::serviceName;
    const QString &path = CorvaneApplicationService::objectPath;
    const QString &interface = CorvaneApplicationService::interfaceName;
    if (request.kind == LaunchRequest::Kind::Compare)
        return forwardCompareRequest(bus, request.uris, request.activation.platformData());
    QDBusMessage call;
    switch (request.kind) {
    // Compare is listed only so that the switch covers every kind; it returned above and never
    // reaches here.
    case LaunchRequest::Kind::Compare:  // forwarded above
    case LaunchRequest::Kind::Activate:
        call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Activate"));
        call << request.activation.platformData();
        break;
    case LaunchRequest::Kind::Open:
        call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Open"));
        call << request.uris << request.activation.platformData();
        break;
    case LaunchRequest::Kind::View:
        call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ActivateAction"));
        // The URIs travel as one variant inside the parameter list, which is the shape
        // urisFromActionParameter unpacks.
        call << CorvaneApplicationService::viewActionName
             << QVariantList{QVariant::fromValue(QDBusVariant(request.uris))} << request.activation.platformData();
        break;
    }
    // Blocks until the running Corvane replies.
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage();
    return {};
}

} // namespace corvane
