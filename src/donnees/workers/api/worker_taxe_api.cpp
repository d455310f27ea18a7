/*
 * Reads the tax rule groups first and, only when there are some, starts three more reads: the
 * rules, the taxes and the default country. Two hashes then join the answers, group id to tax id
 * and tax id to rate, and each group gets its rate by following both. A failed read of the rules
 * or the taxes ends the whole read with its exception, while a missing default country only
 * changes which rule is picked.
 */
#include "donnees/workers/api/worker_taxe_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "donnees/workers/api/worker_configuration_api.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QHash>

namespace {

const QString sourceTaxeApi = QStringLiteral("WorkerTaxeApi");

struct RegleTaxe {
    qint64 idTaxe = 0;
    qint64 idPays = 0;
};

// Group id → its tax: the rule for the default country, else the group's first rule. A
// standard group holds one rule a country, and its first is often another country's.
QHash<qint64, qint64> taxesParGroupe(const QVariantList& regles, std::optional<qint64> idPaysParDefaut)
{
    QHash<qint64, qint64> premieres;
    QHash<qint64, qint64> duPays;
    for (const QVariant& element : regles) {
        if (!lecture_api::estObjet(element))
            continue;
        const Ligne regle = element.value<Ligne>();
        const qint64 groupe = lecture::entier(regle.valeur(QStringLiteral("id_tax_rules_group")));
        const qint64 taxe = lecture::entier(regle.valeur(QStringLiteral("id_tax")));
        // Skipped before either hash is touched, so a rule without a usable tax cannot take the
        // place of the first one: for group 5 with taxes 0 then 3, the first rule kept is 3.
        if (groupe < 1 || taxe < 1)
            continue;
        if (!premieres.contains(groupe))
            premieres.insert(groupe, taxe);
        // When several rules name the default country, the first in the answer's order is kept.
        // Without a default country this hash stays empty and the first rules stand.
        if (idPaysParDefaut && lecture::entier(regle.valeur(QStringLiteral("id_country"))) == *idPaysParDefaut &&
            !duPays.contains(groupe))
            duPays.insert(groupe, taxe);
    }
    // The insert replaces the value already held for the key. With group 1 holding tax 2 for
    // country 8 and tax 5 for country 10, a default country of 10 turns 2 into 5.
    for (auto it = duPays.constBegin(); it != duPays.constEnd(); ++it)
        premieres.insert(it.key(), it.value());
    return premieres;
}

QHash<qint64, double> tauxParTaxe(const QVariantList& taxes)
{
    QHash<qint64, double> taux;
    for (const QVariant& element : taxes) {
        if (!lecture_api::estObjet(element))
            continue;
        const Ligne taxe = element.value<Ligne>();
        const qint64 id = lecture::entier(taxe.valeur(QStringLiteral("id")));
        // A tax whose rate gives no value is kept at 0.0, and a repeated id takes the rate of its
        // last occurrence.
        if (id >= 1)
            taux.insert(id, lecture::reelOptionnel(taxe.valeur(QStringLiteral("rate"))).value_or(0.0));
    }
    return taux;
}

GroupeTaxes groupeTaxesDepuisJson(const Ligne& item, const QHash<qint64, qint64>& taxes,
                                  const QHash<qint64, double>& taux)
{
    GroupeTaxes groupe;
    groupe.id = lecture::entier(item.valeur(QStringLiteral("id")));
    groupe.nom = lecture::texte(item.valeur(QStringLiteral("name")));
    groupe.active = lecture::booleenShop(item.valeur(QStringLiteral("active")), false);
    // Taken once, so that both dates get the same instant when neither can be read.
    const DateHeure maintenant = DateHeure::maintenant();
    groupe.dateAdd = lecture::date(item.valeur(QStringLiteral("date_add"))).value_or(maintenant);
    const QVariant miseAJour = item.valeur(QStringLiteral("date_upd"));
    // A null update date leaves the field at its default; one that is present but unreadable
    // becomes the current time.
    if (!lecture::estNul(miseAJour))
        groupe.dateUpd = lecture::date(miseAJour).value_or(maintenant);
    // Two lookups in a row, for example group 1 to tax 5, then tax 5 to 20.0. If either finds
    // nothing, the rate keeps the default of GroupeTaxes.
    if (const auto taxe = taxes.constFind(groupe.id); taxe != taxes.constEnd()) {
        if (const auto t = taux.constFind(*taxe); t != taux.constEnd())
            groupe.taux = *t;
    }
    return groupe;
}

} // namespace

