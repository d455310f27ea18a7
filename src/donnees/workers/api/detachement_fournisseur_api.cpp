/*
 * Frees a supplier from what refers to it in the shop, through the web service: its product links,
 * its place as default supplier of products, and its addresses. detacher() drives the sequence,
 * reading ids with _lire(), reducing them with idsDe() and deleting with _supprimer(). The
 * requests run one after another and an exception ends the sequence, leaving the earlier changes
 * in the shop.
 */
#include "donnees/workers/api/detachement_fournisseur_api.h"

#include "config/exceptions.h"
#include "donnees/workers/api/document_xml_api.h"
#include "donnees/workers/api/helper_api_catalogue.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "donnees/workers/api/lecture_reponse_api.h"
#include "donnees/workers/commun/valeur_champ_distant.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/traductions.h"

#include <QStringList>
#include <algorithm>

namespace {

const QString sourceDetachementFournisseur = QStringLiteral("WorkerFournisseurApi");

// Keeps the order of the answer and drops absent, zero and repeated ids: 7, 0, 7, 12 gives 7, 12.
// An element that is not an object makes the whole answer unreadable and throws.
QList<qint64> idsDe(const QVariantList& elements, const QString& champ)
{
    QList<qint64> ids;
    for (const QVariant& element : elements) {
        if (!lecture_api::estObjet(element))
            throw ErreurFormat(traduire(QStringLiteral("erreurs.element_json_invalide")));
        const std::optional<qint64> id = lecture::entierStrict(element.value<Ligne>().valeur(champ));
        if (id && *id > 0 && !ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

} // namespace

DetachementFournisseurApi::DetachementFournisseurApi(std::shared_ptr<ServiceDebug> debug, Serveur serveur)
    : _debug(std::move(debug)), _serveur(std::move(serveur))
{
}

QCoro::Task<QVariantList> DetachementFournisseurApi::_lire(QString ressource, QString champ, qint64 valeur,
                                                          bool seulementActifs)
{
    // Only the ids read: a supplier may be the default of thousands of products.
    OptionsLectureApi options{.forcerDisplayFull = false, .ignorerBoutique = true};
    // id_supplier is requested along with id because detacher() also reads the remaining suppliers
    // of a product from this answer.
    options.filtres.inserer(QStringLiteral("display"), QStringLiteral("[id,id_supplier]"));
    options.filtres.inserer(QStringLiteral("filter[%1]").arg(champ), HelperApiCatalogue::filtreIds({valeur}));
    if (seulementActifs)
        options.filtres.inserer(QStringLiteral("filter[deleted]"), QStringLiteral("[0]"));
    co_return co_await lecture_api::lireElements(ressource, ressource, _serveur, _debug, sourceDetachementFournisseur,
                                                 options);
}

QCoro::Task<> DetachementFournisseurApi::_supprimer(QString ressource, QString libelle, QList<qint64> ids)
{
    const std::function<QString(qint64)> entite = [libelle](qint64 id) { return QStringLiteral("%1 (ID: %2)").arg(libelle).arg(id); };
    const QList<qint64> refuses =
        co_await HelperApiCatalogue::supprimerUnParUn(ressource, ids, entite, _serveur, _debug, sourceDetachementFournisseur);
    // The refused ids come back as a list, so a single exception can name them together: refusals
    // of 4 and 9 are shown as "4, 9". An empty list means there is nothing to report.
    if (refuses.isEmpty())
        co_return;
    QStringList textes;
    for (const qint64 id : refuses)
        textes.append(QString::number(id));
    throw ApiException(traduire(QStringLiteral("erreurs.detachement_fournisseur_refuse"),
                                {{QStringLiteral("ressource"), ressource}, {QStringLiteral("ids"), textes.join(QStringLiteral(", "))}}));
}

// Returns, for each product updated, its new default supplier, 0 meaning none. With the adminApi
// type nothing is sent and the map is empty.
QCoro::Task<QHash<qint64, qint64>> DetachementFournisseurApi::detacher(qint64 idFournisseur)
{
    QHash<qint64, qint64> remplacants;
    if (_serveur.typeApi == TypeApi::adminApi)
        co_return remplacants;
    // The products that name it as their default, read before its links go.
    const QVariantList produits = co_await _lire(QStringLiteral("products"), QStringLiteral("id_supplier"), idFournisseur);
    const QVariantList liens = co_await _lire(QStringLiteral("product_suppliers"), QStringLiteral("id_supplier"), idFournisseur);
    // A refused link throws here, before any product's default has been changed.
    co_await _supprimer(QStringLiteral("product_suppliers"), QStringLiteral("Lien produit-fournisseur"),
                        idsDe(liens, QStringLiteral("id")));

    // Each product's default becomes another supplier it still has (the lowest id), else none;
    // the update reads the product first, so nothing else of it changes.
    for (const qint64 idProduit : idsDe(produits, QStringLiteral("id"))) {
        const QVariantList autres =
            co_await _lire(QStringLiteral("product_suppliers"), QStringLiteral("id_product"), idProduit);
        // The detached supplier is removed from the candidates even if a link to it still shows
        // up. With suppliers 8, 3 and 5 left and 3 detached, the replacement is 5; with 3 alone it
        // is 0.
        QList<qint64> fournisseurs = idsDe(autres, QStringLiteral("id_supplier"));
        fournisseurs.removeAll(idFournisseur);
        const qint64 remplacant = fournisseurs.isEmpty() ? 0 : *std::min_element(fournisseurs.cbegin(), fournisseurs.cend());
        const QList<ValeurChampDistant> champs{{.colonne = QStringLiteral("id_supplier"), .valeur = QString::number(remplacant)}};
        const QString xml = DocumentXmlApi::champsSeuls(QStringLiteral("product"), idProduit, champs);
        const QString url = HelperWorkerApi::construireUrlApi(_serveur, QStringLiteral("products/") + QString::number(idProduit));
        co_await HelperWorkerApi::executerRequetePostPutXml("PUT", QStringLiteral("Produit %1").arg(idProduit), _debug,
                                                            sourceDetachementFournisseur, url, xml, true);
        // Recorded after the update has returned, so a product whose request throws never enters
        // the map.
        remplacants.insert(idProduit, remplacant);
    }

    // The last argument adds the filter on "deleted", so addresses already marked as deleted are
    // not sent for deletion again.
    const QVariantList adresses = co_await _lire(QStringLiteral("addresses"), QStringLiteral("id_supplier"), idFournisseur, true);
    co_await _supprimer(QStringLiteral("addresses"), QStringLiteral("Adresse"), idsDe(adresses, QStringLiteral("id")));
    co_return remplacants;
}
