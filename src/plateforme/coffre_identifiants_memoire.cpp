/*
 * Keeps secrets and labels in two hash tables sharing the same (service, key) pairs. Each
 * operation checks the unreachable switch before it reads or changes a table, and the exception
 * reaches the caller at its co_await.
 */
#include "plateforme/coffre_identifiants_memoire.h"

#include "config/exceptions.h"
#include "plateforme/traductions.h"

void CoffreIdentifiantsMemoire::verifierAccessible() const
{
    if (_inaccessible)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.coffre_identifiants_inaccessible"),
                                    {{QStringLiteral("details"), QStringLiteral("CoffreIdentifiantsMemoire")}}));
}

QCoro::Task<std::optional<QString>> CoffreIdentifiantsMemoire::lire(QString service, QString cle)
{
    verifierAccessible();
    const auto it = _entrees.constFind({service, cle});
    if (it == _entrees.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> CoffreIdentifiantsMemoire::ecrire(QString service, QString cle, QString valeur)
{
    verifierAccessible();
    _entrees.insert({service, cle}, valeur);
    co_return;
}

QCoro::Task<> CoffreIdentifiantsMemoire::etiqueter(QString service, QString cle, QString libelle)
{
    verifierAccessible();
    // Without an entry the call succeeds and stores nothing, so no label exists for a missing
    // secret.
    if (_entrees.contains({service, cle}))
        _libelles.insert({service, cle}, libelle);
    co_return;
}

QCoro::Task<> CoffreIdentifiantsMemoire::supprimer(QString service, QString cle)
{
    verifierAccessible();
    _entrees.remove({service, cle});
    // The label leaves with its secret; an entry written again later starts unnamed.
    _libelles.remove({service, cle});
    co_return;
}