QCoro::Task<QList<GroupeTaxes>> WorkerTaxeApi::recupererGroupesTaxesAPI()
{
    HelperWorkerApi::validerConfigurationApi(_serveur);
    QVariantList groupes;
    try {
        groupes = co_await lecture_api::lireElements(QStringLiteral("tax_rule_groups"), QStringLiteral("tax_rule_groups"),
                                                     _serveur, _debug, sourceTaxeApi);
    } catch (const ErreurFormat&) {
        // Never read as no group: the synchronising save would empty the cached groups.
        const QString texte = lecture_api::texteErreurMasque(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("erreurs.worker_taxe_parsing_json"), {{QStringLiteral("erreur"), texte}}),
                       sourceTaxeApi, std::nullopt, texte);
        throw;
    }
    // No group is a valid answer, so it gives a warning and an empty list, and the three other
    // reads are not started.
    if (groupes.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("erreurs.worker_taxe_aucun_groupe")), sourceTaxeApi);
        co_return QList<GroupeTaxes>();
    }

    // The rules, the taxes and the default country, read together.
    WorkerConfigurationApi configuration(_debug, _serveur);
    // A QCoro task runs as soon as it is created, so all three reads are under way before the
    // first is awaited.
    QCoro::Task<QVariantList> lectureRegles = lecture_api::lireElements(
        QStringLiteral("tax_rules"), QStringLiteral("tax_rules"), _serveur, _debug, sourceTaxeApi);
    QCoro::Task<QVariantList> lectureTaxes =
        lecture_api::lireElements(QStringLiteral("taxes"), QStringLiteral("taxes"), _serveur, _debug, sourceTaxeApi);
    QCoro::Task<std::optional<qint64>> lecturePays = configuration.recupererIdPaysParDefautAPI();
    QVariantList regles;
    QVariantList taxes;
    std::optional<qint64> idPaysParDefaut;
    // Holds the first failure until all three tasks have been awaited. Leaving earlier could let a
    // read go on after the worker and the local configuration it uses are gone.
    std::exception_ptr echec;
    try {
        regles = co_await std::move(lectureRegles);
    } catch (...) {
        echec = std::current_exception();
    }
    try {
        taxes = co_await std::move(lectureTaxes);
    } catch (...) {
        // When both reads fail, the failure of the rules is the one passed on.
        if (!echec)
            echec = std::current_exception();
    }
    try {
        idPaysParDefaut = co_await std::move(lecturePays);
    } catch (...) {
        // Without the default country, each group takes its first rule.
        lecture_api::journaliserEchecElement(*_debug, sourceTaxeApi,
                                             QStringLiteral("erreurs.worker_taxe_pays_defaut_indisponible"),
                                             std::current_exception());
    }
    // Rethrown here to sort it by type: a format error is logged before it goes on, and other
    // exceptions leave unchanged without a log entry from this function.
    if (echec) {
        try {
            std::rethrow_exception(echec);
        } catch (const ErreurFormat&) {
            const QString texte = lecture_api::texteErreurMasque(std::current_exception());
            _debug->erreur(
                traduire(QStringLiteral("erreurs.worker_taxe_parsing_json"), {{QStringLiteral("erreur"), texte}}),
                sourceTaxeApi, std::nullopt, texte);
            throw;
        }
    }

    const QHash<qint64, qint64> taxeDesGroupes = taxesParGroupe(regles, idPaysParDefaut);
    const QHash<qint64, double> taux = tauxParTaxe(taxes);
    // Captures by reference are enough, as both hashes are locals that outlive the call below.
    const auto construire = [&taxeDesGroupes, &taux](const Ligne& item) {
        return groupeTaxesDepuisJson(item, taxeDesGroupes, taux);
    };
    co_return lecture_api::construireElements<GroupeTaxes>(groupes, construire, *_debug, sourceTaxeApi,
                                                           QStringLiteral("erreurs.worker_taxe_parsing_groupe"));
}
