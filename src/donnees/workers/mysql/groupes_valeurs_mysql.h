#pragma once
// What the attribute and feature workers share: both read groups (attribute groups, features)
// and their values with one statement each, every row joined with one of its names, and
// assemble them by id in one pass over each result; both read a shop-link table as rows of two
// integers; both write a list of ids as one "?" per id.
//
// Both also read their groups by id the same way, link and unlink a group shop by shop, and
// delete groups with their values in one transaction.
//
// A rule names the two id columns and builds, names and fills the entities:
//
//     struct Regle {
//         using Groupe = …;  using Valeur = …;
//         static const QString colonneGroupe;  // in both statements
//         static const QString colonneValeur;
//         static Groupe creerGroupe(const LigneResultat&, qint64 id, const DateHeure& maintenant);
//         static void traduireGroupe(Groupe&, const LigneResultat&, qint64 idLangue);
//         static Valeur creerValeur(const LigneResultat&, qint64 id, qint64 idGroupe, const DateHeure& maintenant);
//         static void traduireValeur(Valeur&, const LigneResultat&, qint64 idLangue);
//         static QList<Valeur>& valeurs(Groupe&);
//         static void nommer(Groupe&);  // from its first name, "" when it has none
//         static void nommer(Valeur&);
//     };
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/sqlite/lignes_indexees.h"
#include "donnees/workers/mysql/resultat_mysql.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ConnexionMysql;
class ServiceDebug;

