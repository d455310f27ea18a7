#pragma once
// The table work shared by the attribute and feature caches, which keep the same shape of
// data: groups with per-language names and shop links, values with per-language texts, and
// one load marker per group. Each worker describes its tables once and builds its own
// entities from the rows read here.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class ServiceDebug;

struct TablesGroupes {
    QString source;                  // log source of the cache
    QString cleErreurSauvegarde;     // message of a failed save
    QString cleErreurSynchronisation; // message of a failed synchronisation
    QString tableGroupe;             // ps_attribute_group
    QString aliasGroupe;             // "ag"
    QString colonneGroupe;           // id_attribute_group
    QStringList colonnesGroupe;      // selected by the group reads, in that order
    QString tableGroupeLang;
    QString aliasGroupeLang;         // "agl"
    QStringList colonnesGroupeLang;  // key columns first, then the texts the group reads select
    QString tableGroupeShop;
    QString aliasGroupeShop;         // "ags"
    QString tableValeur;
    QString aliasValeur;             // "a", "fv"
    QString colonneValeur;
    QStringList colonnesValeur;      // selected by the value preload, in that order
    QString tableValeurShop;         // ps_attribute_shop; empty when values have no shop links
    QString ordreValeurs;            // order of the values within a group
    QString tableValeurLang;
    QStringList colonnesValeurLang;  // key columns first
    QString tableMarqueurs;
    QStringList tablesAVider;        // emptied in this order
};

// What a worker tells the cache about its entities (static members):
//   using Groupe, Valeur;
//   qint64 idGroupe(const Groupe&), idValeur(const Valeur&);
//   Groupe groupeDepuisLigne(const Ligne&, const DateHeure&)   the group row's own fields
//   void ajouterTraduction(Groupe&, const Ligne&)              one row of the group's texts
//   Valeur valeurDepuisLignes(const Ligne&, const QList<Ligne>&, const DateHeure&)
//   Ligne ligneGroupe(const Groupe&), ligneValeur(qint64 idGroupe, const Valeur&);
//   QList<Ligne> lignesTraductionsGroupe(const Groupe&), lignesTraductionsValeur(const Valeur&);
// Groups and values also carry `valeurs` and `shopIds`.
class CacheGroupesSqlite {
public:
    // Rows gathered for a list of groups; a failed preload leaves its part empty.
    struct Prechargements {
        QHash<qint64, QList<Ligne>> traductions;        // by group, ascending language
        QHash<qint64, QList<Ligne>> valeurs;            // by group, in the value order
        QHash<qint64, QList<Ligne>> traductionsValeurs; // by value, ascending language
        QHash<qint64, QList<qint64>> shopIds;           // by group, ascending
    };

    CacheGroupesSqlite(std::shared_ptr<BaseSqlite> base, std::shared_ptr<ServiceDebug> debug, TablesGroupes tables);

    // Every group by ascending id with its texts in the language, values and shop links.
    template <typename Glue>
    QCoro::Task<QList<typename Glue::Groupe>> lireGroupesTypes(qint64 idLangue, std::optional<qint64> idShop)
    {
        const auto lignes = co_await lireLignes(idLangue, idShop);
        co_return co_await construire<Glue>(lignes);
    }
    // One group with its texts in language 1.
    template <typename Glue>
    QCoro::Task<std::optional<typename Glue::Groupe>> lireGroupeType(qint64 idGroupe)
    {
        const auto ligne = co_await lireLigne(idGroupe);
        if (!ligne)
            co_return std::nullopt;
        const QList<Ligne> lignes{*ligne};
        const auto groupes = co_await construire<Glue>(lignes);
        co_return groupes.first();
    }
    // Groups with their translations, values and shop links (shop 1 when none); deletes nothing.
    template <typename Glue>
    QCoro::Task<> sauvegarderGroupesTypes(QList<typename Glue::Groupe> groupes)
    {
        co_await sauvegarder(lot<Glue>(groupes));
    }
    // Saves the complete set, then deletes the groups and values it does not hold.
    template <typename Glue>
    QCoro::Task<> synchroniserGroupesTypes(QList<typename Glue::Groupe> groupes)
    {
        QList<qint64> idsGroupes;
        QList<qint64> idsValeurs;
        for (const auto& g : groupes) {
            idsGroupes.append(Glue::idGroupe(g));
            for (const auto& v : g.valeurs)
                idsValeurs.append(Glue::idValeur(v));
        }
        co_await synchroniser(lot<Glue>(groupes), idsGroupes, idsValeurs);
    }

    // The group rows with their texts in the language, by ascending id; filtered by shop only
    // when a non-zero shop id is given and shop links exist.
    QCoro::Task<QList<Ligne>> lireLignes(qint64 idLangue, std::optional<qint64> idShop);
    // The row of one group with its texts in language 1.
    QCoro::Task<std::optional<Ligne>> lireLigne(qint64 idGroupe);
    // The rows that go with these group rows.
    QCoro::Task<Prechargements> precharger(QList<Ligne> lignesGroupes);

