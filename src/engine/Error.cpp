/*
 * Builds Corvane's error values, either in its own domain or in the POSIX domain with the errno
 * value as the code, and reads back a description, falling back to translated text that names the
 * domain and code.
 */
#include "engine/Error.h"

#include <QCoreApplication>

namespace corvane {

Error::Error(QString domain, qint64 code, ErrorUserInfo userInfo)
    : _domain(std::move(domain)), _code(code), _userInfo(std::move(userInfo))
{
}

Error Error::corvaneError(CorvaneErrorCode code, ErrorUserInfo userInfo)
{
    return Error(QString(CorvaneErrorDomain), code, std::move(userInfo));
}

Error Error::posixError(int errnoValue, const QString &description, const QUrl &url)
{
    // The underlying error is null: a POSIX error wraps no other error.
    return Error(QString(POSIXErrorDomain), errnoValue, ErrorUserInfo{description, nullptr, url});
}

QString Error::localizedDescription() const
{
    if (_userInfo.localizedDescription)
        return *_userInfo.localizedDescription;
    // Used only when no description was given; for example, domain "POSIX" with code 2 reads "…
    // (POSIX error 2.)".
    return QCoreApplication::translate("Error", "The operation couldn’t be completed. (%1 error %2.)")
        .arg(_domain)
        .arg(_code);
}

}  // namespace corvane
