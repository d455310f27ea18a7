/*
 * Turns lists of queued changes into two sets of cell keys, pending and failed, and announces the
 * keys whose state differs from the one before. Lists come from the queue's stream or from a
 * single first read, and both end in appliquerListe. Optimistic keys are held apart and joined to
 * the pending set at each publication. Every change of the two sets goes through _publier, which
 * compares, stores, then signals.
 */
#include "presentation/widgets/grille/marques_cellules.h"

#include "plateforme/taches.h"
#include "presentation/widgets/helper_screen.h"
#include "services/core/gestionnaire_queue_modifications.h"

#include <QPointer>

MarquesCellules::MarquesCellules(QObject* parent) : QObject(parent) {}

void MarquesCellules::suivre(std::shared_ptr<GestionnaireQueueModifications> queue)
{
    if (!queue)
        return;
    // Connected before the first read starts, so that a list arriving during the read sets
    // _listeRecue and the older result is dropped.
    connect(queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente, this,
            [this](const QList<JournalModification>& entrees) {
                _listeRecue = true;
                appliquerListe(entrees);
            });
    demarrerDetache(_lirePremiereListe(std::move(queue)));
}

QCoro::Task<> MarquesCellules::_lirePremiereListe(std::shared_ptr<GestionnaireQueueModifications> queue)
{
    // The object may be destroyed while the read is awaited, hence the guarded pointer. The queue
    // stays alive through the shared pointer the coroutine holds as its parameter.
    QPointer<MarquesCellules> moi(this);
    const QList<JournalModification> entrees = co_await queue->lireModificationsEnAttente();
    // A list of the stream that came meanwhile is newer than this read.
    if (moi && !moi->_listeRecue)
        moi->appliquerListe(entrees, false);
}

void MarquesCellules::appliquerListe(const QList<JournalModification>& entrees, bool retirerOptimistes)
{
    // Both sets in one pass over the list, with the keys of HelperScreen::clesCellulesEntree.
    QSet<QString> enValidation;
    QSet<QString> erreurs;
    for (const JournalModification& entree : entrees) {
        // Held for a shop the profile no longer names: its ids are not the rows shown.
        if (entree.boutiqueQuittee)
            continue;
        QSet<QString>* cible = nullptr;
        if (entree.statut == StatutSynchronisation::enAttente || entree.statut == StatutSynchronisation::enCours)
            cible = &enValidation;
        else if (entree.statut == StatutSynchronisation::echec)
            cible = &erreurs;
        if (!cible)
            continue;
        for (const QString& cle : HelperScreen::clesCellulesEntree(entree))
            cible->insert(cle);
    }
    // From here the queue tracks these keys, so their pending mark will end with the queue's entry
    // and no longer depends on the optimistic set.
    if (retirerOptimistes)
        _clesOptimistes.subtract(enValidation);
    // Kept without the optimistic keys: retirerCleOptimiste needs to know what the queue alone
    // holds pending.
    _derniereValidationQueue = enValidation;
    enValidation.unite(_clesOptimistes);
    _publier(std::move(erreurs), std::move(enValidation));
}

void MarquesCellules::ajouterCleOptimiste(const QString& cle)
{
    _clesOptimistes.insert(cle);
    QSet<QString> enValidation = _cellulesEnValidation.valeur();
    enValidation.insert(cle);
    _publier(_cellulesEnErreur.valeur(), std::move(enValidation));
}

void MarquesCellules::retirerCleOptimiste(const QString& cle)
{
    if (!_clesOptimistes.remove(cle))
        return;
    // Rebuilt from the last list instead of taking the key out of the published set: a cell whose
    // earlier change is still in the queue stays orange.
    QSet<QString> enValidation = _derniereValidationQueue;
    enValidation.unite(_clesOptimistes);
    _publier(_cellulesEnErreur.valeur(), std::move(enValidation));
}

MarqueCellule MarquesCellules::marque(const QString& cle) const
{
    // Orange wins over red: a failed change edited again is on its way.
    if (_cellulesEnValidation.valeur().contains(cle))
        return MarqueCellule::enValidation;
    if (_cellulesEnErreur.valeur().contains(cle))
        return MarqueCellule::erreur;
    return MarqueCellule::aucune;
}

std::optional<QString> MarquesCellules::valeurEnAttente(const QString& cle) const
{
    // An unknown key and a key stored without a text both read as nullopt.
    return _valeursEnAttente.valeur().value(cle);
}

void MarquesCellules::definirValeurEnAttente(const QString& cle, std::optional<QString> valeur)
{
    // Set the value once the key is pending: the next publication drops the values of keys that
    // are not.
    QHash<QString, std::optional<QString>> valeurs = _valeursEnAttente.valeur();
    valeurs.insert(cle, std::move(valeur));
    _valeursEnAttente.definir(std::move(valeurs));
    Q_EMIT cellulesChangees({cle});
}

void MarquesCellules::_publier(QSet<QString> erreurs, QSet<QString> enValidation)
{
    // The cells to draw again: the keys that entered or left either set.
    QSet<QString> changees;
    // With {a, b} before and {b, c} after, a and c are added and b, which did not move, is left
    // out.
    const auto difference = [&changees](const QSet<QString>& avant, const QSet<QString>& apres) {
        for (const QString& cle : avant)
            if (!apres.contains(cle))
                changees.insert(cle);
        for (const QString& cle : apres)
            if (!avant.contains(cle))
                changees.insert(cle);
    };
    difference(_cellulesEnErreur.valeur(), erreurs);
    difference(_cellulesEnValidation.valeur(), enValidation);

    // A shown pending value goes with its pending mark.
    QHash<QString, std::optional<QString>> valeurs = _valeursEnAttente.valeur();
    bool valeursRetirees = false;
    for (auto it = valeurs.begin(); it != valeurs.end();) {
        if (!enValidation.contains(it.key())) {
            changees.insert(it.key());
            it = valeurs.erase(it);
            valeursRetirees = true;
        } else {
            ++it;
        }
    }
    if (changees.isEmpty())
        return;
    // The sets are stored before the signal leaves, so a listener calling marque() reads the new
    // state. An observable whose content is equal is not set again.
    if (erreurs != _cellulesEnErreur.valeur())
        _cellulesEnErreur.definir(std::move(erreurs));
    if (enValidation != _cellulesEnValidation.valeur())
        _cellulesEnValidation.definir(std::move(enValidation));
    if (valeursRetirees)
        _valeursEnAttente.definir(std::move(valeurs));
    Q_EMIT cellulesChangees(changees);
}
