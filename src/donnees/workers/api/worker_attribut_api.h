#pragma once
// The shop's attribute groups ("product_options") and their values ("product_option_values")
// through the web service or the Admin API: reads per shop and by value ids, creations and
// updates (XML or JSON by the server's kind of API), shop associations and deletions.
// Built for one operation with the debug log and the current server.
#include "entites/groupe_attribut.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerAttributApi {
public:
    WorkerAttributApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);

    // The groups of shop `idBoutique` with their values (none with `seulementGroupes`, which
    // makes one request instead of two); shop ids empty.
    QCoro::Task<QList<GroupeAttribut>> recupererAttributsPourBoutiqueAPI(qint64 idBoutique, bool seulementGroupes);
    // The groups owning these values, each with those of its values that were found.
    QCoro::Task<QList<GroupeAttribut>> recupererGroupesDepuisValeursAPI(QList<qint64> idsValeurs);

    // The new id; -1 when the web service confirmed without a readable id.
    QCoro::Task<qint64> ajouterGroupeAttribut(bool estGroupeCouleur, QString nom, QString nomPublic, qint64 position,
                                              QList<AttributGroupeLangue> traductions, QString typeGroupe);
    QCoro::Task<qint64> ajouterValeurAttribut(std::optional<QString> couleur, qint64 idGroupe, QString nom,
                                              qint64 position, QList<ValeurAttributLangue> traductions);
    QCoro::Task<> modifierGroupeAttribut(bool estGroupeCouleur, QString nom, QString nomPublic, qint64 position,
                                         QList<AttributGroupeLangue> traductions, QString typeGroupe, qint64 idGroupe);
    QCoro::Task<> modifierValeurAttribut(std::optional<QString> couleur, qint64 idGroupe, QString nom, qint64 position,
                                         QList<ValeurAttributLangue> traductions, qint64 idAttribut);

    // Never fails: false (logged) when the shop did not take it.
    QCoro::Task<bool> associerGroupeAttributABoutique(GroupeAttribut groupe, qint64 idBoutique);
    // One DELETE per id; only a configuration failure is raised. The ids the shop refused.
    QCoro::Task<QList<qint64>> supprimerGroupesAttributs(QList<qint64> ids);
    QCoro::Task<QList<qint64>> supprimerValeursAttributs(QList<qint64> ids);

    // --- Bodies and parsing (reached by the tests) ---

    // The group type goes outside any CDATA section: it must be "select", "radio" or "color"
    // (ValidationException otherwise).
    static QString _construireXmlGroupeAttributPourCreationOuModification(
        bool estGroupeCouleur, const QString& nom, const QString& nomPublic, qint64 position,
        const QList<AttributGroupeLangue>& traductions, const QString& typeGroupe,
        std::optional<qint64> idGroupe = std::nullopt);
    // The colour is escaped; an update writes it even empty, so that a cleared colour stays cleared.
    static QString _construireXmlValeurAttributPourCreationOuModification(
        const std::optional<QString>& couleur, qint64 idGroupe, const QString& nom, qint64 position,
        const QList<ValeurAttributLangue>& traductions, std::optional<qint64> idAttribut = std::nullopt);
    static Ligne _construireJsonGroupeAttribut(bool estGroupeCouleur, const QString& nom, const QString& nomPublic,
                                               qint64 position, const QList<AttributGroupeLangue>& traductions,
                                               const QString& typeGroupe);
    static Ligne _construireJsonValeurAttribut(const std::optional<QString>& couleur, qint64 idGroupe,
                                               const QString& nom, qint64 position,
                                               const QList<ValeurAttributLangue>& traductions);
    // Logs and passes on a failure of the whole answer; a group or value that cannot be read
    // is dropped.
    QList<GroupeAttribut> _parserAttributsDepuisJson(const QString& jsonGroupes, const QString& jsonValeurs,
                                                     bool seulementGroupes = false) const;

private:
    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