    QCoro::Task<qint64> compter();
    // The given groups without any value or whose first value has no translation; the given
    // list whole on failure (logged).
    QCoro::Task<QList<qint64>> lireSansTraductions(QList<qint64> idsGroupes);

    // Load markers. Reads answer false on failure; writes drop their failure. Failures are
    // logged as warnings.
    QCoro::Task<bool> sontSynchronises(QList<qint64> idsGroupes);
    QCoro::Task<bool> sontTousSynchronises();
    QCoro::Task<> marquer(QList<qint64> idsGroupes);
    QCoro::Task<> demarquer(qint64 idGroupe);

    // The statements that write a set of groups, in one batch; an empty batch changes nothing.
    // A failure is logged and passed on.
    QCoro::Task<> sauvegarder(QList<Instruction> lot);
    // Saves the complete set, then deletes the groups and group translations, and (when values
    // were listed) the values and value translations, that the set does not hold. A failure is
    // logged and passed on.
    QCoro::Task<> synchroniser(QList<Instruction> lot, QList<qint64> idsGroupes, QList<qint64> idsValeurs);

    // Replaces a whole link table in one transaction; an empty list changes nothing. A failure
    // is logged with the prefix and not passed on.
    QCoro::Task<> remplacerLiens(QString table, QString colonneId, QList<Ligne> lignes, QString prefixe);

    QCoro::Task<> modifierChampGroupe(qint64 idGroupe, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionGroupe(qint64 idGroupe, qint64 idLangue, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampValeur(qint64 idValeur, QString colonne, QVariant valeur);
    QCoro::Task<> modifierChampTraductionValeur(qint64 idValeur, qint64 idLangue, QString colonne, QVariant valeur);
    QCoro::Task<> modifierShopIds(qint64 idGroupe, QList<qint64> shopIds);

    QCoro::Task<> supprimerGroupes(QList<qint64> idsGroupes);
    QCoro::Task<> supprimerValeurs(QList<qint64> idsValeurs);
    QCoro::Task<> viderTout();

private:
    template <typename Glue>
    QCoro::Task<QList<typename Glue::Groupe>> construire(QList<Ligne> lignes)
    {
        QList<typename Glue::Groupe> groupes;
        if (lignes.isEmpty())
            co_return groupes;
        const auto p = co_await precharger(lignes);

        const DateHeure moment = DateHeure::maintenant();
        for (const Ligne& ligne : lignes) {
            auto g = Glue::groupeDepuisLigne(ligne, moment);
            const qint64 id = Glue::idGroupe(g);
            for (const Ligne& t : p.traductions.value(id))
                Glue::ajouterTraduction(g, t);
            for (const Ligne& v : p.valeurs.value(id)) {
                const qint64 idValeur = lecture::colonneEntier(v, _tables.colonneValeur);
                g.valeurs.append(Glue::valeurDepuisLignes(v, p.traductionsValeurs.value(idValeur), moment));
            }
            g.shopIds = p.shopIds.value(id);
            groupes.append(g);
        }
        co_return groupes;
    }

    // Each group is linked to its own shops (shop 1 when none), so a read filtered by shop
    // still finds it before the shop's links replace the table.
    template <typename Glue>
    QList<Instruction> lot(const QList<typename Glue::Groupe>& groupes) const
    {
        using H = HelperWorkerSqlite;
        const QString idShop = QStringLiteral("id_shop");
        QList<Instruction> lot;
        for (const auto& g : groupes) {
            const qint64 id = Glue::idGroupe(g);
            lot.append(H::insererOuRemplacer(_tables.tableGroupe, Glue::ligneGroupe(g)));
            const QList<qint64> shops = g.shopIds.isEmpty() ? QList<qint64>{1} : g.shopIds;
            for (qint64 shop : shops)
                lot.append(H::insererOuRemplacer(_tables.tableGroupeShop, {{_tables.colonneGroupe, id}, {idShop, shop}}));
            for (const Ligne& t : Glue::lignesTraductionsGroupe(g))
                lot.append(H::insererOuRemplacer(_tables.tableGroupeLang, t));
            for (const auto& v : g.valeurs) {
                lot.append(H::insererOuRemplacer(_tables.tableValeur, Glue::ligneValeur(id, v)));
                if (!_tables.tableValeurShop.isEmpty()) {
                    for (qint64 shop : shops) {
                        lot.append(H::insererOuRemplacer(_tables.tableValeurShop,
                                                         {{_tables.colonneValeur, Glue::idValeur(v)}, {idShop, shop}}));
                    }
                }
                for (const Ligne& t : Glue::lignesTraductionsValeur(v))
                    lot.append(H::insererOuRemplacer(_tables.tableValeurLang, t));
            }
        }
        return lot;
    }

    QCoro::Task<> supprimerObsoletes(QList<qint64> idsGroupes, QList<qint64> idsValeurs);

    std::shared_ptr<BaseSqlite> _base;
    std::shared_ptr<ServiceDebug> _debug;
    TablesGroupes _tables;
};
