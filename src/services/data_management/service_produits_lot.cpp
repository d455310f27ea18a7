// The blocks of a run over many products (a mass action): one transaction on the database
// thread reads each item, writes its changes locally and journals them for the run's shop.
#include "services/data_management/service_produits.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/data_management/helper_service.h"
#include "services/utils/service_journal.h"

#include <QStringList>

namespace {

// What a block's job answers: for each failed item, its index and its reason (none for a
// product the store does not hold, translated back on the UI thread).
using EchecsBloc = QList<std::pair<qsizetype, std::optional<QString>>>;

// "[3, 12]": the ids of the category list a run's calculation writes.
QList<qint64> idsCategories(const QString& texte)
{
    QString interieur = texte.trimmed();
    if (interieur.startsWith(QLatin1Char('[')) && interieur.endsWith(QLatin1Char(']')))
        interieur = interieur.mid(1, interieur.size() - 2);
    QList<qint64> ids;
    for (const QString& piece : interieur.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(piece.trimmed().toLongLong());
    return ids;
}

// The local write of one change of a run, on the job's connection.
void ecrireLocalement(ConnexionSqlite& cx, const ElementLotProduits& element, const ChangementLotProduits& changement)
{
    const QString& champ = changement.champ;
    const QString& valeur = changement.nouvelleValeur;
    if (champ == QLatin1String("price")) {
        WorkerProduitSqlite::modifierChampProduitSur(cx, element.idProduit, champ, QVariant(valeur));
    } else if (champ == QLatin1String("active")) {
        WorkerProduitSqlite::modifierChampProduitSur(cx, element.idProduit, champ,
                                                     lecture::booleenShop(QVariant(valeur), false) ? 1 : 0);
    } else if (champ == QLatin1String("declinaison_prixAjout") && element.idDeclinaison) {
        WorkerProduitSqlite::modifierChampDeclinaisonSur(cx, *element.idDeclinaison, QStringLiteral("price"), QVariant(valeur));
    } else if (champ == QLatin1String("categories")) {
        WorkerProduitSqlite::modifierCategoriesProduitSur(cx, element.idProduit, idsCategories(valeur));
    } else if (champ == QLatin1String("categorie")) {
        WorkerProduitSqlite::modifierChampProduitSur(cx, element.idProduit, QStringLiteral("id_category_default"),
                                                     QVariant(valeur.toLongLong()));
    } else {
        throw ValidationException(traduire(QStringLiteral("erreurs.champ_non_supporte"), {{QStringLiteral("champ"), champ}}),
                                  QStringLiteral("champ"));
    }
}

} // namespace

QCoro::Task<QList<EchecLotProduits>> ServiceProduits::modifierBlocProduits(QList<ElementLotProduits> elements,
                                                                          CalculLotProduits calcul, BoutiqueJournal boutique,
                                                                          qint64 idLangue)
{
    const HelperService::DestinationJournal destination =
        co_await HelperService::destinationJournal(TypeOperation::modifierProduit);
    const std::optional<MethodeOperation> methode = destination.methode;
    const std::optional<QString> serveur = destination.serveur;
    const std::optional<QString> utilisateur = destination.utilisateur;
    // The shop whose row values are read: the run's, else the first (every shop holds the
    // same local values of the fields a run writes).
    const qint64 shopLu = boutique.idShop && *boutique.idShop > 0 ? *boutique.idShop : 1;

    auto echecs = std::make_shared<EchecsBloc>();
    std::function<QVariant(ConnexionSqlite&, const ServiceJournal::Journaliser&)> travail =
        [elements, calcul, boutique, idLangue, methode, serveur, utilisateur, shopLu,
         echecs](ConnexionSqlite& cx, const ServiceJournal::Journaliser& journaliser) -> QVariant {
        echecs->clear();
        for (qsizetype i = 0; i < elements.size(); ++i) {
            const ElementLotProduits& element = elements.at(i);
            const std::optional<ValeursStockeesProduit> valeurs =
                WorkerProduitSqlite::lireValeursSur(cx, element.idProduit, element.idDeclinaison, idLangue, shopLu);
            if (!valeurs) {
                echecs->append({i, std::nullopt});
                continue;
            }
            QList<ChangementLotProduits> changements;
            try {
                changements = calcul(element, *valeurs);
            } catch (const std::exception& e) {
                echecs->append({i, QString::fromUtf8(e.what())});
                continue;
            }
            for (const ChangementLotProduits& c : std::as_const(changements)) {
                ecrireLocalement(cx, element, c);
                journaliser(cx, ServiceJournal::nouvelleEntree(TypeEntite::produit, element.idProduit, valeurs->nom, c.champ,
                                                               c.ancienneValeur, c.nouvelleValeur, std::nullopt,
                                                               element.idDeclinaison, methode, serveur, utilisateur,
                                                               boutique.idShop));
            }
        }
        return {};
    };
    co_await obtenirInstance<ServiceJournal>()->enregistrerModificationsAvecTravail(std::move(travail));

    QList<EchecLotProduits> resultat;
    for (const auto& [indice, raison] : std::as_const(*echecs)) {
        const ElementLotProduits& element = elements.at(indice);
        resultat.append({element, raison.value_or(traduire(QStringLiteral("erreurs.produit_introuvable"),
                                                           {{QStringLiteral("id"), element.idProduit}}))});
    }

    co_return resultat;
}
