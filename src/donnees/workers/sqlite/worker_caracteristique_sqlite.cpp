#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"

#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/requetes_cache_sqlite.h"
#include "entites/lecture_valeurs.h"

namespace {

using R = RequetesCacheSqlite;

const QString sourceCaracteristique = QStringLiteral("WorkerCaracteristiqueSqlite");

TablesGroupes tablesCaracteristiques()
{
    return {
        .source = sourceCaracteristique,
        .cleErreurSauvegarde = QStringLiteral("workers.erreur_insertion_caracteristiques"),
        .cleErreurSynchronisation = QStringLiteral("workers.erreur_sync_caracteristiques"),
        .tableGroupe = QStringLiteral("ps_feature"),
        .aliasGroupe = QStringLiteral("f"),
        .colonneGroupe = QStringLiteral("id_feature"),
        .colonnesGroupe = {QStringLiteral("id_feature"), QStringLiteral("position")},
        .tableGroupeLang = QStringLiteral("ps_feature_lang"),
        .aliasGroupeLang = QStringLiteral("fl"),
        .colonnesGroupeLang = {QStringLiteral("id_feature"), QStringLiteral("id_lang"), QStringLiteral("name")},
        .tableGroupeShop = QStringLiteral("ps_feature_shop"),
        .aliasGroupeShop = QStringLiteral("fs"),
        .tableValeur = QStringLiteral("ps_feature_value"),
        .aliasValeur = QStringLiteral("fv"),
        .colonneValeur = QStringLiteral("id_feature_value"),
        .colonnesValeur = {QStringLiteral("id_feature_value"), QStringLiteral("id_feature"), QStringLiteral("custom")},
        .ordreValeurs = QStringLiteral("id_feature_value"),
        .tableValeurLang = QStringLiteral("ps_feature_value_lang"),
        .colonnesValeurLang = {QStringLiteral("id_feature_value"), QStringLiteral("id_lang"), QStringLiteral("value")},
        .tableMarqueurs = QStringLiteral("ps_feature_sync_status"),
        .tablesAVider = {QStringLiteral("ps_feature_value_lang"), QStringLiteral("ps_feature_value"),
                         QStringLiteral("ps_feature_shop"), QStringLiteral("ps_feature_lang"),
                         QStringLiteral("ps_feature"), QStringLiteral("ps_feature_sync_status")},
    };
}

ValeurCaracteristique valeurCaracteristiqueDepuisLignes(const Ligne& ligne, const QList<Ligne>& traductions,
                                                        const DateHeure& moment)
{
    ValeurCaracteristique v;
    v.idValeurCaracteristique = lecture::colonneEntier(ligne, QStringLiteral("id_feature_value"));
    v.idCaracteristique = lecture::colonneEntier(ligne, QStringLiteral("id_feature"));
    v.estPersonnalisee = lecture::entierStrict(ligne.valeur(QStringLiteral("custom"))) == 1;
    for (const Ligne& t : traductions) {
        v.languesValeur.append({v.idValeurCaracteristique, lecture::colonneEntier(t, QStringLiteral("id_lang")),
                                lecture::colonneTexte(t, QStringLiteral("value"))});
    }
    v.valeur = v.languesValeur.isEmpty() ? QString() : v.languesValeur.first().valeur;
    v.dateCreation = moment;
    return v;
}

// Features with their translations, values and shop links (shop 1 when none).
QList<Instruction> lotCaracteristiques(const QList<GroupeCaracteristique>& caracteristiques)
{
    QList<Instruction> lot;
    for (const GroupeCaracteristique& c : caracteristiques) {
        const qint64 id = c.idCaracteristique;
        lot.append(
            HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_feature"),
                                  {{QStringLiteral("id_feature"), id}, {QStringLiteral("position"), c.position}}));
        // Each feature is linked to its own shops, so a read filtered by shop still finds it
        // before the shop's links replace the table.
        const QList<qint64> shops = c.shopIds.isEmpty() ? QList<qint64>{1} : c.shopIds;
        for (qint64 idShop : shops) {
            lot.append(
                HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_feature_shop"),
                                      {{QStringLiteral("id_feature"), id}, {QStringLiteral("id_shop"), idShop}}));
        }
        for (const CaracteristiqueLangue& t : c.languesCaracteristique) {
            lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_feature_lang"),
                                             {{QStringLiteral("id_feature"), id},
                                              {QStringLiteral("id_lang"), t.idLangue},
                                              {QStringLiteral("name"), t.nom}}));
        }
        for (const ValeurCaracteristique& v : c.valeurs) {
            lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_feature_value"),
                                             {{QStringLiteral("id_feature_value"), v.idValeurCaracteristique},
                                              {QStringLiteral("id_feature"), id},
                                              {QStringLiteral("custom"), v.estPersonnalisee ? 1 : 0}}));
            for (const ValeurCaracteristiqueLangue& t : v.languesValeur) {
                lot.append(HelperWorkerSqlite::insererOuRemplacer(QStringLiteral("ps_feature_value_lang"),
                                                 {{QStringLiteral("id_feature_value"), v.idValeurCaracteristique},
                                                  {QStringLiteral("id_lang"), t.idLangue},
                                                  {QStringLiteral("value"), t.valeur}}));
            }
        }
    }
    return lot;
}

} // namespace

