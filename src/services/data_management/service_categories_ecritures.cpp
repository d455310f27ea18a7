// The category service's writes that go to the shop at once (creation, import, deletion,
// image deletion) and the journalled change of one field.
#include "services/data_management/service_categories.h"

#include "config/exceptions.h"
#include "donnees/workers/api/worker_categorie_api.h"
#include "donnees/workers/mysql/worker_categorie_mysql.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "entites/boutique.h"
#include "entites/langue.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/helper_service.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"

#include <QMap>
#include <QStringList>
#include <exception>

namespace {

// Creates, imports and deletes categories by writing to the shop first and copying the outcome
// into the local store afterwards. A creation completes its translations, takes the web service or
// the database road according to _parApi, rereads the new category and links the chosen shops,
// then saves the row and its links locally. Import and deletion choose their road from the same
// setting, while the image deletion uses the web service worker. The change of one field works
// differently: it hands a local write with the old and new values to HelperService. Creation and
// deletion also invalidate the category list held by the configuration, which would otherwise
// still show the earlier tree.
const QString sourceEcrituresCategories = QStringLiteral("ServiceCategories");

// Renders ids for the messages, so 1 and 3 become "[1, 3]" and an empty list becomes "[]". The
// deletion reuses it for refused category ids.
QString listeBoutiquesCreationCategorie(const QList<qint64>& ids)
{
    QStringList textes;
    for (const qint64 id : ids)
        textes.append(QString::number(id));
    return QLatin1Char('[') + textes.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// --- Creation ---

QCoro::Task<Categorie> ServiceCategories::ajouterCategorie(bool active, std::optional<QList<qint64>> shopIds,
                                                           qint64 idParent, QString nom,
                                                           std::optional<TraductionsCategorie> traductions,
                                                           std::optional<QString> description)
{
    // Holds the failure so that it can be logged after the handler and then rethrown unchanged:
    // the caller still receives the original exception type.
    std::exception_ptr echec;
    try {
        // Completed before either road is chosen, so both receive the same texts. Nothing has been
        // written to the shop if this step fails.
        const TraductionsCategorie completes = co_await _completerTraductions(traductions, nom, description);
        Categorie creee;
        // A missing shop choice is passed on as an empty list, which _idsBoutiquesChoisies later
        // reads as "all the known shops". The web service road also takes the plain name and
        // description; the database road works from the completed texts alone.
        if (_parApi(TypeOperation::ajouterCategorie))
            creee = co_await _ajouterViaApi(active, shopIds.value_or(QList<qint64>()), idParent, nom, completes,
                                            description);
        else
            creee = co_await _ajouterViaMysql(active, shopIds.value_or(QList<qint64>()), idParent, completes);
        // Reached only when the creation succeeded completely. _ajouterViaApi invalidates the list
        // itself before it throws for refused shops, because that exception skips this line.
        serviceConfiguration->invaliderCacheCategories();
        _debug->succes(traduire(QStringLiteral("messages_debug.categorie_ajoutee_succes"), {{QStringLiteral("nom"), nom}}),
                       sourceEcrituresCategories);
        co_return creee;
    } catch (...) {
        echec = std::current_exception();
    }
    _debug->erreur(traduire(QStringLiteral("messages_debug.erreur_ajout_categorie"), {{QStringLiteral("nom"), nom}}),
                   sourceEcrituresCategories, std::nullopt, texteErreur(echec));
    std::rethrow_exception(echec);
}

// Builds one text per shop language. Given translations are kept and the missing languages are
// filled from them; without any, the name and description are repeated for each language.
QCoro::Task<TraductionsCategorie> ServiceCategories::_completerTraductions(std::optional<TraductionsCategorie> traductions,
                                                                           QString nom,
                                                                           std::optional<QString> description)
{
    const QList<Langue> langues = co_await serviceConfiguration->obtenirLangues();
    QList<qint64> idsLangues;
    for (const Langue& l : langues)
        idsLangues.append(l.idLangue);

    // An empty set is treated like an absent one and falls through to the texts built from the
    // name.
    if (traductions && !traductions->estVide()) {
        QMap<qint64, CategorieLang> remplies;
        for (const auto& [idLangue, texte] : *traductions)
            remplies.insert(idLangue, texte);
        // Makes the text of a missing language from an existing one: everything is copied, only
        // the language id changes. The slug is derived from the name only when the source has
        // none, so a slug typed by the user is carried over as it stands.
        const std::function<CategorieLang(const CategorieLang&, qint64)> construire = [](const CategorieLang& source,
                                                                                         qint64 idLangue) {
            CategorieLang copie = source;
            copie.idLangue = idLangue;
            if (copie.urlReecrite.isEmpty())
                copie.urlReecrite = HelperTexte::genererSlug(copie.nom);
            return copie;
        };
        const std::function<QString(const CategorieLang&)> texte = [](const CategorieLang& t) { return t.nom; };
        const QMap<qint64, CategorieLang> completes = HelperService::completerTraductionsManquantes(
            construire, texte, serviceConfiguration->lireIdLangueSelectionnee(), idsLangues, remplies);
        // The given languages in their order, then the ones added, in the shop's order.
        TraductionsCategorie resultat;
        // The second argument of value() is the fallback: should a given language be absent from
        // the completed map, the caller's own text is used and no language is lost.
        for (const auto& [idLangue, t] : *traductions)
            resultat.inserer(idLangue, completes.value(idLangue, t));
        // Only languages not yet inserted are added here, so a text given by the caller is not
        // inserted twice.
        for (auto it = completes.constBegin(); it != completes.constEnd(); ++it) {
            if (!resultat.contient(it.key()))
                resultat.inserer(it.key(), it.value());
        }
        co_return resultat;
    }

    // With languages 1 and 2 and the name "Vases", this yields two texts both named "Vases" with
    // the same slug. Without any language the result stays empty, which _ajouterViaMysql refuses.
    TraductionsCategorie resultat;
    for (const qint64 idLangue : std::as_const(idsLangues)) {
        CategorieLang t;
        // The category has no id yet. On the database road, the copies made for the other shops
        // receive the real category id and their own shop id.
        t.idCategorie = 0;
        t.idShop = 1;
        t.idLangue = idLangue;
        t.nom = nom;
        t.description = description.value_or(QString());
        t.urlReecrite = HelperTexte::genererSlug(nom);
        resultat.inserer(idLangue, t);
    }
    co_return resultat;
}

QCoro::Task<QList<qint64>> ServiceCategories::_idsBoutiquesChoisies(std::optional<QList<qint64>> shopIds)
{
    // An absent list and an empty one mean the same thing: no choice was made, so the category
    // goes to all the shops the configuration knows.
    if (shopIds && !shopIds->isEmpty())
        co_return *shopIds;
    const QList<Boutique> boutiques = co_await serviceConfiguration->obtenirBoutiques();
    QList<qint64> ids;
    for (const Boutique& b : boutiques)
        ids.append(b.idShop);
    co_return ids;
}

QCoro::Task<Categorie> ServiceCategories::_ajouterViaApi(bool active, QList<qint64> shopIds, qint64 idParent, QString nom,
                                                         TraductionsCategorie traductions,
                                                         std::optional<QString> description)
{
    const std::shared_ptr<WorkerCategorieApi> worker = co_await _obtenirWorkerApi();
    const qint64 id = co_await worker->ajouterCategorie(active, description, idParent, nom, traductions);
    // The worker reports a refused creation with the id -1 rather than an exception; it is turned
    // into an error here so that the following steps never work with that id.
    if (id == -1)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.echec_creation_api")));
    // The category is read back from the web service because the linking calls and the local save
    // need a whole Categorie, not just its id.
    const std::optional<Categorie> relue = co_await worker->recupererCategorieParIdAPI(id);
    if (!relue)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.categorie_introuvable_apres_creation")));

    QList<qint64> choisies = co_await _idsBoutiquesChoisies(shopIds);
    QList<qint64> refusees;
    for (const qint64 idShop : std::as_const(choisies)) {
        // No link request is sent for shop 1; it is counted as linked below.
        if (idShop == 1)
            continue;
        // A refusal does not stop the loop: the remaining shops are still tried, and the refused
        // ones are reported together at the end.
        const bool associee = co_await worker->associerCategorieABoutique(*relue, idShop);
        if (!associee)
            refusees.append(idShop);
    }
    // With 2 and 3 chosen and 3 refused, the list becomes 1, 2, 3 here and 1, 2 after the removal
    // below. Shop 1 is never among the refused ones, so the list cannot end up empty.
    if (!choisies.contains(1))
        choisies.prepend(1);
    // A shop that refused the link is not one of the category's shops.
    for (const qint64 idShop : std::as_const(refusees))
        choisies.removeAll(idShop);
    _debug->succes(traduire(QStringLiteral("messages_debug.categorie_associee_boutiques_api"),
                            {{QStringLiteral("nombre"), static_cast<qint64>(choisies.size())},
                             {QStringLiteral("boutiques"), listeBoutiquesCreationCategorie(choisies)}}),
                   sourceEcrituresCategories);
    // Saved even when some shops refused, since the category now exists in the shop. Its shop list
    // must be the corrected one, because _sauvegarderLiensBoutiques builds the local links from
    // it.
    Categorie creee = *relue;
    creee.shopIds = choisies;
    const QList<Categorie> categories{creee};
    co_await workerLocal->sauvegarderCategories(categories);
    co_await _sauvegarderLiensBoutiques(creee);
    // Thrown after the local save on purpose of order: the category and its accepted links are
    // already stored when the caller learns of the refusal. The list is invalidated here because
    // the exception bypasses the invalidation in ajouterCategorie.
    if (!refusees.isEmpty()) {
        serviceConfiguration->invaliderCacheCategories();
        throw ErreurSimple(traduire(QStringLiteral("erreurs.association_categorie_refusee"),
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("boutiques"), listeBoutiquesCreationCategorie(refusees)}}));
    }
    co_return creee;
}

