// Corvane's error value: a domain, an integer code and user info. Failures
// travel as these values (never as exceptions), both Corvane's own and the
// operating system's, which are passed on with their own domain and code.
#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace corvane {

class Error;

struct ErrorUserInfo {
    // What a person reads. Absent: a generic text made of domain and code.
    std::optional<QString> localizedDescription;
    // The lower-level error this one wraps, if any.
    std::shared_ptr<const Error> underlyingError;
    // The file the error is about; empty when none.
    QUrl url;
};

// Corvane's own domain, and its two codes.
inline constexpr QLatin1String CorvaneErrorDomain{"com.CorvaneErrorDomain.app"};
enum CorvaneErrorCode : qint64 {
    // The property-list tool failed, a CSV result could not be written, or a
    // step failed without an error of its own.
    CorvaneErrorCodeConversionFailed = 0,
    // A CSV working copy could not be opened or its contents not serialised.
    CorvaneErrorCodeCSVReadingFailed = 2,
};

// The operating system's errors: the code is the errno value.
inline constexpr QLatin1String POSIXErrorDomain{"POSIX"};

class Error {
public:
    Error() = default;
    Error(QString domain, qint64 code, ErrorUserInfo userInfo = {});

    // An error in Corvane's domain.
    static Error corvaneError(CorvaneErrorCode code, ErrorUserInfo userInfo = {});
    // An operating-system error; the description should name the file and
    // say what went wrong, e.g. "Could not copy “a.plist”: Permission denied."
    static Error posixError(int errnoValue, const QString &description, const QUrl &url = {});

    const QString &domain() const { return _domain; }
    qint64 code() const { return _code; }
    const ErrorUserInfo &userInfo() const { return _userInfo; }

    // The user info's description, or a generic one naming domain and code.
    QString localizedDescription() const;

private:
    QString _domain;
    qint64 _code = 0;
    ErrorUserInfo _userInfo;
};

}  // namespace corvane
