#pragma once
// The settings kept in the table `config`: one text value per key with its kind ("int",
// "string" or "json"). A thin store: no cache, no validation, no log; failures reach the caller.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class BaseSqlite;

class WorkerConfigSqlite {
public:
    // What identifies the shop whose data the local store holds (GestionnaireServeurs::
    // empreinteBoutique), and its address for people to read: written by the connection that
    // made the data that shop's, recorded with every journal entry typed on it.
    static const QString cleEmpreinteBoutiqueDonnees;
    static const QString cleLibelleBoutiqueDonnees;

    explicit WorkerConfigSqlite(std::shared_ptr<BaseSqlite> base);

    QCoro::Task<std::optional<QString>> lireConfig(QString cle);
    // Replaces the whole row, creation date included.
    QCoro::Task<> sauvegarderConfig(QString cle, QString valeur, QString type);
    QCoro::Task<> supprimerConfig(QString cle);

    QCoro::Task<std::optional<int>> lireIdBoutiqueSelectionnee();
    // Nothing removes the setting (every shop).
    QCoro::Task<> sauvegarderIdBoutiqueSelectionnee(std::optional<int> idBoutique);
    QCoro::Task<> supprimerBoutiqueSelectionnee();

    QCoro::Task<std::optional<int>> lireIdPaysParDefaut();
    QCoro::Task<> sauvegarderIdPaysParDefaut(int idPays);

    QCoro::Task<std::optional<int>> lireMeilleurGroupeTaxeProduits();
    QCoro::Task<> sauvegarderMeilleurGroupeTaxeProduits(int idGroupe);

    QCoro::Task<std::optional<QString>> lireMeilleurTypeImageProduits();
    QCoro::Task<> sauvegarderMeilleurTypeImageProduits(QString nom);
    QCoro::Task<std::optional<QString>> lireMeilleurTypeImageMarques();
    QCoro::Task<> sauvegarderMeilleurTypeImageMarques(QString nom);
    QCoro::Task<std::optional<QString>> lireMeilleurTypeImageCategories();
    QCoro::Task<> sauvegarderMeilleurTypeImageCategories(QString nom);

private:
    QCoro::Task<std::optional<int>> lireEntier(QString cle);
    QCoro::Task<> sauvegarderEntier(QString cle, int valeur);

    std::shared_ptr<BaseSqlite> _base;
};