QCoro::Task<Categorie> ServiceCategories::_ajouterViaMysql(bool active, QList<qint64> shopIds, qint64 idParent,
                                                           TraductionsCategorie traductions)
{
    const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
    // Checked before the worker writes anything, so a category without texts leaves no row behind.
    if (traductions.estVide())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.traductions_requises_categorie_mysql")));
    // Under the top of the tree (or under a category without parent) a new category is a root.
    const std::optional<Categorie> parent = co_await lireCategorieParId(idParent);
    // A parent at depth 0, or one whose own parent is 0, makes the new category a root; a parent
    // at depth 2 under category 5 does not. A parent that cannot be found gives false.
    const bool estRacine = parent && (parent->niveauProfondeur == 0 || parent->idParent == 0);
    const qint64 id = co_await worker->ajouterCategorie(active, estRacine, idParent, traductions);
    _debug->succes(traduire(QStringLiteral("messages_debug.creation_mysql_terminee_succes"), {{QStringLiteral("id"), id}}),
                   sourceEcrituresCategories);

    const QList<qint64> choisies = co_await _idsBoutiquesChoisies(shopIds);
    // When shop 1 was not chosen, both its link and its texts are removed, so that the category
    // remains only in the chosen shops.
    if (!choisies.contains(1)) {
        const QList<qint64> premiere{1};
        co_await worker->dissocierCategorieDeBoutiques(id, premiere);
        co_await worker->supprimerTraductionsCategorieParShop(id, 1);
    }
    QList<qint64> autres = choisies;
    // Shop 1 is taken out because only the other shops still need a link and a copy of the texts.
    autres.removeAll(1);
    if (!autres.isEmpty()) {
        co_await worker->associerCategorieABoutiques(id, autres);
        QList<CategorieLang> copies;
        for (const qint64 idShop : std::as_const(autres)) {
            // Taken by value, so that giving each row its category and shop does not alter the
            // original texts. Two further shops and three languages produce six rows.
            for (CategorieLang t : traductions.valeurs()) {
                t.idCategorie = id;
                t.idShop = idShop;
                copies.append(t);
            }
        }
        co_await worker->sauvegarderTraductionsCategories(copies);
    }
    _debug->succes(traduire(QStringLiteral("messages_debug.categorie_associee_boutiques_mysql"),
                            {{QStringLiteral("nombre"), static_cast<qint64>(choisies.size())},
                             {QStringLiteral("boutiques"), listeBoutiquesCreationCategorie(choisies)}}),
                   sourceEcrituresCategories);

    // The local copy is made from what the database now holds, not from the arguments, so values
    // set by the database worker are included.
    const std::optional<Categorie> relue = co_await worker->recupererCategorieParIdBDD(id);
    if (!relue)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.categorie_introuvable_apres_creation")));
    const QList<Categorie> categories{*relue};
    co_await workerLocal->sauvegarderCategories(categories);
    co_await _sauvegarderLiensBoutiques(*relue);
    co_return *relue;
}

