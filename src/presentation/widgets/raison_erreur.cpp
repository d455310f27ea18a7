/*
 * Sorts a caught exception by its type into one of four translation keys, then returns the
 * translated text.
 */
#include "presentation/widgets/raison_erreur.h"

#include "config/exceptions.h"
#include "donnees/workers/commun/echec_reseau.h"
#include "plateforme/traductions.h"

namespace {

QString cleRaison(std::exception_ptr erreur)
{
    // Rethrowing is the way to read the type behind an exception_ptr. A null pointer throws
    // nothing and ends, like an unlisted type, at the unexpected reason.
    try {
        if (erreur)
            std::rethrow_exception(erreur);
    } catch (const ReseauException&) {
        return QStringLiteral("erreurs.raisons.boutique_injoignable");
    } catch (const EchecReseau&) {
        return QStringLiteral("erreurs.raisons.boutique_injoignable");
    } catch (const ApiException& e) {
        return e.code() == 404 ? QStringLiteral("erreurs.raisons.ressource_absente")
                               : QStringLiteral("erreurs.raisons.boutique_refuse");
    } catch (const MysqlException& e) {
        // A missing code counts as a refusal, as does a code that is not a network failure.
        return e.code() && estCodeEchecReseauMysql(*e.code()) ? QStringLiteral("erreurs.raisons.boutique_injoignable")
                                                              : QStringLiteral("erreurs.raisons.boutique_refuse");
    } catch (...) {
    }
    return QStringLiteral("erreurs.raisons.inattendue");
}

} // namespace

QString raisonCourteErreur(std::exception_ptr erreur)
{
    return traduire(cleRaison(erreur));
}
