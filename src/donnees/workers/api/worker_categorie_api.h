#pragma once
// The shop's categories through the web service or the Admin API: reads per shop and by id,
// creation (XML or JSON by the server's kind of API), updates and shop associations (XML on
// every kind), deletions, and the category's image. Built for one operation with the debug
// log and the current server.
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "entites/categorie.h"
#include "entites/serveur.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerCategorieApi {
public:
    WorkerCategorieApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur);

    QCoro::Task<QList<Categorie>> recupererCategoriesPourBoutiqueAPI(qint64 idBoutique);
    QCoro::Task<std::optional<Categorie>> recupererCategorieParIdAPI(qint64 idCategorie);

    // The new id; -1 when the web service confirmed without a readable id.
    QCoro::Task<qint64> ajouterCategorie(bool active, std::optional<QString> description, qint64 idParent, QString nom,
                                         TraductionsCategorie traductions);
    // Sent once to each target shop: `idShop` (0: none), else the category's shops, else shop
    // 1; stops at the first failure. `nouvellesTraductions` replaces the category's own.
    QCoro::Task<> modifierCategorie(Categorie categorie, std::optional<qint64> idShop = std::nullopt,
                                    std::optional<TraductionsCategorie> nouvellesTraductions = std::nullopt);
    // Only these fields of a category the local store does not hold, laid over the category
    // as each shop holds it (read before each PUT), in each of `boutiques`.
    QCoro::Task<> modifierChampsCategorie(qint64 idCategorie, QList<ValeurChampDistant> champs, QList<qint64> boutiques);
    // Whether the shop lists the category among its own.
    QCoro::Task<bool> categorieDansBoutique(qint64 idCategorie, qint64 idBoutique);
    // Never fails: false (logged) when the shop did not take it.
    QCoro::Task<bool> associerCategorieABoutique(Categorie categorie, qint64 idBoutique);
    // One DELETE per id; only a configuration failure is raised. The ids the shop refused.
    QCoro::Task<QList<qint64>> supprimerCategories(QList<qint64> ids);

    // Never fail: false (logged) when the image could not be sent or deleted.
    QCoro::Task<bool> uploaderImageCategorie(qint64 idCategorie, QString chemin);
    QCoro::Task<bool> supprimerImageCategorie(qint64 idCategorie);

    // --- Bodies and parsing (reached by the tests) ---

    // A creation without a usable translation (a non-blank name) carries language 1 built from
    // the arguments. An update or association (`idCategorie` given) without one carries no
    // language element: the shop's texts stay as they are.
    static QString _construireXmlCategoriePourCreationOuModification(
        bool active, const std::optional<QString>& description, qint64 idParent, const QString& nom,
        const TraductionsCategorie& traductions, std::optional<qint64> idCategorie = std::nullopt,
        std::optional<qint64> position = std::nullopt, std::optional<bool> estCategorieRacine = std::nullopt);
    static Ligne _construireJsonCategorie(bool active, const std::optional<QString>& description, qint64 idParent,
                                          const QString& nom, const TraductionsCategorie& traductions);
    // Translations carry `idShop`. An answer that cannot be decoded is logged and raised.
    QList<Categorie> _parserCategoriesDepuisJson(const QString& json, qint64 idShop = 1) const;

private:
    // The same, decoded and built off the UI thread.
    QCoro::Task<QList<Categorie>> _parserCategoriesHorsFil(QString json, qint64 idShop) const;
    // One PUT of `xml` per shop; `libelle` names the category in the log.
    QCoro::Task<> _envoyerParBoutique(qint64 idCategorie, QString xml, QString libelle, QList<qint64> boutiques);

    std::shared_ptr<ServiceDebug> _debug;
    Serveur _serveur;
};