QCoro::Task<> ServiceCategories::_sauvegarderLiensBoutiques(Categorie categorie)
{
    QList<qint64> boutiques = categorie.shopIds;
    // A category that names no shop is linked locally to all the known shops, through the same
    // rule as an absent choice at creation.
    if (boutiques.isEmpty()) {
        const std::optional<QList<qint64>> toutes;
        boutiques = co_await _idsBoutiquesChoisies(toutes);
    }
    QList<Ligne> liens;
    // The category's single position is repeated for each shop: category 12 at position 4 in shops
    // 1 and 3 gives two links, both at position 4.
    for (const qint64 idShop : std::as_const(boutiques))
        liens.append(Ligne{{QStringLiteral("id_category"), categorie.idCategorie},
                           {QStringLiteral("id_shop"), idShop},
                           {QStringLiteral("position"), categorie.position}});
    co_await workerLocal->sauvegarderAssociationsShop(liens);
}

// --- One journalled field ---

QCoro::Task<> ServiceCategories::modifierCategorieParChamp(QString champ, qint64 idCategorie,
                                                           std::optional<qint64> idLangue, QString nouvelleValeur,
                                                           std::optional<BoutiqueJournal> boutique)
{
    // The stored row is needed for the previous value, the display name and the shops the local
    // write targets, so an unknown category fails before anything is recorded.
    const std::optional<Categorie> categorie = co_await lireCategorieParId(idCategorie);
    if (!categorie)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.categorie_introuvable"), {{QStringLiteral("id"), idCategorie}}));
    // Must run before the local write: a shop removal that the web service cannot carry out is
    // refused here, while the stored shop list is still unchanged.
    const std::optional<QString> ancienneValeur = HelperService::verifierRetraitBoutiquesAutorise(
        champ, nouvelleValeur, categorie->shopIds, TypeOperation::modifierCategorie);
    const Categorie stockee = *categorie;
    // The captures are copies and belong to the closure, not to the coroutine it starts. Keeping
    // the closure in a local variable holds them until the awaited call below has finished.
    const HelperService::EcritureLocale ecriture = [this, stockee, champ, nouvelleValeur, idLangue]() -> QCoro::Task<> {
        co_await modifierEntiteLocalement(stockee, champ, nouvelleValeur, idLangue);
    };
    // The entry is labelled with the category's name in the changed language, or in language 1
    // when the field has no language.
    co_await HelperService::modifierAvecSynchronisation(champ, idCategorie, ecriture, stockee.lireNom(idLangue.value_or(1)),
                                                        nouvelleValeur, TypeEntite::categorie,
                                                        TypeOperation::modifierCategorie, ancienneValeur, idLangue,
                                                        std::nullopt, boutique);
}