WorkerCaracteristiqueSqlite::WorkerCaracteristiqueSqlite(std::shared_ptr<BaseSqlite> base,
                                                         std::shared_ptr<ServiceDebug> debug)
    : _cache(std::move(base), std::move(debug), tablesCaracteristiques())
{
}

QCoro::Task<QList<GroupeCaracteristique>> WorkerCaracteristiqueSqlite::construireCaracteristiques(QList<Ligne> lignes)
{
    QList<GroupeCaracteristique> caracteristiques;
    if (lignes.isEmpty())
        co_return caracteristiques;
    const auto p = co_await _cache.precharger(lignes);

    const DateHeure moment = DateHeure::maintenant();
    for (const Ligne& ligne : lignes) {
        GroupeCaracteristique c;
        c.idCaracteristique = lecture::colonneEntier(ligne, QStringLiteral("id_feature"));
        c.nomCaracteristique = lecture::colonneTexte(ligne, QStringLiteral("name"));
        c.position = lecture::colonneEntier(ligne, QStringLiteral("position"));
        c.dateCreation = moment;
        for (const Ligne& t : p.traductions.value(c.idCaracteristique)) {
            c.languesCaracteristique.append({c.idCaracteristique, lecture::colonneEntier(t, QStringLiteral("id_lang")),
                                             lecture::colonneTexte(t, QStringLiteral("name"))});
        }
        for (const Ligne& v : p.valeurs.value(c.idCaracteristique)) {
            const qint64 idValeur = lecture::colonneEntier(v, QStringLiteral("id_feature_value"));
            c.valeurs.append(valeurCaracteristiqueDepuisLignes(v, p.traductionsValeurs.value(idValeur), moment));
        }
        c.shopIds = p.shopIds.value(c.idCaracteristique);
        caracteristiques.append(c);
    }
    co_return caracteristiques;
}

QCoro::Task<QList<GroupeCaracteristique>>
WorkerCaracteristiqueSqlite::lireCaracteristiques(std::optional<qint64> idLangue, std::optional<qint64> idShop)
{
    const auto lignes = co_await _cache.lireLignes(idLangue.value_or(1), idShop);
    co_return co_await construireCaracteristiques(lignes);
}

QCoro::Task<std::optional<GroupeCaracteristique>> WorkerCaracteristiqueSqlite::lireCaracteristiqueParId(
    qint64 idCaracteristique)
{
    const auto ligne = co_await _cache.lireLigne(idCaracteristique);
    if (!ligne)
        co_return std::nullopt;
    const QList<Ligne> lignes{*ligne};
    const auto caracteristiques = co_await construireCaracteristiques(lignes);
    co_return caracteristiques.first();
}