namespace groupes_valeurs_mysql {

// The groups in the order the group rows first meet them, each with its names in row order
// (the statements order them by language) and its values in the order the value rows first meet
// them. A row without a language (a LEFT JOIN that found no name) adds no name; a value whose
// group has no row is left out. Unreadable ids and positions read 0.
template <typename Regle>
QList<typename Regle::Groupe> assembler(const LignesIndexees& lignesGroupes, const LignesIndexees& lignesValeurs)
{
    using Groupe = typename Regle::Groupe;
    using Valeur = typename Regle::Valeur;
    const DateHeure maintenant = DateHeure::maintenant();
    const QString colonneLangue = QStringLiteral("id_lang");

    QList<Groupe> groupes;
    QHash<qint64, qsizetype> indicesGroupes;
    for (qsizetype i = 0; i < lignesGroupes.taille(); ++i) {
        const LigneResultat ligne(lignesGroupes, i);
        const qint64 id = HelperWorkerMysql::convertirVersInt(ligne.valeur(Regle::colonneGroupe)).value_or(0);
        qsizetype indice = indicesGroupes.value(id, -1);
        if (indice < 0) {
            indice = groupes.size();
            indicesGroupes.insert(id, indice);
            groupes.append(Regle::creerGroupe(ligne, id, maintenant));
        }
        if (const std::optional<qint64> langue = HelperWorkerMysql::convertirVersInt(ligne.valeur(colonneLangue)))
            Regle::traduireGroupe(groupes[indice], ligne, *langue);
    }

    // Where each value went: its group's index and its index in that group's list; a group
    // index of -1 for a value left out.
    QHash<qint64, std::pair<qsizetype, qsizetype>> placesValeurs;
    for (qsizetype i = 0; i < lignesValeurs.taille(); ++i) {
        const LigneResultat ligne(lignesValeurs, i);
        const qint64 id = HelperWorkerMysql::convertirVersInt(ligne.valeur(Regle::colonneValeur)).value_or(0);
        auto place = placesValeurs.find(id);
        if (place == placesValeurs.end()) {
            const qint64 idGroupe = HelperWorkerMysql::convertirVersInt(ligne.valeur(Regle::colonneGroupe)).value_or(0);
            const qsizetype groupe = indicesGroupes.value(idGroupe, -1);
            qsizetype position = -1;
            if (groupe >= 0) {
                QList<Valeur>& liste = Regle::valeurs(groupes[groupe]);
                position = liste.size();
                liste.append(Regle::creerValeur(ligne, id, idGroupe, maintenant));
            }
            place = placesValeurs.insert(id, {groupe, position});
        }
        if (place->first < 0)
            continue;
        if (const std::optional<qint64> langue = HelperWorkerMysql::convertirVersInt(ligne.valeur(colonneLangue)))
            Regle::traduireValeur(Regle::valeurs(groupes[place->first])[place->second], ligne, *langue);
    }

    for (Groupe& groupe : groupes) {
        Regle::nommer(groupe);
        for (Valeur& valeur : Regle::valeurs(groupe))
            Regle::nommer(valeur);
    }
    return groupes;
}

// Runs the group statement, then the value statement unless there is none (groups only), both
// with the same parameters, and assembles their rows.
template <typename Regle>
QCoro::Task<QList<typename Regle::Groupe>> lire(std::shared_ptr<ConnexionMysql> connexion,
                                                std::shared_ptr<ServiceDebug> debug, QString source,
                                                QString requeteGroupes, std::optional<QString> requeteValeurs,
                                                QVariantList parametres = {})
{
    const ResultatMysql groupes =
        co_await HelperWorkerMysql::executerRequeteAvecLogs(connexion, requeteGroupes, debug, source, parametres);
    ResultatMysql valeurs;
    if (requeteValeurs)
        valeurs = co_await HelperWorkerMysql::executerRequeteAvecLogs(connexion, *requeteValeurs, debug, source,
                                                                      parametres);
    co_return assembler<Regle>(groupes.lignes(), valeurs.lignes());
}

// A text column ("" for NULL) and an integer column (0 when unreadable) of a row.
QString texte(const LigneResultat& ligne, const QString& colonne);
qint64 entier(const LigneResultat& ligne, const QString& colonne);

// The groups of these ids with their values: `requeteGroupes` and `requeteValeurs` build each
// statement from its condition (" WHERE <alias>.<colonneGroupe> IN (?, …)"); no statement for
// no ids.
template <typename Regle>
QCoro::Task<QList<typename Regle::Groupe>>
lireParIds(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug, QString source,
           QList<qint64> ids, std::function<QString(const QString&)> requeteGroupes, QString aliasGroupe,
           std::function<QString(const QString&)> requeteValeurs, QString aliasValeur);

// "(?, ?, ?)" for three ids, and the ids as parameters in the same order.
QString listeIds(qsizetype n);
QVariantList parametresIds(const QList<qint64>& ids);

// Every row of a shop-link table (prefix + `table`): maps of `colonneId` and "id_shop", both
// integers; a value that is not one fails the read (ErreurTypeValeur).
QCoro::Task<QList<Ligne>> lireLiensBoutiques(std::shared_ptr<ConnexionMysql> connexion,
                                             std::shared_ptr<ServiceDebug> debug, QString source, QString prefixe,
                                             QString table, QString colonneId);

// Links (`associer`) or unlinks a group of the kind `entite`, shop by shop in list order; the
// first failure stops.
QCoro::Task<> lierBoutiques(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                            QString source, QString prefixe, QString entite, qint64 idGroupe, QList<qint64> idsShops,
                            bool associer);

// The tables a deletion empties, each in order, and the key that logs (inside the transaction)
// a failure of the values of deleted groups, when there is one.
struct SuppressionsGroupesMysql {
    QString colonneGroupe;
    QStringList tablesGroupe;
    QString tableValeur; // holds the group column
    QString colonneValeur;
    QStringList tablesValeur;
    std::optional<QString> cleEchecValeurs;
};

// Deletes the groups with their values in one transaction; nothing for no ids.
QCoro::Task<> supprimerGroupes(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                               QString source, QString prefixe, SuppressionsGroupesMysql tables, QList<qint64> ids);
// Deletes the values in one transaction; nothing for no ids.
QCoro::Task<> supprimerValeurs(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug,
                               QString source, QString prefixe, SuppressionsGroupesMysql tables, QList<qint64> ids);

template <typename Regle>
QCoro::Task<QList<typename Regle::Groupe>>
lireParIds(std::shared_ptr<ConnexionMysql> connexion, std::shared_ptr<ServiceDebug> debug, QString source,
           QList<qint64> ids, std::function<QString(const QString&)> requeteGroupes, QString aliasGroupe,
           std::function<QString(const QString&)> requeteValeurs, QString aliasValeur)
{
    if (ids.isEmpty())
        co_return QList<typename Regle::Groupe>();
    const QString condition = QStringLiteral(" WHERE %1.`%2` IN ") + listeIds(ids.size());
    const QString groupes = requeteGroupes(condition.arg(aliasGroupe, Regle::colonneGroupe));
    const std::optional<QString> valeurs = requeteValeurs(condition.arg(aliasValeur, Regle::colonneGroupe));
    co_return co_await lire<Regle>(connexion, debug, source, groupes, valeurs, parametresIds(ids));
}

} // namespace groupes_valeurs_mysql