// --- Import ---

QCoro::Task<> ServiceCategories::modifierCategorieImport(Categorie categorie, std::optional<bool> active,
                                                         std::optional<TraductionsCategorie> traductions)
{
    // Works on a copy in which only the supplied parts are replaced; an absent flag or set of
    // texts leaves the category's own value.
    Categorie importee = categorie;
    if (active)
        importee.active = *active;
    // The whole set is replaced, not merged: a language missing from the imported texts is missing
    // from the category sent to the shop.
    if (traductions)
        importee.traductions = *traductions;
    if (_parApi(TypeOperation::modifierCategorie)) {
        const std::shared_ptr<WorkerCategorieApi> worker = co_await _obtenirWorkerApi();
        co_await worker->modifierCategorie(importee);
    } else {
        const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
        co_await worker->modifierCategorieComplet(importee);
    }
    // Saved once the shop took it: a refusal leaves the local copy as the shop holds it.
    const QList<Categorie> categories{importee};
    co_await workerLocal->sauvegarderCategories(categories);
}

// --- Deletion ---

QCoro::Task<> ServiceCategories::supprimerCategories(QList<qint64> idsCategories)
{
    // An empty selection is logged as a warning and is not an error, so the caller sees a normal
    // return.
    if (idsCategories.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("debug.service_liste_ids_vide")), sourceEcrituresCategories);
        co_return;
    }
    // The web service would delete the shop's root with everything under it.
    if (_parApi(TypeOperation::supprimerCategorie)) {
        // One root in the selection refuses the whole request before any deletion is sent. The
        // names are collected first so that the message can list all the roots found.
        const QList<Categorie> categories = co_await workerLocal->lireCategoriesParIds(idsCategories);
        QStringList racines;
        for (const Categorie& c : categories) {
            if (c.estCategorieRacine)
                racines.append(c.lireNom(1));
        }
        if (!racines.isEmpty())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.impossible_supprimer_categorie_racine_api"),
                                        {{QStringLiteral("noms"), racines.join(QStringLiteral(", "))}}));
    }

    // Shared pointers are copied into the closure, so the local deletion keeps its worker and the
    // configuration alive by itself and does not depend on this service object.
    const std::shared_ptr<WorkerCategorieSqlite> local = workerLocal;
    const std::shared_ptr<GestionnaireConfiguration> configuration = serviceConfiguration;
    const HelperService::SuppressionIds suppressionLocale = [local, configuration](QList<qint64> ids) -> QCoro::Task<> {
        co_await local->supprimerCategories(ids);
        configuration->invaliderCacheCategories();
    };
    // The ids the shop refused keep their local rows and fail the deletion; the others go.
    const HelperService::SuppressionIds suppressionApi = [this, suppressionLocale](QList<qint64> ids) -> QCoro::Task<> {
        const std::shared_ptr<WorkerCategorieApi> worker = co_await _obtenirWorkerApi();
        const QList<qint64> refusees = co_await worker->supprimerCategories(ids);
        // With nothing refused, no local row is touched here: the helper was also given
        // suppressionLocale for that step.
        if (refusees.isEmpty())
            co_return;
        QList<qint64> acceptees;
        // For ids 4, 5 and 6 with 5 refused, 4 and 6 are deleted locally and the error names
        // "[5]". The local deletion comes before the throw, since the exception ends this path.
        for (const qint64 id : std::as_const(ids)) {
            if (!refusees.contains(id))
                acceptees.append(id);
        }
        if (!acceptees.isEmpty())
            co_await suppressionLocale(acceptees);
        throw ErreurSimple(traduire(QStringLiteral("erreurs.suppression_categories_refusee"),
                                    {{QStringLiteral("ids"), listeBoutiquesCreationCategorie(refusees)}}));
    };
    const HelperService::SuppressionIds suppressionBdd = [this](QList<qint64> ids) -> QCoro::Task<> {
        const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
        co_await worker->supprimerCategories(ids);
    };
    const HelperService::RappelSuppression sansRappel;
    // The three closures let the helper choose the road for this operation; the absent callback
    // means that no extra step is supplied.
    co_await HelperService::supprimerEntites(idsCategories, sansRappel, suppressionLocale, suppressionApi, suppressionBdd,
                                             TypeOperation::supprimerCategorie);
}

