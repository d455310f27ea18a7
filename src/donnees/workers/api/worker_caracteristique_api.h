#pragma once
// The shop's features ("product_features") and feature values ("product_feature_values")
// through the web service or the Admin API: reads per shop and by feature ids, creations and
// updates (XML or JSON by the server's kind of API), shop associations and deletions. The
// twin of WorkerAttributApi. Built for one operation with the debug log and the current server.
#include "entites/groupe_caracteristique.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerCaracteristiqueApi {
public:
    WorkerCaracteristiqueApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);

    // The features of shop `idBoutique` with their values (none with `seulementGroupes`, which
    // makes one request instead of two); shop ids empty.
    QCoro::Task<QList<GroupeCaracteristique>> recupererCaracteristiquesPourBoutiqueAPI(qint64 idBoutique,
                                                                                       bool seulementGroupes);
    // These features with all their values.
    QCoro::Task<QList<GroupeCaracteristique>> recupererGroupesCaracteristiquesParIdsAPI(QList<qint64> idsCaracteristiques);

    // The new id; -1 when the web service confirmed without a readable id.
    QCoro::Task<qint64> ajouterCaracteristique(QString nom, qint64 position, QList<CaracteristiqueLangue> traductions);
    // Called with the feature id and the text alone: a value that is not custom, its text for
    // language 1.
    QCoro::Task<qint64> ajouterValeurCaracteristique(qint64 idCaracteristique, QString valeur,
                                                     bool estPersonnalisee = false,
                                                     QList<ValeurCaracteristiqueLangue> traductions = {});
    QCoro::Task<> modifierCaracteristique(qint64 idCaracteristique, QString nom, qint64 position,
                                          QList<CaracteristiqueLangue> traductions);
    QCoro::Task<> modifierValeurCaracteristique(bool estPersonnalisee, qint64 idCaracteristique, qint64 idValeur,
                                                QList<ValeurCaracteristiqueLangue> traductions, QString valeur);

    // Never fails: false (logged) when the shop did not take it.
    QCoro::Task<bool> associerCaracteristiqueABoutique(GroupeCaracteristique caracteristique, qint64 idBoutique);
    // One DELETE per id; only a configuration failure is raised. The ids the shop refused.
    QCoro::Task<QList<qint64>> supprimerCaracteristiques(QList<qint64> ids);
    QCoro::Task<QList<qint64>> supprimerValeursCaracteristiques(QList<qint64> ids);

    // --- Bodies and parsing (reached by the tests) ---

    // Creation bodies: a blank text takes the first non-blank one of the list.
    static QString _construireXmlCaracteristiquePourCreationOuModification(
        const QString& nom, qint64 position, const QList<CaracteristiqueLangue>& traductions);
    static QString _construireXmlValeurCaracteristiquePourCreationOuModification(
        bool estPersonnalisee, qint64 idCaracteristique, const QList<ValeurCaracteristiqueLangue>& traductions,
        const QString& valeur);
    // Update and association bodies: texts as they are, blank ones included.
    static QString _construireXmlModificationCaracteristique(qint64 idCaracteristique, const QString& nom,
                                                             qint64 position,
                                                             const QList<CaracteristiqueLangue>& traductions);
    static QString _construireXmlModificationValeurCaracteristique(
        qint64 idValeur, bool estPersonnalisee, qint64 idCaracteristique,
        const QList<ValeurCaracteristiqueLangue>& traductions, const QString& valeur);
    static Ligne _construireJsonCaracteristique(const QString& nom, qint64 position,
                                                const QList<CaracteristiqueLangue>& traductions);
    static Ligne _construireJsonValeurCaracteristique(qint64 idCaracteristique, bool estPersonnalisee,
                                                      const QList<ValeurCaracteristiqueLangue>& traductions,
                                                      const QString& valeur);
    // A failure of the whole answer is logged and gives an empty list.
    QList<GroupeCaracteristique> _parserCaracteristiquesDepuisJson(const QString& jsonCaracteristiques,
                                                                   const QString& jsonValeurs,
                                                                   bool seulementGroupes = false) const;

private:
    // One parsed value while the values are grouped by feature.
    struct _ValeurCaracteristique {
        qint64 id = 0;
        QString valeur;
        QList<ValeurCaracteristiqueLangue> langues;
        bool estPersonnalisee = false;
    };

    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
