/*
 * Turns errors into display text. The exception classes build their wording in texte(), which
 * what() and the texteErreur overloads rely on. A function registered through definirTraduction
 * supplies the few translatable phrases; without one, their French text is used.
 */
#include "config/exceptions.h"

#include <atomic>

namespace {

std::atomic<ExceptionQuorbelin::Traduction> traductionExceptions{nullptr};

// The text of `cle` in the interface language, else `francais`.
QString texteApplication(const char* cle, const QString& francais, int nombre = 0)
{
    // Loaded once, so the test and the call use the same pointer even if another thread replaces
    // it in between.
    const ExceptionQuorbelin::Traduction traduction = traductionExceptions.load();
    return traduction ? traduction(cle, nombre) : francais;
}

} // namespace

void ExceptionQuorbelin::definirTraduction(Traduction traduction)
{
    traductionExceptions.store(traduction);
}

const char* ExceptionQuorbelin::what() const noexcept
{
    // Kept in a member because the returned pointer must outlive this call; a later what() on the
    // same object replaces the bytes and may invalidate it.
    _what = texte().toUtf8();
    return _what.constData();
}

QString ApiException::texte() const
{
    if (!_code)
        return _message;
    // The message goes in last, so a "%1" inside it is not taken for a marker.
    return QStringLiteral("ApiException [%1]: %2").arg(*_code).arg(_message);
}

QString MysqlException::texte() const
{
    if (!_code)
        return QStringLiteral("MysqlException: ") + _message;
    return QStringLiteral("MysqlException [%1]: %2").arg(*_code).arg(_message);
}

QString ValidationException::texte() const
{
    return QStringLiteral("ValidationException [%1]: %2").arg(_champ, _message);
}

QString ConfigurationException::texte() const
{
    return QStringLiteral("ConfigurationException: ") + _message;
}

QString ReseauException::texte() const
{
    // With 3 attempts and no translation the text starts "ReseauException (après 3 tentatives): ";
    // zero or less drops the parenthesis.
    if (_tentatives >= 1)
        return QStringLiteral("ReseauException (%1): %2")
            .arg(texteApplication("erreurs.exceptions.apres_tentatives",
                                  QStringLiteral("après %1 tentatives").arg(_tentatives), _tentatives),
                 _message);
    return QStringLiteral("ReseauException: ") + _message;
}

QString ErreurFormat::texte() const
{
    return QStringLiteral("FormatException: ") + _message;
}

QString ConnexionAnnuleeException::texte() const
{
    return QStringLiteral("ConnexionAnnuleeException: ")
           + texteApplication("erreurs.exceptions.connexion_annulee", QStringLiteral("Connexion annulée"));
}

QString SuppressionAnnuleeException::texte() const
{
    return texteApplication("erreurs.exceptions.suppression_annulee", QStringLiteral("Suppression annulée par l'utilisateur"));
}

QString texteErreur(const std::exception& erreur)
{
    if (auto* notre = dynamic_cast<const ExceptionQuorbelin*>(&erreur))
        return notre->texte();
    return QString::fromUtf8(erreur.what());
}

QString texteErreur(std::exception_ptr erreur)
{
    // Rethrowing a null pointer is undefined behaviour, so that case leaves first with an empty
    // text.
    if (!erreur)
        return {};
    // The pointer's content can only be examined by throwing it again; types not derived from
    // std::exception end in the last catch.
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception& e) {
        return texteErreur(e);
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}