QCoro::Task<bool> ServiceCategories::supprimerImageCategorie(Categorie categorie)
{
    const QString nom = categorie.lireNom(1);
    std::exception_ptr echec;
    try {
        const std::shared_ptr<WorkerCategorieApi> worker = co_await _obtenirWorkerApi();
        const bool supprimee = co_await worker->supprimerImageCategorie(categorie.idCategorie);
        // A refusal is logged as a warning and an exception as an error, but both answer false.
        // The image file and the views are refreshed only after a confirmed deletion.
        if (supprimee) {
            _debug->succes(traduire(QStringLiteral("categories.messages.image_supprimee_succes"), {{QStringLiteral("nom"), nom}}),
                           sourceEcrituresCategories);
            co_await _rafraichirImage(categorie.idCategorie);
        } else {
            _debug->avertissement(traduire(QStringLiteral("logs_debug.echec_suppression_image_categorie"),
                                           {{QStringLiteral("nom"), nom}}),
                                  sourceEcrituresCategories);
        }
        co_return supprimee;
    } catch (...) {
        echec = std::current_exception();
    }
    const QString texte = texteErreur(echec);
    // The two-argument form of arg fills both markers in one pass, so a category name that itself
    // contains "%2" is shown as written.
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_suppression_image"),
                            {{QStringLiteral("details"), QStringLiteral("catégorie \"%1\": %2").arg(nom, texte)}}),
                   sourceEcrituresCategories, std::nullopt, texte);
    co_return false;
}