QCoro::Task<qint64> WorkerCaracteristiqueSqlite::compterCaracteristiques()
{
    co_return co_await _cache.compter();
}

QCoro::Task<QList<qint64>> WorkerCaracteristiqueSqlite::lireCaracteristiquesSansTraductions(
    QList<qint64> idsCaracteristiques)
{
    co_return co_await _cache.lireSansTraductions(idsCaracteristiques);
}

QCoro::Task<bool> WorkerCaracteristiqueSqlite::sontCaracteristiquesSynchronisees(QList<qint64> idsCaracteristiques)
{
    co_return co_await _cache.sontSynchronises(idsCaracteristiques);
}

QCoro::Task<bool> WorkerCaracteristiqueSqlite::sontToutesCaracteristiquesSynchronisees()
{
    co_return co_await _cache.sontTousSynchronises();
}

QCoro::Task<> WorkerCaracteristiqueSqlite::marquerCaracteristiquesSynchronisees(QList<qint64> idsCaracteristiques)
{
    co_await _cache.marquer(idsCaracteristiques);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::demarquerCaracteristiquesSynchronisees(qint64 idCaracteristique)
{
    co_await _cache.demarquer(idCaracteristique);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::sauvegarderCaracteristiques(QList<GroupeCaracteristique> caracteristiques)
{
    co_await _cache.sauvegarder(lotCaracteristiques(caracteristiques));
}

QCoro::Task<> WorkerCaracteristiqueSqlite::synchroniserCaracteristiques(QList<GroupeCaracteristique> caracteristiques)
{
    QList<qint64> ids;
    QList<qint64> idsValeurs;
    for (const GroupeCaracteristique& c : caracteristiques) {
        ids.append(c.idCaracteristique);
        for (const ValeurCaracteristique& v : c.valeurs)
            idsValeurs.append(v.idValeurCaracteristique);
    }
    co_await _cache.synchroniser(lotCaracteristiques(caracteristiques), ids, idsValeurs);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::synchroniserFeatureShop(QList<Ligne> liens)
{
    co_await _cache.remplacerLiens(QStringLiteral("ps_feature_shop"), QStringLiteral("id_feature"), liens,
                                   QStringLiteral("feature_shop: "));
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierChampCaracteristique(qint64 idCaracteristique, QString colonne,
                                                                        QVariant valeur)
{
    co_await _cache.modifierChampGroupe(idCaracteristique, colonne, valeur);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierChampTraductionCaracteristique(qint64 idCaracteristique,
                                                                                  qint64 idLangue, QString nom)
{
    co_await _cache.modifierChampTraductionGroupe(idCaracteristique, idLangue, QStringLiteral("name"), nom);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierChampValeurCaracteristique(qint64 idValeur, QString colonne,
                                                                              QVariant valeur)
{
    co_await _cache.modifierChampValeur(idValeur, colonne, valeur);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierChampTraductionValeurCaracteristique(qint64 idLangue,
                                                                                        qint64 idValeur, QString texte)
{
    co_await _cache.modifierChampTraductionValeur(idValeur, idLangue, QStringLiteral("value"), texte);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::modifierShopIdsCaracteristique(qint64 idCaracteristique,
                                                                          QList<qint64> shopIds)
{
    co_await _cache.modifierShopIds(idCaracteristique, shopIds);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::supprimerCaracteristiques(QList<qint64> idsCaracteristiques)
{
    co_await _cache.supprimerGroupes(idsCaracteristiques);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::supprimerValeursCaracteristiques(QList<qint64> idsValeurs)
{
    co_await _cache.supprimerValeurs(idsValeurs);
}

QCoro::Task<> WorkerCaracteristiqueSqlite::viderTout()
{
    co_await _cache.viderTout();
}
