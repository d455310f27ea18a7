#pragma once
// The local cache of the shop's orders: orders, their lines, the order states with their
// names per language, and the state changes made from the application.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/commande.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>

class ServiceDebug;

class WorkerCommandeSqlite {
public:
    WorkerCommandeSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug);

    // Newest first (of the shop when one is given), each with its state in the language.
    QCoro::Task<QList<Commande>> lireCommandes(qint64 idLangue, std::optional<qint64> idShop = std::nullopt);
    // The two statements of lireCommandes: the orders, then the states (one "?" for the language).
    static QString instructionCommandes(std::optional<qint64> idShop);
    static QString instructionStatuts();
    QCoro::Task<QList<Commande>> lireCommandesClient(qint64 idClient, qint64 idLangue);
    // With its lines and its state.
    QCoro::Task<std::optional<Commande>> lireCommandeParId(qint64 idCommande, qint64 idLangue);
    QCoro::Task<QList<LigneCommande>> lireLignesCommande(qint64 idCommande);
    QCoro::Task<std::optional<StatutCommande>> lireStatutCommande(qint64 idStatut, qint64 idLangue);
    // Every state by id, deleted ones included.
    QCoro::Task<QList<StatutCommande>> lireStatutsCommande(qint64 idLangue);
    // 0 (logged as a warning) on failure.
    QCoro::Task<qint64> compterCommandes();

    QCoro::Task<> sauvegarderCommandes(QList<Commande> commandes);
    QCoro::Task<> sauvegarderLignesCommandes(QList<LigneCommande> lignes);
    // The states with their names in the language.
    QCoro::Task<> sauvegarderStatutsCommande(QList<StatutCommande> statuts, qint64 idLangue);
    // Saves the complete set, then deletes the orders (and lines) it does not hold.
    QCoro::Task<> synchroniserCommandes(QList<Commande> commandes);
    // Sets the order's state and records the change in its history, together.
    QCoro::Task<> modifierStatutCommande(qint64 idCommande, qint64 idStatut);
    // Orders, lines and history; the states stay.
    QCoro::Task<> viderTout();

private:
    QCoro::Task<QList<Commande>> lireListe(QString sql, QVariantList parametres, qint64 idLangue);
    QCoro::Task<QHash<qint64, StatutCommande>> prechargerStatuts(qint64 idLangue);
    void journaliserSauvegarde(const QString& prefixe, const std::exception& e, const QStringList& secrets) const;

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
};
